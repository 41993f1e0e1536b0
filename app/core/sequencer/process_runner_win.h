#pragma once
// The sequencer's threads and step programs on Windows.

#include <memory>
#include <string>

#include "process_runner.h"

std::shared_ptr<ProcessRunner> MakeWindowsProcessRunner();

// "<operation> failed with error <n>: <system text>\n" for the calling thread's last
// error, at most maxChars characters.
std::string FormatLastError(const char* operation, std::size_t maxChars = 1027);
