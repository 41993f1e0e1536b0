// The acquisition control panel through its real window in a test host: its rows,
// Enter applies and the panel stays, range messages, the CFD row, spins, a missing
// channel, and its end.
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include <atomic>
#include <future>
#include <string>

#include "beep.h"
#include "ctrl_pan.h"
#include "gui_harness.h"
#include "panel_apply.h"
#include "panel_host.h"
#include "resource.h"

namespace {

constexpr DWORD kWaitMs = 10000;
std::atomic<int> g_beeps{0};

class ControlPanelGui : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(200);
        AfxInitControls();
        AfxSetBeepHook([](UINT) { ++g_beeps; });
    }
    // A panel filled from the host's model, open and enabled as the view opens it.
    CCtrlPan* Open(PanelHost& host) {
        auto* panel = new CCtrlPan(host);
        FillPanelFromModel(panel->m_values, *host.model);
        EXPECT_TRUE(panel->Create());
        panel->EnableControls(true);
        panel->SetWindowText(ControlPanelCaption(true, "1000001"));
        Pump();
        host.lib.calls.clear();
        return panel;
    }
    static void PressEnterIn(HWND dialog, int id) {
        HWND edit = ::GetDlgItem(dialog, id);
        ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageA(edit, WM_KEYUP, VK_RETURN, 1 | (3u << 30));
    }
    static void ClickSpin(HWND dialog, int spinId, int delta) {
        NMUPDOWN n{};
        n.hdr.hwndFrom = ::GetDlgItem(dialog, spinId);
        n.hdr.idFrom = static_cast<UINT_PTR>(spinId);
        n.hdr.code = UDN_DELTAPOS;
        n.iDelta = delta;
        ::SendMessageA(dialog, WM_NOTIFY, static_cast<WPARAM>(spinId),
                       reinterpret_cast<LPARAM>(&n));
        Pump();
    }
    // Answers the next message box from another thread (this one is inside it).
    static std::future<std::string> AnswerNextBox() {
        return std::async(std::launch::async, [] {
            gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
            if (!box.window) return std::string("no box");
            gui::AnswerMessageBox(box, IDOK);
            return box.text;
        });
    }
    static void Close(HWND dialog) {
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        Pump();
    }
};

TEST_F(ControlPanelGui, ShowsItsRowsAppliesOnEnterAndStaysOpen) {
    PanelHost host(2);
    CCtrlPan* panel = Open(host);
    HWND w = panel->m_hWnd;
    EXPECT_EQ("Tessarin 770 Control Panel  (Device S/N 1000001)", gui::WindowText(w));
    EXPECT_EQ("Edge", gui::ControlText(w, IDC_CP_SYNC_FIRST_LABEL));
    EXPECT_EQ("-100", gui::ControlText(w, IDC_CP_SYNC_LEVEL));
    EXPECT_EQ("0.7", gui::ControlText(w, IDC_CP_TRIG_PERIOD));
    EXPECT_EQ("1", gui::ControlText(w, IDC_CP_TIME));
    EXPECT_EQ("0.005", gui::ControlText(w, IDC_CP_RESOLUTION));
    EXPECT_EQ("INT", gui::ControlText(w, IDC_CP_MODE));
    EXPECT_EQ("None", gui::ControlText(w, IDC_CP_DIVIDER));
    for (int id : {IDC_CP_SYNC_FIRST, IDC_CP_IN1_LEVEL, IDC_CP_IN2_TDEAD, IDC_CP_IN2_OFFSET_SPIN}) {
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(w, id))) << id;
    }
    EXPECT_FALSE(gui::ControlVisible(w, IDC_CP_DIAGS));
    EXPECT_FALSE(gui::ControlVisible(w, IDC_CP_STATUS));

    // Enter in an edit applies the whole panel and leaves it open.
    gui::SetControlText(w, IDC_CP_TIME, "2.5");
    PressEnterIn(w, IDC_CP_TIME);
    Pump();
    EXPECT_EQ(2500, host.model->m_meas.acqTime);
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_FALSE(host.closed);

    // Applying again with nothing changed calls nothing.
    host.lib.calls.clear();
    PressEnterIn(w, IDC_CP_RESOLUTION);
    Pump();
    EXPECT_TRUE(host.lib.calls.empty());

    // A value out of range: the framework's message, nothing applied.
    gui::SetControlText(w, IDC_CP_TIME, "0.0005");
    std::future<std::string> box = AnswerNextBox();
    PressEnterIn(w, IDC_CP_TIME);
    Pump();
    EXPECT_EQ("Enter a number between 0.001 and 360000.", box.get());
    EXPECT_EQ(2500, host.model->m_meas.acqTime);
    EXPECT_TRUE(host.lib.calls.empty());

    // The time spin steps through the decades and applies.
    gui::SetControlText(w, IDC_CP_TIME, "9");
    ClickSpin(w, IDC_CP_TIME_SPIN, 1);
    EXPECT_EQ("10", gui::ControlText(w, IDC_CP_TIME));
    EXPECT_EQ(10000, host.model->m_meas.acqTime);
    const int beepsBefore = g_beeps;
    gui::SetControlText(w, IDC_CP_TIME, "0.001");
    ClickSpin(w, IDC_CP_TIME_SPIN, -1);
    EXPECT_EQ("0.001", gui::ControlText(w, IDC_CP_TIME));
    EXPECT_EQ(beepsBefore + 1, g_beeps);

    // Only the divider changed: one library call.
    host.lib.calls.clear();
    ::SendDlgItemMessageA(w, IDC_CP_DIVIDER, CB_SETCURSEL, 1, 0);
    ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_CP_DIVIDER, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(w, IDC_CP_DIVIDER)));
    Pump();
    EXPECT_EQ(std::vector<std::string>{"SetSyncDiv 2"}, host.lib.calls);

    // The sync row to CFD: its labels, its values, and only its trigger applied.
    host.lib.calls.clear();
    gui::ClickButton(w, IDC_CP_SYNC_CFD);
    Pump();
    EXPECT_EQ("ZeroCr.", gui::ControlText(w, IDC_CP_SYNC_FIRST_LABEL));
    EXPECT_EQ("mV", gui::ControlText(w, IDC_CP_SYNC_FIRST_UNIT));
    EXPECT_EQ("-10", gui::ControlText(w, IDC_CP_SYNC_FIRST));
    EXPECT_EQ("-50", gui::ControlText(w, IDC_CP_SYNC_LEVEL));
    EXPECT_EQ((std::vector<std::string>{"SetSyncTrgMode 1", "SetSyncCFD -50 -10"}), host.lib.calls);

    // The block colour label opens the trace map.
    ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_CP_BLOCK_COLOUR, STN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(w, IDC_CP_BLOCK_COLOUR)));
    EXPECT_EQ(1, host.traceMapOpened);

    ::UpdateWindow(w);
    Pump();
    EXPECT_TRUE(gui::SaveScreenshot(w, gui::ArtifactPath("control_panel.png")));
    Close(w);
    EXPECT_TRUE(host.closed);
    EXPECT_FALSE(::IsWindow(w));
}

TEST_F(ControlPanelGui, AChannelTheInstrumentLacksStaysInert) {
    PanelHost host(1);
    CCtrlPan* panel = Open(host);
    HWND w = panel->m_hWnd;
    for (int id : {IDC_CP_IN2_EDGE, IDC_CP_IN2_FIRST, IDC_CP_IN2_LEVEL, IDC_CP_IN2_OFFSET,
                   IDC_CP_IN2_TDEAD, IDC_CP_IN2_LEVEL_SPIN, IDC_CP_IN2_OFFSET_SPIN}) {
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, id))) << id;
    }
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(w, IDC_CP_IN1_LEVEL)));
    ClickSpin(w, IDC_CP_IN2_LEVEL_SPIN, 1);
    ClickSpin(w, IDC_CP_IN2_OFFSET_SPIN, 1);
    EXPECT_TRUE(host.lib.calls.empty());

    // Disabled for a run: the spins of every row follow.
    panel->EnableControls(false);
    ClickSpin(w, IDC_CP_SYNC_LEVEL_SPIN, 1);
    EXPECT_TRUE(host.lib.calls.empty());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(w, IDC_CP_SYNC_LEVEL_SPIN)));
    panel->EnableControls(true);
    ClickSpin(w, IDC_CP_SYNC_LEVEL_SPIN, 1);
    EXPECT_EQ((std::vector<std::string>{"SetSyncTrgMode 0", "SetSyncEdgeTrg -99 0"}),
              host.lib.calls);
    EXPECT_EQ("-99", gui::ControlText(w, IDC_CP_SYNC_LEVEL));

    ::UpdateWindow(w);
    Pump();
    EXPECT_TRUE(gui::SaveScreenshot(w, gui::ArtifactPath("control_panel_one_channel.png")));
    Close(w);
}

}  // namespace
