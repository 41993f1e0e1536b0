// The Windows back-end's device-change registration, for real: a real window of this
// process and a real handle, through the system's RegisterDeviceNotificationA, as the
// main frame asks for it when an instrument opens.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "gui_harness.h"
#include "winusb/win32_backend_system.h"

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class DeviceNotification : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::StartWatchdog(60);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TS770NotificationTest";
        RegisterClassA(&windowClass);
        window =
            CreateWindowA("TS770NotificationTest", "Notification test", WS_OVERLAPPEDWINDOW, 10, 10,
                          300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, window);
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        path = std::string(folder) + "ts770-notify-" + std::to_string(GetCurrentProcessId());
        // A handle opened the way the driver kit opens its devices.
        device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, device);
    }
    void TearDown() override {
        if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
        DeleteFileA(path.c_str());
        if (window != nullptr) DestroyWindow(window);
    }

    HWND window = nullptr;
    HANDLE device = INVALID_HANDLE_VALUE;
    std::string path;
    winbackend::Win32BackendSystem system;
};

TEST_F(DeviceNotification, RegistersARealWindowForTheDeviceHandle) {
    void* notification = nullptr;
    ASSERT_TRUE(system.RegisterNotification(window, device, &notification))
        << "error " << GetLastError();
    ASSERT_NE(nullptr, notification);
    EXPECT_TRUE(UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(notification)));
}

}  // namespace
