// TS770Lib.dll on its WinUSB back-end with no instrument attached (no host module
// beside it): Wine has no USB bus, so the driver's device list is empty; every open
// fails cleanly, and no WinUSB call is made (Wine's would abort the process).

#include <gtest/gtest.h>

#include "ts770_dll.h"

namespace {

TEST(WinUsbNoDevice, EveryOpenFailsCleanly) {
    Ts770Dll dll;
    ASSERT_TRUE(dll.Loaded());
    EXPECT_NE(nullptr, GetModuleHandleA("winusb.dll")) << "the DLL reaches USB through WinUSB";
    auto open = TS770_DLL_FN(dll, TS770_OpenDevice);
    auto close = TS770_DLL_FN(dll, TS770_CloseDevice);
    ASSERT_NE(nullptr, open);
    ASSERT_NE(nullptr, close);
    for (int devidx = 0; devidx < MAXDEVNUM; ++devidx) {
        SCOPED_TRACE(devidx);
        char serial[8] = {'x'};
        EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, open(devidx, serial));
        EXPECT_EQ('\0', serial[0]);
        EXPECT_EQ(TS770_ERROR_NONE, close(devidx));
    }
}

}  // namespace
