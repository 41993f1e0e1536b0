// The step program's path rules, its label and its exact start.
#include "program_launch.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_runner.h"

namespace {

// Drive-rooted and UNC paths to a file pass; relative, drive-relative, folder and empty paths
// fail. % is allowed in a program but not in .bat or .CMD files. "C:\" plus 3996 characters (3999
// in all) passes, one more fails.
TEST(ProgramLaunch, PathRules) {
    struct Case {
        std::string path;
        bool acceptable;
    } cases[] = {
        {"C:\\tools\\step.exe", true},
        {"c:/tools/step.exe", true},
        {"\\\\server\\share\\step.exe", true},
        {"step.exe", false},
        {"\\tools\\step.exe", false},  // no drive
        {"C:tools\\step.exe", false},
        {"C:\\tools\\", false},
        {"", false},
        {"C:\\100%\\step.exe", true},   // a program is not expanded
        {"C:\\100%\\step.bat", false},  // the interpreter would expand it
        {"C:\\a\\%PATH%.CMD", false},
        {"C:\\" + std::string(3996, 'a'), true},  // 3,999 characters
        {"C:\\" + std::string(3997, 'a'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.acceptable, ProgramPathAcceptable(c.path)) << c.path.substr(0, 40);
    }
    FakeRunner runner;
    runner.paths["C:\\tools\\step.exe"] = PathKind::RegularFile;
    runner.paths["C:\\tools\\dir.exe"] = PathKind::Folder;
    // Usable only when the probe reports a regular file.
    EXPECT_TRUE(ProgramUsable(runner, "C:\\tools\\step.exe"));
    EXPECT_FALSE(ProgramUsable(runner, "C:\\tools\\dir.exe"));
    EXPECT_FALSE(ProgramUsable(runner, "C:\\tools\\none.exe"));
}

TEST(ProgramLaunch, LabelShortensPathsAbove42Characters) {
    const std::string p42 = "C:\\" + std::string(33, 'x') + "\\a.exe";
    ASSERT_EQ(42u, p42.size());
    // Up to 42 characters the label is the path itself.
    EXPECT_EQ(p42, PathLabel(p42));
    const std::string p43 = "C:\\" + std::string(30, 'x') + "\\0123456789.exe";
    ASSERT_EQ(48u, p43.size());
    // Longer paths keep the drive, " ... " and their last 32 characters: 43 − 11 = 32.
    EXPECT_EQ("C:\\ ... " + p43.substr(p43.size() - 32), PathLabel(p43));
    const std::string exactly43 = "D:\\" + std::string(34, 'y') + "\\b.exe";
    ASSERT_EQ(43u, exactly43.size());
    EXPECT_EQ("D:\\ ... " + exactly43.substr(11), PathLabel(exactly43));
}

TEST(ProgramLaunch, ProgramsStartThemselvesAndBatchFilesThroughTheNamedInterpreter) {
    ProgramLaunch p = BuildLaunch("C:\\my tools\\step.exe", " 3 -7", true, "C:\\windows\\system32");
    EXPECT_EQ("C:\\my tools\\step.exe", p.application);
    // The quoted path is followed by the arguments exactly as given, so the leading space leaves
    // two.
    EXPECT_EQ("\"C:\\my tools\\step.exe\"  3 -7", p.commandLine);
    EXPECT_EQ("C:\\my tools", p.folder);
    EXPECT_TRUE(p.hide);

    ProgramLaunch b = BuildLaunch("C:\\run & go\\step.BAT", " 0 1", false, "C:\\windows\\system32");
    EXPECT_EQ("C:\\windows\\system32\\cmd.exe", b.application);
    // Batch files run through cmd.exe from the system folder with the whole quoted call wrapped in
    // one more pair of quotes.
    EXPECT_EQ(
        "\"C:\\windows\\system32\\cmd.exe\" /d /v:off /s /c \"\"C:\\run & go\\step.BAT\"  0 1\"",
        b.commandLine);
    EXPECT_EQ("C:\\run & go", b.folder);

    // A file at the drive root keeps the backslash in its folder.
    EXPECT_EQ("C:\\", BuildLaunch("C:\\step.exe", "", false, "").folder);
}

}  // namespace
