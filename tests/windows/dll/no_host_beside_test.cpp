// TS770Lib.dll without a host module beside it or on the DLL search path: the binding
// finds nothing, the open runs on the DLL's own back-end and nothing says Wine. ctest
// also points WINEDLLPATH at a real bvusbhost.dll.so, which the search by name does not
// reach (Wine 8 looks there for builtin modules only).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts770_dll.h"

namespace {

TEST(NoHostBeside, OpenStaysOnTheDllsBackEnd) {
    Ts770Dll dll;
    ASSERT_TRUE(dll.Loaded());
    auto open = TS770_DLL_FN(dll, TS770_OpenDevice);
    auto getDebugInfo = TS770_DLL_FN(dll, TS770_GetDebugInfo);
    ASSERT_NE(nullptr, open);
    ASSERT_NE(nullptr, getDebugInfo);
    char serial[8];
    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, open(0, serial));
    EXPECT_EQ(nullptr, GetModuleHandleA("bvusbhost.dll"));
    std::vector<char> report(16384);
    ASSERT_EQ(TS770_ERROR_NONE, getDebugInfo(0, report.data()));
    EXPECT_EQ(std::string::npos, std::string(report.data()).find("Running in Wine"));
}

}  // namespace
