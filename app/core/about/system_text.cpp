/*
 * Formats SystemInfo into the support text's system lines, each one starting with a newline. The
 * product name and Wine lines appear only when their flags are set.
 */
#include "system_text.h"

#include <cstdio>

std::string BuildSystemText(const SystemInfo& info) {
    char line[96];
    std::snprintf(line, sizeof line, "\nWindows version: %1u.%1u.%1u.%1u", info.major, info.minor,
                  info.build, info.platformId);
    std::string text = line;
    text += "\nKernel32.dll version: " + info.kernel32Version;
    if (info.haveProductName) text += "\nProduct name: " + info.productName;
    text += "\nPlatform: 64 bit";
    if (info.runningInWine) text += "\nRunning in Wine";
    return text;
}
