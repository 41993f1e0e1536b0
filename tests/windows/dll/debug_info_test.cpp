// TS770Lib.dll before any open: the records are valid from the load, and the debug
// report names the DLL's own file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts770_dll.h"

namespace {

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, n);
}

std::string Report(const Ts770Dll& dll, int devidx, int* rc) {
    auto getDebugInfo = TS770_DLL_FN(dll, TS770_GetDebugInfo);
    std::vector<char> text(16384, '\x7f');
    *rc = getDebugInfo == nullptr ? 1 : getDebugInfo(devidx, text.data());
    return std::string(text.data());
}

TEST(DllDebugInfo, EveryIndexIsBlankBeforeAnyOpen) {
    Ts770Dll dll;
    ASSERT_TRUE(dll.Loaded());
    for (int devidx = 0; devidx < MAXDEVNUM; ++devidx) {
        int rc = 1;
        const std::string report = Report(dll, devidx, &rc);
        EXPECT_EQ(TS770_ERROR_NONE, rc) << devidx;
        EXPECT_NE(std::string::npos, report.find("Device state: 0 = STATE_BLANK\n")) << report;
    }
}

TEST(DllDebugInfo, LibPathIsTheDllsOwnFile) {
    Ts770Dll dll;
    ASSERT_TRUE(dll.Loaded());
    int rc = 1;
    const std::string report = Report(dll, 3, &rc);
    ASSERT_EQ(TS770_ERROR_NONE, rc);
    const std::string path = ModulePath(dll.Module());
    ASSERT_NE(std::string::npos, path.find("TS770Lib.dll")) << path;
    EXPECT_NE(std::string::npos, report.find("\nLib path: " + path + "\n")) << report;
    // No host module was bound: nothing was opened.
    EXPECT_EQ(std::string::npos, report.find("Running in Wine")) << report;
}

}  // namespace
