/*
 * Composes the header texts of the printed page and shortens long file paths for the header's file
 * line. PrintHeaderLeft takes the time text that FormatPrintedTime produces and calls ShortenPath.
 * ShortenPath chooses its cut points through PathHead and PathTail, both built on the backslash
 * search NthBackslash.
 */
#include "print_texts.h"

#include <algorithm>
#include <cstdio>

std::string PrintHeaderRight(const std::string& majorMinor) {
    return "Brondvale - Tessarin 770\nTCSPC System\nSoftware Version " + majorMinor;
}

std::string FormatPrintedTime(std::time_t now) {
    char text[128] = {};
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // "%c" gives the locale's date and time plus a newline; a result that does not fit in 128
    // bytes leaves an empty string.
    if (std::strftime(text, sizeof(text), "%c\n", &local) == 0) text[0] = '\0';
    return text;
}

std::string PrintHeaderLeft(const PrintOptions& options, const std::string& printedText,
                            const std::string& pathName, const std::string& creationTimeText) {
    std::string text;
    // Each option adds its line only when non-zero. printedText and creationTimeText must carry
    // their own "\n", since only the file line adds one here.
    if (options.printDate) text += "Printed: " + printedText;
    if (options.printFileName) text += "File: " + ShortenPath(pathName, 20) + "\n";
    if (options.printFileDate) text += "Created: " + creationTimeText;
    return text;
}

std::string DetailTitle(int trace, int block) {
    char text[64];
    std::snprintf(text, sizeof(text), "Display Trace %1d (Block %1d)\n\n", trace, block);
    return text;
}

namespace {

// Offset of the n-th backslash (1-based), or npos.
std::size_t NthBackslash(const std::string& path, int n) {
    if (n < 1) return std::string::npos;
    std::size_t pos = std::string::npos;
    for (int i = 0; i < n; ++i) {
        // Each search starts one past the previous hit, so pass n finds the n-th backslash;
        // "C:\a\b" with n = 2 gives offset 4.
        pos = path.find('\\', pos == std::string::npos ? 0 : pos + 1);
        if (pos == std::string::npos) return pos;
    }
    return pos;
}

}  // namespace

std::string PathHead(const std::string& path, int n) {
    const std::size_t at = NthBackslash(path, n);
    return at == std::string::npos ? path : path.substr(0, at);
}

std::string PathTail(const std::string& path, int n) {
    const std::size_t at = NthBackslash(path, n);
    return at == std::string::npos ? std::string() : path.substr(at);
}

std::string ShortenPath(const std::string& path, int limit) {
    if (static_cast<int>(path.size()) <= limit) return path;
    const int n = static_cast<int>(std::count(path.begin(), path.end(), '\\'));
    // A limit of 20 gives a threshold of 16 characters.
    const std::size_t threshold = static_cast<std::size_t>(0.8 * limit);
    std::string head;
    std::string tail;
    for (int g = 1; g <= n; ++g) {
        // Path "C:\aaaa\bbbb\cccc\dddd\eeee.x" (29 characters, 5 backslashes) with limit 20: at g
        // = 1 head "C:\aaaa" and tail "\eeee.x" total 14. At g = 2 the head grows to
        // "C:\aaaa\bbbb", the total reaches 19, and the result is "C:\aaaa\bbbb\~ \eeee.x".
        if (g == 1 || g % 2 == 0) head = PathHead(path, g + 1);
        if (g == 1 || g % 2 == 1) tail = PathTail(path, n - g + 1);
        if (head.size() + tail.size() >= threshold) {
            if (head.size() + tail.size() >= path.size()) return path;
            return head + "\\~ " + tail;
        }
    }
    return path;
}
