// The rate-warning static in its status-bar pane: created on the pane, moved back
// onto it after the frame changes size.
#include <gtest/gtest.h>

#include "framework.h"
#include "gui_harness.h"
#include "resource.h"

namespace {

// Builds a plain frame with a three-pane status bar for each test. The icon control's position is
// compared with the rectangle of the pane it is created for.
class StatusStaticGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(60);
        AfxInitControls();
    }
    void SetUp() override {
        ASSERT_TRUE(frame.CreateEx(
            0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)),
            "Status bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 300, nullptr, nullptr));
        ASSERT_TRUE(bar.Create(&frame));
        const UINT panes[] = {ID_SEPARATOR, IDS_INDICATOR_STATUS, IDS_INDICATOR_ICON};
        ASSERT_TRUE(bar.SetIndicators(panes, 3));
    }
    // Drains queued messages without translating them, so the screenshot shows the painted state.
    void Pump() {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
    }
    // Converts the control's screen rectangle into the bar's client coordinates, the space
    // GetItemRect uses. The RECT is passed as two POINTs.
    RECT ControlRect() {
        RECT r{};
        ::GetWindowRect(icon.m_hWnd, &r);
        ::MapWindowPoints(nullptr, bar.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    CWnd frame;
    CStatusBar bar;
    CStatusStatic icon;
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(StatusStaticGuiTest, IconSitsInItsPaneAndFollowsResizing) {
    ASSERT_TRUE(icon.Create(&bar, IDS_INDICATOR_ICON, 0x10000303));
    EXPECT_EQ(icon.GetDlgCtrlID(), static_cast<int>(IDS_INDICATOR_ICON));
    EXPECT_EQ(::GetParent(icon.m_hWnd), bar.m_hWnd);
    RECT pane{};
    bar.GetItemRect(bar.CommandToIndex(IDS_INDICATOR_ICON), &pane);
    EXPECT_TRUE(SameRect(ControlRect(), pane));

    icon.SetIcon(static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr),
                                                 MAKEINTRESOURCEA(IDI_RATE_WARNING), IMAGE_ICON, 16,
                                                 16, LR_SHARED)));
    ::SetWindowPos(frame.m_hWnd, nullptr, 0, 0, 800, 320, SWP_NOMOVE | SWP_NOZORDER);
    bar.RecalcLayout();
    RECT moved{};
    bar.GetItemRect(bar.CommandToIndex(IDS_INDICATOR_ICON), &moved);
    EXPECT_NE(moved.left, pane.left);  // the pane moved with the frame's right edge
    CStatusControl::Reposition(&icon);
    EXPECT_TRUE(SameRect(ControlRect(), moved));
    Pump();
    gui::SaveScreenshot(frame.m_hWnd, gui::ArtifactPath("status_static.png"));
}

}  // namespace
