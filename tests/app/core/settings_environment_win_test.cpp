// The Win32 settings environment: screen size, working directory, Documents folder,
// lower-casing, and the program's default services.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "histogram.h"
#include "registry_profile_store.h"
#include "settings_environment.h"

namespace {

// The buffer starts zeroed, so a failed call yields an empty string.
std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// Empty and missing folders return false and leave the process directory unchanged; the last line
// restores the directory so later tests in the same process start from it.
TEST(WindowsSettingsEnvironment, WorkingDirectoryOnlyForExistingFolders) {
    WindowsSettingsEnvironment environment;
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    const std::string before = CurrentDirectory();
    EXPECT_FALSE(environment.SetWorkingDirectory(""));
    EXPECT_FALSE(environment.SetWorkingDirectory("c:\\no\\such\\folder\\ts770"));
    EXPECT_EQ(before, CurrentDirectory());
    EXPECT_TRUE(environment.SetWorkingDirectory(temp));
    EXPECT_NE(before, CurrentDirectory());
    SetCurrentDirectoryA(before.c_str());
}

TEST(WindowsSettingsEnvironment, SystemValues) {
    WindowsSettingsEnvironment environment;
    // Screen size depends on the machine, so only non-negative values are checked.
    ScreenSize screen = environment.VirtualScreenSize();
    EXPECT_GE(screen.width, 0);
    EXPECT_GE(screen.height, 0);
    // A machine may report no Documents folder; only a reported one must exist.
    const std::string documents = environment.DocumentsFolder();
    if (!documents.empty()) {
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(documents.c_str())) << documents;
    }
    EXPECT_EQ("d:\\data\\run1", environment.LowerCase("D:\\Data\\RUN1"));
    WindowRect rect;
    EXPECT_FALSE(environment.ActiveWindowRect(rect));  // a console test has no window
}

// The dynamic_cast checks guard the static_cast that follows, so a wrong store type fails the
// assertion rather than reading through a bad cast.
TEST(DefaultModelServices, UseTheRegistryProfileOfTheProgram) {
    ModelServices& services = DefaultModelServices();
    ASSERT_NE(nullptr, dynamic_cast<RegistryProfileStore*>(services.profile));
    EXPECT_EQ("Software\\Brondvale\\Tessarin 770",
              static_cast<RegistryProfileStore*>(services.profile)->ApplicationPath());
    ASSERT_NE(nullptr, dynamic_cast<WindowsSettingsEnvironment*>(services.environment));
    EXPECT_EQ("0.0.0.0", services.programVersion);  // this test carries no version resource
}

}  // namespace
