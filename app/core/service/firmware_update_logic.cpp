/*
 * Decides the firmware update dialog's behaviour apart from its window: the offer check, the Start
 * Update button state, the close rule and a log whose appends report how many lines they added.
 */
#include "firmware_update_logic.h"

#include <cstdarg>
#include <cstdio>

namespace service {

int IsUpdateNeeded() {
    return 0;
}

bool StartUpdateEnabled(bool busy, bool accepted, bool enabledNow) {
    // Busy keeps the button as it is now; otherwise it follows the acceptance box, so busy=false
    // and accepted=true give true.
    return busy ? enabledNow : accepted;
}

CloseDecision DecideClose(bool busy, bool doNotAskChecked) {
    CloseDecision decision;
    // While busy the default decision is returned: close and storeDoNotAsk both false.
    if (busy) return decision;
    decision.close = true;
    decision.storeDoNotAsk = doNotAskChecked;
    return decision;
}

int FirmwareUpdateLog::AppendLog(const std::string& text) {
    text_ += text;
    int lines = 0;
    // Only newlines in the added text are counted, so "a\nb\n" gives 2 whatever the log held
    // before.
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

int FirmwareUpdateLog::LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int lines = LogVPrintf(format, args);
    va_end(args);
    return lines;
}

int FirmwareUpdateLog::LogVPrintf(const char* format, va_list args) {
    if (format == nullptr) return 0;
    char line[kLogLineLimit];
    // vsnprintf cuts the line to kLogLineLimit - 1 characters; a negative result adds nothing and
    // reports 0 lines.
    if (std::vsnprintf(line, sizeof line, format, args) < 0) return 0;
    return AppendLog(line);
}

}  // namespace service
