#include "help_mapping.h"

HtmlHelpCall MapWinHelp(uintptr_t data, unsigned request) {
    switch (request) {
        case kHelpContext:
        case kHelpContextPopup:
            return {true, kHhHelpContext, data};
        case kHelpIndex:
            return {true, kHhDisplayIndex, 0};
        case kHelpFinder:
            return {true, kHhDisplayToc, 0};
        default:
            return {};
    }
}

std::string HelpFilePath(const std::string& modulePath) {
    const std::size_t n = modulePath.size();
    // Only a real extension is replaced: ".exe" style, a dot four from the end.
    if (n > 4 && modulePath[n - 4] == '.') return modulePath.substr(0, n - 4) + ".chm";
    return modulePath + ".chm";
}
