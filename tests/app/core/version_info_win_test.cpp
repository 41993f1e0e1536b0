// Reading version resources of small probe DLLs built next to this test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "version_info.h"

namespace {

// Builds the path of a file in the folder of the running test executable. If the module path held
// no separator, find_last_of gives npos, npos + 1 wraps to 0, and the bare name is returned.
std::string ProbePath(const char* name) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self);
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

TEST(VersionInfoWin, ReadsPartsAndStrings) {
    CVersionInfo v;
    ASSERT_NE(0, v.LoadFromFile(ProbePath("probe_full.dll").c_str()));
    EXPECT_STREQ("2.1.0.7", v.GetVersionText());  // the file version, not the product's
    EXPECT_STREQ("Probe Product", v.GetProductName());
    EXPECT_STREQ("Probe Company", v.GetCompanyName());
    EXPECT_STREQ("Copyright (C) Probe", v.GetLegalCopyright());
    EXPECT_STREQ("probe build 7", v.GetPrivateBuild());
    std::string text;
    // The expected text joins the product name with only the first two version parts: 2.1 out of
    // 2.1.0.7.
    v.FormatProductAndVersion(text);
    EXPECT_EQ("Probe Product 2.1", text);

    // Copy construction and assignment must carry the strings over as well as the parts. After
    // assignment the copy compares equal (0) to its source.
    CVersionInfo copy(v);
    EXPECT_STREQ("probe build 7", copy.GetPrivateBuild());
    CVersionInfo assigned("1.0");
    assigned = v;
    EXPECT_STREQ("Probe Company", assigned.GetCompanyName());
    EXPECT_EQ(0, assigned.Compare(v));
}

TEST(VersionInfoWin, FileWithoutVersionResourceChangesNothing) {
    CVersionInfo v("5.6.7.8");
    // A load that finds no version resource returns 0 and keeps the version set by the
    // constructor. The missing file and the null path below must do the same.
    EXPECT_EQ(0, v.LoadFromFile(ProbePath("probe_plain.dll").c_str()));
    EXPECT_STREQ("5.6.7.8", v.GetVersionText());
    EXPECT_EQ(0, v.LoadFromFile(ProbePath("no_such_file.dll").c_str()));
    EXPECT_EQ(0, v.LoadFromFile(nullptr));
    EXPECT_STREQ("5.6.7.8", v.GetVersionText());
}

TEST(VersionInfoWin, FixedRecordWithoutStringTableSetsOnlyTheParts) {
    CVersionInfo fresh;
    ASSERT_NE(0, fresh.LoadFromFile(ProbePath("probe_fixed_only.dll").c_str()));
    // 65535 is the largest value a 16-bit part can hold, so it must come through unclipped.
    EXPECT_STREQ("3.0.65535.1", fresh.GetVersionText());
    EXPECT_STREQ("", fresh.GetProductName());
    EXPECT_STREQ("", fresh.GetPrivateBuild());

    // Strings read before stay as they were.
    CVersionInfo reused;
    ASSERT_NE(0, reused.LoadFromFile(ProbePath("probe_full.dll").c_str()));
    // A second load from a file with only the fixed record overwrites the parts but not the
    // strings read from the first file.
    ASSERT_NE(0, reused.LoadFromFile(ProbePath("probe_fixed_only.dll").c_str()));
    EXPECT_STREQ("3.0.65535.1", reused.GetVersionText());
    EXPECT_STREQ("Probe Product", reused.GetProductName());
}

TEST(VersionInfoWin, ModuleHandleConstructorReadsTheModulesFile) {
    HMODULE module = LoadLibraryA(ProbePath("probe_full.dll").c_str());
    ASSERT_NE(nullptr, module);
    CVersionInfo v(module);
    EXPECT_STREQ("2.1.0.7", v.GetVersionText());
    EXPECT_STREQ("Probe Product", v.GetProductName());
    CVersionInfo later("1.1");
    later.LoadFromModule(module);
    EXPECT_STREQ("2.1.0.7", later.GetVersionText());
    FreeLibrary(module);

    CVersionInfo none(static_cast<HMODULE>(nullptr));
    EXPECT_STREQ("0.0.0.0", none.GetVersionText());
    EXPECT_STREQ("", none.GetProductName());
}

TEST(VersionInfoWin, FixedInfoConstructorTakesTheFileVersion) {
    VS_FIXEDFILEINFO fixed = {};
    // Each word holds two parts, high half first: 0x00040003 gives 4.3 and 0x00020001 gives 2.1.
    // The product version 9.9 below must be ignored.
    fixed.dwFileVersionMS = 0x00040003;
    fixed.dwFileVersionLS = 0x00020001;
    fixed.dwProductVersionMS = 0x00090009;
    CVersionInfo v(fixed);
    EXPECT_STREQ("4.3.2.1", v.GetVersionText());
}

TEST(VersionInfoWin, SystemLibraryHasAVersion) {
    char path[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    ASSERT_GT(n, 0u);
    CVersionInfo v;
    EXPECT_NE(0, v.LoadFromFile((std::string(path) + "\\kernel32.dll").c_str()));
    // Only the sign of the major part is checked, since the exact version of the system library
    // differs between machines.
    EXPECT_GT(v.GetPart1(), 0);
}

}  // namespace
