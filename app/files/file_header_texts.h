#pragma once
// What every file the program writes says about itself: the model's header texts,
// the creation time and the file's GUID, all from the model's services (so tests
// can fix the clock and the GUID).

#include <cstdint>
#include <ctime>
#include <string>

class CHistogram;

// The current time of the model's clock.
std::time_t FileClockNow(const CHistogram& model);
// Fills the model's FileHeaderInfo as a writer does: product name, content
// version, creator software name and version, creation time text of now.
void FillWrittenHeaderTexts(CHistogram& model);
// The File_CreatingTime value of now: with the model's own clock its whole
// seconds, else the system time with its milliseconds.
double FileCreatingDateTime(const CHistogram& model);
// The File_GUID text of a new file; empty when the engine must make a fresh one.
std::string FileGuidText(const CHistogram& model);
// The assured-content text: the product name, then ": HWSETG SWSETG" and, when
// curves are stored, " BinDATA".
std::string AssuredContentText(const CHistogram& model, int storedCurves);
// Formats seconds since 1970 as local time "%d/%m/%y %H:%M:%S" into field (18
// bytes); an empty text when the time cannot be formatted.
void FormatLocalTimeText(std::time_t time, char (&field)[18]);
