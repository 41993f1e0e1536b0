#pragma once
// Texts of the printed page: the header lines and the shortened file name.

#include <ctime>
#include <string>

#include "print_layout.h"

// "Brondvale - Tessarin 770\nTCSPC System\nSoftware Version " + majorMinor ("%d.%d").
std::string PrintHeaderRight(const std::string& majorMinor);

// The left header lines the options ask for: "Printed: " + printedText ("%c\n" of the
// local time, see FormatPrintedTime), "File: " + ShortenPath(pathName, 20) + "\n",
// "Created: " + creationTimeText.
std::string PrintHeaderLeft(const PrintOptions& options, const std::string& printedText,
                            const std::string& pathName, const std::string& creationTimeText);
std::string FormatPrintedTime(std::time_t now);

// "Display Trace %1d (Block %1d)\n\n": the title over a trace's curve details.
std::string DetailTitle(int trace, int block);
// The coloured bar drawn under the title.
inline constexpr const char kDetailBar[] = "____________________";

// Path shortening of the header's file line.
//
// PathHead(path, n): the characters before the n-th backslash; the whole path when it
// has fewer than n backslashes (or n < 1).
// PathTail(path, n): the characters from the n-th backslash (included) to the end; ""
// when the path has fewer than n backslashes (or n < 1).
// ShortenPath(path, limit): a path of at most limit characters, or one without a
// backslash, stays whole. Otherwise, for g = 1 .. n (n backslashes), the head grows at
// g = 1 and every even g (PathHead(path, g + 1)), the tail at g = 1 and every odd g
// (PathTail(path, n - g + 1)); at the first g where head and tail together reach
// int(0.8 x limit) characters the result is head + "\~ " + tail. When head and tail
// then meet or overlap, nothing would be left out (a path with one backslash, or two
// with a short first part): the path stays whole rather than gaining a marker. When
// no g qualifies the path stays whole.
std::string PathHead(const std::string& path, int n);
std::string PathTail(const std::string& path, int n);
std::string ShortenPath(const std::string& path, int limit);
