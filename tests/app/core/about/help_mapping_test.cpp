// Help requests to HTML Help commands, and the help file's path.

#include "help_mapping.h"

#include <gtest/gtest.h>

namespace {

// Context and popup requests both become the help-context command with their data unchanged. Index
// and finder become display-index and display-TOC with the data set to 0. Quit, key and force-file
// requests produce no call, so only `call` is checked for them; the closing checks pin the command
// values.
TEST(HelpMapping, RequestsBecomeHtmlHelpCommands) {
    struct Case {
        unsigned request;
        uintptr_t data;
        bool call;
        unsigned command;
        uintptr_t sentData;
    } cases[] = {
        {kHelpContext, 0x20080, true, kHhHelpContext, 0x20080},
        {kHelpContextPopup, 0x10123, true, kHhHelpContext, 0x10123},
        {kHelpIndex, 77, true, kHhDisplayIndex, 0},
        {kHelpFinder, 77, true, kHhDisplayToc, 0},
        {0x0002 /* quit */, 5, false, 0, 0},
        {0x0101 /* key */, 5, false, 0, 0},
        {0x0009 /* force file */, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        HtmlHelpCall call = MapWinHelp(c.data, c.request);
        EXPECT_EQ(c.call, call.call);
        if (!c.call) continue;
        EXPECT_EQ(c.command, call.command);
        EXPECT_EQ(c.sentData, call.data);
    }
    EXPECT_EQ(15u, kHhHelpContext);
    EXPECT_EQ(2u, kHhDisplayIndex);
    EXPECT_EQ(1u, kHhDisplayToc);
    EXPECT_EQ(3u, kHhDisplaySearch);
}

// The program's extension is replaced by ".chm" whatever its case. A dot in a folder name ("x.y")
// is not taken as the extension, and an empty path yields just ".chm".
TEST(HelpMapping, HelpFileSitsNextToTheProgram) {
    EXPECT_EQ("C:\\Program Files\\Tessarin\\Tessarin770.chm",
              HelpFilePath("C:\\Program Files\\Tessarin\\Tessarin770.exe"));
    EXPECT_EQ("C:\\x.y\\Tessarin770.chm", HelpFilePath("C:\\x.y\\Tessarin770.EXE"));
    // No extension to replace: the ".chm" is added rather than eating the name.
    EXPECT_EQ("C:\\bin\\Tessarin770.chm", HelpFilePath("C:\\bin\\Tessarin770"));
    EXPECT_EQ(".chm", HelpFilePath(""));
}

}  // namespace
