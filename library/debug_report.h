#pragma once
// The debug report of one device (TS770_GetDebugInfo): assembled from the record in a
// work buffer of the caller's (each call its own), line by line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "device_record.h"
#include "report_writer.h"

constexpr size_t kDebugInfoBytes = 16384;        // the caller's buffer
constexpr size_t kDebugWorkBufferBytes = 65536;  // the per-call work buffer

// What the Windows builds add at the end of the report.
struct WindowsReportInfo {
    unsigned major = 0, minor = 0, build = 0, platformId = 0;
    bool haveProductName = false;
    std::string productName;  // registry "ProductName", at most 1,023 bytes
    bool hostFlag = false;    // the transport table's host flag: running under Wine
};

// Writes the report of `rec` (every line up to and including the platform lines and the
// final newline). The platform lines come from AppendPlatformReportLines.
void WriteDebugReport(const DeviceRecord& rec, ReportWriter& out);
// The day the library was built ("Mmm dd yyyy"), as its report gives it.
const char* LibraryBuildDate();

// The Windows lines, formatted from `info` (portable, so that it is tested natively).
void WriteWindowsReportLines(const WindowsReportInfo& info, ReportWriter& out);

// This build's platform lines: the Windows lines in the Windows builds, nothing on Linux
// (where the platform shows only in the "Lib path" line).
void AppendPlatformReportLines(ReportWriter& out);
