// The real Tessarin770 on an emulated instrument (launcher options in CMakeLists.txt),
// as a user meets it: the panels stay in front of the main window when it is clicked;
// a big read-out turns grey with its source when a run stops; a window smaller than its
// form scrolls down to the read-out strip; an unplugged instrument is told in words,
// with the window showing no instrument afterwards, each time it is lost, and the
// General Settings bring it back; the tool bar's mode label draws whole at every width.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mouse_input.h"
#include "running_program.h"
#include "view_probe.h"

namespace {

constexpr const char* kIntegrating = " INTEGRATION - Seconds to go:";
constexpr const char* kNoHardware = "      No hardware access, file viewing only.  ";
constexpr const char* kDisconnected =
    "The Tessarin USB device was disconnected or turned off.\nYou should never disconnect or "
    "power off your Tessarin \nwhile the software is using it!";
constexpr int kHistogramRate = 1032;  // a rate read-out: live while a run goes on
constexpr int kHistogramRateBox = 1147;
constexpr int kSyncRate = 1038;
constexpr int kInputRate = 1036;
constexpr int kFwhmBox = 1151;  // the last group box of the read-out strip
constexpr int kStartCommand = 32779;
constexpr int kStopCommand = 32780;
constexpr int kGeneralSettingsCommand = 32792;
constexpr int kGeneralSettingsOk = 1165;

// A visible top-level window of the program whose caption starts with text.
HWND ProgramWindow(const view_test::RunningProgram& p, const std::string& text) {
    const DWORD pid = p.pi.dwProcessId;
    return gui::WaitForWindow(
        [&](HWND w) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            return owner == pid && ::IsWindowVisible(w) && w != p.window.frame &&
                   gui::WindowText(w).rfind(text, 0) == 0;
        },
        gui::kAnswerMs);
}

// The visible top-level windows from the front to the back.
std::vector<HWND> FrontToBack() {
    std::vector<HWND> order;
    ::EnumWindows(
        [](HWND w, LPARAM list) {
            if (::IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    return order;
}

std::string OrderText() {
    std::string text;
    for (HWND w : FrontToBack()) text += "[" + gui::WindowText(w) + "] ";
    return text;
}

RECT ClientOf(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    return r;
}

// Share of the pixels that are the same in two captures of one rectangle.
double SameShare(const view_probe::Pixels& a, const view_probe::Pixels& b) {
    if (a.rgb.empty() || a.rgb.size() != b.rgb.size()) return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) same += a.rgb[i] == b.rgb[i];
    return static_cast<double>(same) / static_cast<double>(a.rgb.size());
}

// What the screen shows of a rectangle of a window's client area (all of it by default)
// once two looks agree (it may still be painting after a move).
view_probe::Pixels SettledCapture(HWND w, RECT r) {
    view_probe::Pixels last = view_probe::Capture(w, r);
    for (int i = 0; i < 50; ++i) {
        ::Sleep(100);
        view_probe::Pixels now = view_probe::Capture(w, r);
        if (now.rgb == last.rgb) return now;
        last = std::move(now);
    }
    return last;
}
view_probe::Pixels SettledCapture(HWND w) {
    return SettledCapture(w, ClientOf(w));
}

// Counts pixels of one colour in what the screen shows of a window's client area.
int CountColour(HWND w, uint32_t rgb) {
    const view_probe::Pixels p = view_probe::Capture(w, ClientOf(w));
    int n = 0;
    for (uint32_t v : p.rgb) n += v == rgb;
    return n;
}

class ProgramWindowFaults : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gui::StartWatchdog(400); }
    void SetUp() override {
        pipe = std::getenv("TS770_EMULATOR_PIPE");
        ASSERT_NE(pipe, nullptr);
        gui::DeleteProgramProfile();
        view_test::WriteProfile({{"ControlPanel", "AcqMode", 1},
                                 {"ControlPanel", "AcqTacq", 60000},
                                 {"Display", "DispRate", 100}});
        ASSERT_NO_FATAL_FAILURE(p.Start());
    }
    void TearDown() override {
        if (p.window.frame) p.Close();
    }

    // A real click into the view, at a point of its client area.
    void ClickView(POINT client) {
        ::ClientToScreen(p.view, &client);
        input::MoveTo(client);
        input::LeftDown();
        input::LeftUp();
    }
    POINT Centre(const RECT& r) const { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    const char* pipe = nullptr;
    view_test::RunningProgram p;
};

// Clicks into the main window leave its panels in front, as owned windows stay on
// Windows: the screen still shows each of them whole.
TEST_F(ProgramWindowFaults, PanelsStayInFrontOfTheMainWindowWhenItIsClicked) {
    // The data cursor opens on data only: a short measurement, started and stopped.
    view_probe::PressAltKey(p.window.frame, 'G');
    ASSERT_TRUE(gui::WaitUntil([&] { return p.Enabled(32780); }, gui::kAnswerMs));
    view_probe::PressAltKey(p.window.frame, 'S');
    ASSERT_TRUE(gui::WaitUntil([&] { return p.Enabled(32798); }, gui::kAnswerMs));
    view_probe::PressAltKey(p.window.frame, 'C');
    HWND panel = ProgramWindow(p, "Tessarin 770 Control Panel");
    ASSERT_NE(panel, nullptr);
    ::PostMessageA(p.window.frame, WM_COMMAND, 32806, 0);
    HWND axis = ProgramWindow(p, "Tessarin 770 Axis Panel");
    ASSERT_NE(axis, nullptr);
    ::PostMessageA(p.window.frame, WM_COMMAND, 32798, 0);
    HWND cursor = ProgramWindow(p, "Data Cursor");
    ASSERT_NE(cursor, nullptr);
    p.Settle();
    gui::SaveScreenshot(nullptr, gui::ArtifactPath("panels_first_opened.png"));
    // Never opened before (no stored position): where their templates put them, clear of
    // the menu and the tool bar.
    RECT bars{};
    ::GetWindowRect(p.window.toolBar, &bars);
    RECT frameRect{};
    ::GetWindowRect(p.window.frame, &frameRect);
    bars.top = frameRect.top;
    for (HWND w : {panel, axis, cursor}) {
        RECT r{};
        RECT overlap{};
        ::GetWindowRect(w, &r);
        EXPECT_FALSE(::IntersectRect(&overlap, &r, &bars))
            << gui::WindowText(w) << " covers the menu or the tool bar: " << r.left << ","
            << r.top << " " << r.right << "," << r.bottom << " over " << bars.left << ","
            << bars.top << " " << bars.right << "," << bars.bottom;
    }
    // Apart, so that each shows whole beside the others, over the main window.
    RECT frame{};
    ::GetWindowRect(p.window.frame, &frame);
    ::SetWindowPos(panel, nullptr, frame.left + 20, frame.bottom - 200, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(axis, nullptr, frame.right - 330, frame.top + 60, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(cursor, nullptr, frame.right - 280, frame.bottom - 230, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    p.Settle();
    const std::vector<HWND> panels = {panel, axis, cursor};
    std::vector<view_probe::Pixels> before;
    for (HWND w : panels) before.push_back(SettledCapture(w));

    // A click into the plot, left of the panels: the main window becomes active.
    const RECT plot = view_probe::ChildRect(p.view, 1017);
    ClickView({plot.left + 80, plot.top + 60});
    ASSERT_TRUE(gui::WaitUntil([&] { return ::GetForegroundWindow() == p.window.frame; },
                               gui::kAnswerMs));
    p.Settle();
    gui::SaveScreenshot(nullptr, gui::ArtifactPath("panels_after_click.png"));
    const char* names[] = {"control panel", "axis panel", "data cursor"};
    // What the user sees: each panel's client area as before the click. (Under a window
    // manager, Wine learns the order of its windows from it later; the screen is what
    // counts.)
    for (size_t i = 0; i < panels.size(); ++i) {
        const double same = SameShare(before[i], SettledCapture(panels[i]));
        EXPECT_GT(same, 0.9) << names[i] << " is covered on the screen; front to back: "
                             << OrderText();
    }
}

// A run that stops disables the histogram rate; its open big read-out turns grey too.
TEST_F(ProgramWindowFaults, BigReadoutTurnsGreyWhenTheRunStops) {
    view_probe::PressAltKey(p.window.frame, 'G');
    ASSERT_TRUE(
        gui::WaitUntil([&] { return p.Status().rfind(kIntegrating, 0) == 0; }, gui::kAnswerMs))
        << p.Status();
    const RECT box = view_probe::ChildRect(p.view, kHistogramRateBox);
    const POINT inBox{box.left + 6, box.top + 4};
    ClickView(inBox);
    ClickView(inBox);
    HWND meter = ProgramWindow(p, "Histog. /cps");
    ASSERT_NE(meter, nullptr) << "no big read-out";
    HWND source = ::GetDlgItem(p.view, kHistogramRate);
    ASSERT_TRUE(::IsWindowEnabled(source));
    EXPECT_TRUE(gui::WaitUntil([&] { return CountColour(meter, 0x000000) > 50; }, gui::kAnswerMs))
        << "the live read-out is not black";
    gui::SaveScreenshot(meter, gui::ArtifactPath("big_readout_running.png"));

    view_probe::PressAltKey(p.window.frame, 'S');
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindowEnabled(source); }, gui::kAnswerMs));
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return CountColour(meter, 0x000000) == 0 && CountColour(meter, 0x9B9B9B) > 50; },
        10000))
        << "the big read-out stays black while its source is grey";
    gui::SaveScreenshot(meter, gui::ArtifactPath("big_readout_stopped.png"));
}

// A window smaller than the form scrolls: its bar brings the read-out strip into view,
// and a double click there opens that read-out's big window.
TEST_F(ProgramWindowFaults, SmallWindowScrollsToTheReadoutStrip) {
    ::SetWindowPos(p.window.frame, nullptr, 0, 0, 480, 360, SWP_NOMOVE | SWP_NOZORDER);
    p.Settle();
    const LONG style = ::GetWindowLongA(p.view, GWL_STYLE);
    ASSERT_TRUE(style & WS_VSCROLL) << "no vertical scroll bar";
    ASSERT_TRUE(style & WS_HSCROLL) << "no horizontal scroll bar";
    RECT client = ClientOf(p.view);
    ASSERT_GT(view_probe::ChildRect(p.view, kFwhmBox).bottom, client.bottom);
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("small_window_top.png"));

    // Clicks on the bars below and right of their thumbs move on until the strip's end
    // shows (at most 40 each: a click that a loaded machine takes as the second of a
    // double click, or one near the arrow, moves by a line only).
    const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
    POINT screen{0, 0};
    ::ClientToScreen(p.view, &screen);
    const POINT belowThumb{screen.x + client.right + bar / 2, screen.y + client.bottom - 4};
    const POINT rightOfThumb{screen.x + client.right - 4, screen.y + client.bottom + bar / 2};
    for (int i = 0; i < 40 && view_probe::ChildRect(p.view, kFwhmBox).bottom > client.bottom; ++i) {
        view_probe::ClickAt(p.window.frame, belowThumb);
        p.Settle();
    }
    for (int i = 0; i < 40 && view_probe::ChildRect(p.view, kFwhmBox).right > client.right; ++i) {
        view_probe::ClickAt(p.window.frame, rightOfThumb);
        p.Settle();
    }
    const RECT fwhm = view_probe::ChildRect(p.view, kFwhmBox);
    EXPECT_LE(fwhm.bottom, client.bottom);
    EXPECT_LE(fwhm.right, client.right);
    EXPECT_GE(fwhm.top, 0);
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("small_window_scrolled.png"));

    ClickView({fwhm.left + 6, fwhm.top + 4});
    ClickView({fwhm.left + 6, fwhm.top + 4});
    EXPECT_NE(ProgramWindow(p, "FWHM  /ns"), nullptr) << "the scrolled read-out did not open";
}

// Tells the emulator to pull or put back the plug of instrument 0.
void Plug(const char* pipe, bool in) {
    ASSERT_TRUE(view_probe::TellEmulator(pipe, in ? "replug 0" : "unplug 0"));
}

// The loss of the instrument as the user meets it: one message that says what happened
// and how to go on; then the window shows no instrument: no device named, the rates
// grey, the status says there is no hardware, the commands that need it are off.
void ExpectLossToldAndShown(view_test::RunningProgram& p, const char* shot) {
    gui::MessageBoxSeen box = p.Box(20000);
    ASSERT_NE(box.window, nullptr) << "no message about the lost instrument";
    gui::SaveScreenshot(box.window, gui::ArtifactPath(std::string(shot) + "_message.png"));
    EXPECT_EQ(box.text.rfind(kDisconnected, 0), 0u) << box.text;
    EXPECT_NE(box.text.find("General Settings"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("restart"), std::string::npos) << box.text;
    gui::AnswerMessageBox(box, IDOK);
    gui::MessageBoxSeen second = p.Box(2000);
    EXPECT_EQ(second.window, nullptr) << "a second box: " << second.text;
    if (second.window) gui::AnswerMessageBox(second, IDOK);

    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kNoHardware; }, gui::kAnswerMs))
        << p.Status();
    EXPECT_EQ(gui::WindowText(p.window.modeLabel), "File Viewing Mode");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(p.view, kSyncRate)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(p.view, kInputRate)));
    EXPECT_FALSE(p.Enabled(kStartCommand));
    EXPECT_FALSE(p.Enabled(kStopCommand));
    EXPECT_TRUE(p.Enabled(kGeneralSettingsCommand));
    p.Settle();
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath(std::string(shot) + "_window.png"));
}

// OK in the General Settings (nothing changed) brings the reconnected instrument back:
// the window names it, its rates are live again, Start is on, and no box shows.
void ReconnectThroughGeneralSettings(view_test::RunningProgram& p) {
    ::PostMessageA(p.window.frame, WM_COMMAND, MAKEWPARAM(kGeneralSettingsCommand, 0), 0);
    HWND settings = ProgramWindow(p, "General Settings");
    ASSERT_NE(settings, nullptr) << "no General Settings";
    gui::ClickButton(settings, kGeneralSettingsOk);
    EXPECT_TRUE(gui::WaitForWindowGone(settings, gui::kAnswerMs));
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return gui::WindowText(p.window.modeLabel).rfind("Device S/N ", 0) == 0; }, 30000))
        << gui::WindowText(p.window.modeLabel);
    gui::MessageBoxSeen box = p.Box(0);
    EXPECT_EQ(box.window, nullptr) << "a box on reconnection: " << box.text;
    if (box.window) gui::AnswerMessageBox(box, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Enabled(kStartCommand); }, gui::kAnswerMs));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(p.view, kSyncRate)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(p.view, kInputRate)));
    // The rates are live: the read-out is written anew (cleared, then read again).
    ::SetDlgItemTextA(p.view, kSyncRate, "");
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return view_probe::ReadoutValue(gui::ControlText(p.view, kSyncRate), 0) > 1e6; },
        gui::kAnswerMs))
        << gui::ControlText(p.view, kSyncRate);
    EXPECT_NE(p.Status(), kNoHardware);
}

// Lost while idle, reconnected, lost again while idle, reconnected, lost while a
// measurement runs: every loss is told and shown alike, every reconnection brings the
// whole window back.
TEST_F(ProgramWindowFaults, LostInstrumentIsToldEachTimeAndComesBackThroughTheSettings) {
    ASSERT_TRUE(gui::WaitUntil([&] { return !gui::ControlText(p.view, kSyncRate).empty(); },
                               gui::kAnswerMs));
    ASSERT_NO_FATAL_FAILURE(Plug(pipe, false));
    ASSERT_NO_FATAL_FAILURE(ExpectLossToldAndShown(p, "unplugged"));
    // Putting the plug back tells nothing by itself.
    ASSERT_NO_FATAL_FAILURE(Plug(pipe, true));
    gui::MessageBoxSeen box = p.Box(2000);
    EXPECT_EQ(box.window, nullptr) << "a box after the replug: " << box.text;
    if (box.window) gui::AnswerMessageBox(box, IDOK);
    EXPECT_EQ(gui::WindowText(p.window.modeLabel), "File Viewing Mode");

    ASSERT_NO_FATAL_FAILURE(ReconnectThroughGeneralSettings(p));
    ASSERT_NO_FATAL_FAILURE(Plug(pipe, false));
    ASSERT_NO_FATAL_FAILURE(ExpectLossToldAndShown(p, "unplugged_again"));

    ASSERT_NO_FATAL_FAILURE(Plug(pipe, true));
    ASSERT_NO_FATAL_FAILURE(ReconnectThroughGeneralSettings(p));
    ::PostMessageA(p.window.frame, WM_COMMAND, MAKEWPARAM(kStartCommand, 0), 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return p.Status().rfind(kIntegrating, 0) == 0; }, 20000))
        << p.Status();
    ASSERT_NO_FATAL_FAILURE(Plug(pipe, false));
    ASSERT_NO_FATAL_FAILURE(ExpectLossToldAndShown(p, "unplugged_running"));
    ASSERT_NO_FATAL_FAILURE(Plug(pipe, true));
}

// The mode label through several widths of the main window: at each, what the screen
// shows of its slot equals what a full repaint of the tool bar draws there.
TEST_F(ProgramWindowFaults, ModeLabelDrawsWholeAtEveryWidth) {
    const std::string label = gui::WindowText(p.window.modeLabel);
    RECT frame{};
    ::GetWindowRect(p.window.frame, &frame);
    const int full = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT slot{};
    ::GetWindowRect(p.window.modeLabel, &slot);
    ::MapWindowPoints(nullptr, p.window.toolBar, reinterpret_cast<POINT*>(&slot), 2);
    slot.right = slot.left + 300;  // the label's slot, also where it no longer shows
    RECT startBar{};
    ::GetClientRect(p.window.toolBar, &startBar);
    const int border = full - startBar.right;  // the frame's width beyond its tool bar's
    // Widths of the label that shows: narrower, wider, narrower again, whole.
    for (int shownWidth : {240, 150, 270, 100, 210, 290, 180, 300}) {
        SCOPED_TRACE(shownWidth);
        ::SetWindowPos(p.window.frame, nullptr, 0, 0, slot.left + shownWidth + border, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        p.Settle();
        RECT bar{};
        ::GetClientRect(p.window.toolBar, &bar);
        RECT shown = slot;
        shown.right = std::min(shown.right, bar.right);
        const view_probe::Pixels drawn = SettledCapture(p.window.toolBar, shown);
        gui::SaveScreenshot(p.window.toolBar, gui::ArtifactPath("mode_label_at_" +
                                                                std::to_string(shownWidth) + ".png"));
        ::RedrawWindow(p.window.toolBar, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        p.Settle();
        const view_probe::Pixels whole = SettledCapture(p.window.toolBar, shown);
        EXPECT_EQ(SameShare(drawn, whole), 1.0) << "the label drawn in part after a resize";
        EXPECT_EQ(gui::WindowText(p.window.modeLabel), label);
    }
    ::SetWindowPos(p.window.frame, nullptr, 0, 0, full, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    p.Settle();
    gui::SaveScreenshot(p.window.toolBar, gui::ArtifactPath("mode_label_full_width.png"));
}

}  // namespace
