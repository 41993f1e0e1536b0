// The real Tessarin770 on an emulated instrument: the comment line answers the mouse
// (its tool tip, and a double click that opens File Comment), the commands that a
// measurement locks (Data Cursor also without data, Request Support, Check for
// Updates), the mode label in a window narrower than the tool bar, and the prompts of
// the tool bar's commands.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <initializer_list>
#include <string>

#include "mouse_input.h"
#include "running_program.h"
#include "view_probe.h"

namespace {

constexpr int kComment = 1041;
constexpr UINT kDataCursor = 32798;

POINT CentreOnScreen(HWND view, int id) {
    const RECT r = view_probe::ChildRect(view, id);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(view, &p);
    return p;
}

// The visible tool tip of the process, with its text; null when none shows.
HWND ShownToolTip(DWORD pid, std::string* text) {
    HWND found = nullptr;
    gui::WaitForWindow(
        [&](HWND w) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            if (owner != pid || !::IsWindowVisible(w) || gui::ClassName(w) != "tooltips_class32")
                return false;
            found = w;
            return true;
        },
        0);
    if (found) *text = gui::WindowText(found);
    return found;
}

// The visible top-level windows of the process ("class 'text'; "), for a failure message.
std::string WindowsOf(DWORD pid) {
    std::string list;
    gui::WaitForWindow(
        [&](HWND w) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            if (owner == pid && ::IsWindowVisible(w))
                list += gui::ClassName(w) + " '" + gui::WindowText(w) + "'; ";
            return false;
        },
        0);
    return list;
}

void TypeText(const std::string& text) {
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        const WORD key = c == ' ' ? VK_SPACE : static_cast<WORD>(upper ? c : ::toupper(c));
        if (upper) input::Key(VK_SHIFT, true);
        input::Key(key, true);
        input::Key(key, false);
        if (upper) input::Key(VK_SHIFT, false);
    }
}

void Press(WORD key) {
    input::Key(key, true);
    input::Key(key, false);
}

// Chooses a Help menu item by the keyboard as a user does: Alt+H, then the keys that
// reach the item; true when the window of that caption opens (it is closed again). A
// greyed item opens nothing: the menu then stays until Escape closes it.
bool HelpItemOpens(const view_test::RunningProgram& p, std::initializer_list<WORD> keys,
                   const char* caption, DWORD waitMs) {
    view_probe::PressAltKey(p.window.frame, 'H');
    for (WORD key : keys) Press(key);
    HWND window = gui::WaitForCaption(caption, waitMs);
    if (window) {
        gui::PressKey(window, VK_ESCAPE);
        gui::WaitForWindowGone(window, gui::kAnswerMs);
    } else {
        Press(VK_ESCAPE);
        Press(VK_ESCAPE);
    }
    p.Settle();
    return window != nullptr;
}
// "Request &Support" shares its letter with "Help &Search": it is reached from the
// first item upwards (over About); "Check for &Updates" by its letter.
const std::initializer_list<WORD> kToRequestSupport = {VK_UP, VK_UP, VK_RETURN};
const std::initializer_list<WORD> kToCheckForUpdates = {'U'};

// The focus window of the thread that owns window (any process).
HWND FocusOfThread(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

TEST(ViewCommandsGuiTest, CommentLineTipAndDoubleClickOpenFileComment) {
    gui::StartWatchdog(200);
    gui::DeleteProgramProfile();
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    p.Settle();

    // Resting on the comment line shows its tip.
    const POINT comment = CentreOnScreen(p.view, kComment);
    view_probe::ClickAt(p.window.frame, POINT{comment.x, comment.y + 60});  // into the plot
    input::MoveTo(comment);
    input::MoveTo(POINT{comment.x + 2, comment.y});
    std::string tip;
    EXPECT_TRUE(
        gui::WaitUntil([&] { return ShownToolTip(p.pi.dwProcessId, &tip) != nullptr; }, 10000))
        << WindowsOf(p.pi.dwProcessId);
    EXPECT_EQ(tip, "Double click to edit title and comment");
    gui::SaveScreenshot(nullptr, gui::ArtifactPath("view_comment_tip.png"));

    // A double click opens File Comment; the typed comment shows on the line.
    input::LeftDown();
    input::LeftUp();
    input::LeftDown();
    input::LeftUp();
    HWND dialog = gui::WaitForCaption("File Title/Comment", gui::kAnswerMs);
    ASSERT_NE(dialog, nullptr) << "no File Comment after a double click on the comment line";
    // Keys go where the focus is when they are sent: first the comment edit's focus.
    HWND edit = ::GetDlgItem(dialog, 1041);
    ASSERT_TRUE(gui::WaitUntil([&] { return FocusOfThread(dialog) == edit; }, gui::kAnswerMs));
    input::Key(VK_CONTROL, true);
    Press(VK_HOME);
    input::Key(VK_SHIFT, true);
    Press(VK_END);
    input::Key(VK_SHIFT, false);
    input::Key(VK_CONTROL, false);
    TypeText("Sample B run");
    // The keys are input, which the dialog takes after anything posted to it: OK waits
    // until the edit shows them.
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::ControlText(dialog, 1041) == "Sample B run"; },
                               gui::kAnswerMs))
        << gui::ControlText(dialog, 1041);
    gui::ClickButton(dialog, IDOK);
    EXPECT_TRUE(gui::WaitForWindowGone(dialog, gui::kAnswerMs));
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::ControlText(p.view, kComment) == "Sample B run"; },
                               gui::kAnswerMs))
        << gui::ControlText(p.view, kComment);
    p.Settle();
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_comment_edited.png"));
    p.Close();
}

TEST(ViewCommandsGuiTest, DataCursorAndMakerServicesWaitWhileMeasuring) {
    gui::StartWatchdog(250);
    gui::DeleteProgramProfile();
    view_test::WriteProfile({{"ControlPanel", "AcqMode", 0}, {"ControlPanel", "AcqTacq", 200}});
    // The update check, once it may run, asks the loopback (a closed port) only.
    const char server[] = "http://127.0.0.1:9";
    ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Brondvale\\Tessarin 770\\Settings",
                      "UpdateServer", REG_SZ, server, sizeof server);
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());

    // No data yet: no data cursor.
    EXPECT_TRUE(gui::WaitUntil([&] { return !p.Enabled(kDataCursor); }, gui::kAnswerMs));

    // Measuring: the data cursor, Request Support and Check for Updates wait. (A greyed
    // item opens nothing; the bound only decides how long "nothing" is watched.)
    view_probe::PressAltKey(p.window.frame, 'G');
    ASSERT_TRUE(gui::WaitUntil([&] { return p.Enabled(32780); }, gui::kAnswerMs));
    EXPECT_FALSE(p.Enabled(kDataCursor));
    EXPECT_FALSE(HelpItemOpens(p, kToRequestSupport, "Support Info", 3000))
        << "Request Support while measuring";
    EXPECT_FALSE(HelpItemOpens(p, kToCheckForUpdates, "Software Update Check", 3000))
        << "Check for Updates while measuring";
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_commands_running.png"));

    // Stopped, with the measured data: all three are back.
    view_probe::PressAltKey(p.window.frame, 'S');
    ASSERT_TRUE(gui::WaitUntil([&] { return p.Enabled(32779); }, gui::kAnswerMs));
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Enabled(kDataCursor); }, gui::kAnswerMs));
    EXPECT_TRUE(HelpItemOpens(p, kToRequestSupport, "Support Info", gui::kAnswerMs));
    EXPECT_TRUE(HelpItemOpens(p, kToCheckForUpdates, "Software Update Check", gui::kAnswerMs));
    p.Close();
}

// The mode label sits at the end of the tool bar; in a window narrower than the tool
// bar (a stored rectangle, or the user's) it keeps to the part that shows.
TEST(ViewCommandsGuiTest, NarrowWindowKeepsTheModeLabelInside) {
    gui::StartWatchdog(200);
    gui::DeleteProgramProfile();
    view_test::WriteProfile({{"Display", "WindowX1", 40},
                             {"Display", "WindowY1", 30},
                             {"Display", "WindowX2", 700},
                             {"Display", "WindowY2", 480}});
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    p.Settle();
    auto labelInside = [&] {
        RECT client{}, label{};
        ::GetClientRect(p.window.frame, &client);
        ::MapWindowPoints(p.window.frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
        ::GetWindowRect(p.window.modeLabel, &label);
        return label.right <= client.right && label.right - label.left >= 150;
    };
    RECT frame{};
    ::GetWindowRect(p.window.frame, &frame);
    EXPECT_EQ(frame.right - frame.left, 700) << "the stored width";
    EXPECT_TRUE(labelInside()) << "the mode label runs past the window";
    EXPECT_EQ(gui::WindowText(p.window.modeLabel).rfind("Device S/N ", 0), 0u);
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_narrow_window.png"));
    // Narrower by the user's hand, and wide again.
    ::SetWindowPos(p.window.frame, nullptr, 0, 0, 680, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(gui::WaitUntil(labelInside, gui::kAnswerMs)) << "shrunk by hand";
    ::SetWindowPos(p.window.frame, nullptr, 0, 0, 1000, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(gui::WaitUntil(
        [&] {
            RECT label{};
            ::GetWindowRect(p.window.modeLabel, &label);
            return label.right - label.left == 300;
        },
        gui::kAnswerMs))
        << "the whole slot when the window is wide";
    p.Close();
}

// The fly-by prompt in the message pane while the mouse rests on a tool-bar button.
TEST(ViewCommandsGuiTest, ToolBarPromptsAreTheProgramsTexts) {
    gui::StartWatchdog(200);
    gui::DeleteProgramProfile();
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());
    struct Prompt {
        int command;
        const char* text;
    };
    for (const Prompt& prompt :
         {Prompt{32779, "Start measurement"}, Prompt{32780, "Stop measurement"},
          Prompt{57607, "Print the current histogram"}, Prompt{32783, "Display trace mapping"}}) {
        const RECT r = gui::ToolBarButtonScreenRect(p.window.toolBar, prompt.command);
        ASSERT_LT(r.left, r.right) << prompt.command;
        ::SetForegroundWindow(p.window.frame);
        input::MoveTo(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        input::MoveTo(POINT{(r.left + r.right) / 2 + 1, (r.top + r.bottom) / 2});
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return gui::StatusPaneText(p.window.statusBar, 0) == prompt.text; },
            gui::kAnswerMs))
            << prompt.command << ": [" << gui::StatusPaneText(p.window.statusBar, 0) << "]";
    }
    p.Close();
}

}  // namespace
