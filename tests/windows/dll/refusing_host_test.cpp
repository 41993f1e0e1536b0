// TS770Lib.dll next to a host module that refuses the table: the refusal is shown once,
// as a message box that this test answers itself (a thread hook closes it as soon as it
// appears, so nothing blocks), and every open goes on with the DLL's own back-end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts770_dll.h"

namespace {

struct ShownBox {
    std::string caption;
    std::string text;
};
std::vector<ShownBox> g_boxes;
HHOOK g_hook = nullptr;

std::string WindowText(HWND window) {
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Records every message box that becomes active on this thread and answers it.
LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char className[64] = {};
        GetClassNameA(box, className, sizeof className);
        if (std::string(className) == "#32770") {
            HWND label = GetDlgItem(box, 0xFFFF);  // the message box's text
            g_boxes.push_back({WindowText(box), label ? WindowText(label) : std::string()});
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

class RefusingHost : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hook = SetWindowsHookExA(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
        ASSERT_NE(nullptr, g_hook);
        ASSERT_TRUE(dll.Loaded());
    }
    void TearDown() override { UnhookWindowsHookEx(g_hook); }
    Ts770Dll dll;
};

TEST_F(RefusingHost, OneMessageAndTheOpensGoOn) {
    auto open = TS770_DLL_FN(dll, TS770_OpenDevice);
    auto getDebugInfo = TS770_DLL_FN(dll, TS770_GetDebugInfo);
    ASSERT_NE(nullptr, open);
    ASSERT_NE(nullptr, getDebugInfo);

    char serial[8] = "xxxxxxx";
    // The DLL's own back-end finds no instrument: the open runs to its end and fails
    // there, not at the binding.
    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, open(0, serial));
    EXPECT_STREQ("", serial);
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ("Tessarin 770", g_boxes[0].caption);
    EXPECT_EQ(
        "The Tessarin software appears to be running under Wine,\n"
        "however, bvusbhost.dll.so reported error code -4.",
        g_boxes[0].text);

    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, open(1, serial));
    EXPECT_EQ(TS770_ERROR_DEVICE_OPEN_FAIL, open(0, serial));
    EXPECT_EQ(1u, g_boxes.size()) << "the refusal is reported once per process";

    std::vector<char> report(16384);
    ASSERT_EQ(TS770_ERROR_NONE, getDebugInfo(0, report.data()));
    EXPECT_EQ(std::string::npos, std::string(report.data()).find("Running in Wine"));
}

}  // namespace
