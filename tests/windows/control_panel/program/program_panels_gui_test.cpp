// Tessarin770 on an emulated instrument, driven from outside as a user would: Alt+C
// opens the control panel, whose changes reach the instrument's settings and which
// reopens where it was after a restart; File Comment edits the comment line; General
// Settings stores the display period; the trace map shows the statistics of a
// measurement; a SEQ run goes through the real sequencer and a step program.
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "program_main_window.h"
#include "program_under_test.h"
#include "resource.h"
#include "trace_map_ids.h"

namespace {

namespace ids = trace_map_ids;

constexpr const char* kReadyText = "                                   READY";
constexpr const char* kProfileKey = "Software\\Brondvale\\Tessarin 770";
constexpr DWORD kWaitMs = 20000;

void WriteProfileInt(const char* section, const char* key, DWORD value) {
    const std::string path = std::string(kProfileKey) + "\\" + section;
    ::RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), key, REG_DWORD, &value, sizeof value);
}

void WriteProfileText(const char* section, const char* key, const std::string& value) {
    const std::string path = std::string(kProfileKey) + "\\" + section;
    ::RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), key, REG_SZ, value.c_str(),
                      static_cast<DWORD>(value.size() + 1));
}

DWORD ProfileInt(const char* section, const char* key) {
    DWORD value = 0xFFFFFFFF;
    gui::ReadProfileInt(section, key, &value);
    return value;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "Z:\a\b" for "/a/b".
std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

bool Checked(HWND dialog, int id) {
    return ::SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

// Enter in a control of the program, as the keyboard gives it to the focused edit.
void PressEnterIn(HWND dialog, int id) {
    HWND edit = ::GetDlgItem(dialog, id);
    ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageA(edit, WM_KEYUP, VK_RETURN, 1 | (3u << 30));
}

void SendKey(WORD key, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &in, sizeof in);
}

// The running program with its main window.
class Program {
  public:
    // Starts it and waits until it names the instrument and is ready.
    void Start() {
        ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&m_pi));
        m_started = true;
        window = gui::WaitForProgramMainWindow(m_pi.dwProcessId, 90000);
        ASSERT_NE(window.frame, nullptr) << "no main window";
        ASSERT_TRUE(gui::WaitUntil(
            [&] { return gui::WindowText(window.modeLabel).rfind("Device S/N ", 0) == 0; },
            kWaitMs))
            << gui::WindowText(window.modeLabel);
        serial = gui::WindowText(window.modeLabel).substr(11);
        ASSERT_TRUE(gui::WaitUntil(
            [&] { return gui::StatusPaneText(window.statusBar, 1) == kReadyText; }, kWaitMs))
            << "[" << gui::StatusPaneText(window.statusBar, 1) << "]";
        view = gui::FindChildWithId(window.frame, 0xE900);
        ASSERT_NE(view, nullptr);
    }

    // Closes the main window, declining to save the data; the program ends with 0.
    void Close() {
        ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
        const DWORD start = ::GetTickCount();
        while (::WaitForSingleObject(m_pi.hProcess, 50) == WAIT_TIMEOUT &&
               ::GetTickCount() - start < 60000) {
            gui::MessageBoxSeen box = gui::WaitForMessageBox(0, m_pi.dwProcessId);
            if (!box.window) continue;
            const bool asksToSave =
                std::find(box.buttons.begin(), box.buttons.end(), IDNO) != box.buttons.end();
            EXPECT_TRUE(asksToSave) << "unexpected box: " << box.text;
            gui::AnswerMessageBox(box, asksToSave ? IDNO : IDOK);
        }
        ASSERT_EQ(::WaitForSingleObject(m_pi.hProcess, 0), WAIT_OBJECT_0) << "still running";
        DWORD code = 1;
        ::GetExitCodeProcess(m_pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        End();
    }

    ~Program() {
        if (m_started) {
            ::TerminateProcess(m_pi.hProcess, 9);
            End();
        }
    }

    void Command(UINT id) { ::PostMessageA(window.frame, WM_COMMAND, id, 0); }

    // Alt+C on the keyboard, with the main window in front.
    void AltC() {
        ::SetForegroundWindow(window.frame);
        gui::WaitUntil([&] { return ::GetForegroundWindow() == window.frame; }, 5000);
        SendKey(VK_MENU, true);
        SendKey('C', true);
        SendKey('C', false);
        SendKey(VK_MENU, false);
    }

    // A visible window of the program whose caption starts with the text.
    HWND WaitForWindow(const std::string& caption, DWORD timeoutMs = kWaitMs) {
        const DWORD pid = m_pi.dwProcessId;
        return gui::WaitForWindow(
            [&](HWND w) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                return owner == pid && ::IsWindowVisible(w) &&
                       gui::WindowText(w).rfind(caption, 0) == 0;
            },
            timeoutMs);
    }

    gui::MessageBoxSeen WaitForBox(DWORD timeoutMs = kWaitMs) {
        return gui::WaitForMessageBox(timeoutMs, m_pi.dwProcessId);
    }

    std::string PanelCaption() const {
        return "Tessarin 770 Control Panel  (Device S/N " + serial + ")";
    }

    gui::ProgramMainWindow window;
    HWND view = nullptr;
    std::string serial;

  private:
    void End() {
        ::CloseHandle(m_pi.hThread);
        ::CloseHandle(m_pi.hProcess);
        m_started = false;
    }
    PROCESS_INFORMATION m_pi{};
    bool m_started = false;
};

void Screenshot(HWND window, const char* name) {
    // In front and painted anew, then one round trip through its message queue.
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    EXPECT_TRUE(gui::SaveScreenshot(window, gui::ArtifactPath(name))) << name;
}

class ProgramPanelsGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gui::StartWatchdog(420); }
    void SetUp() override { gui::DeleteProgramProfile(); }
};

TEST_F(ProgramPanelsGuiTest, ControlPanelCommentSettingsAndTraceMap) {
    // An integration of 0.5 s that ends by itself.
    WriteProfileInt("ControlPanel", "AcqMode", 1);
    WriteProfileInt("ControlPanel", "AcqTacq", 500);
    {
        Program program;
        ASSERT_NO_FATAL_FAILURE(program.Start());

        program.AltC();
        HWND panel = program.WaitForWindow(program.PanelCaption());
        ASSERT_NE(panel, nullptr) << "Alt+C opened no control panel";
        EXPECT_EQ(gui::WindowText(panel), program.PanelCaption());

        // A time below its range: the framework's message, nothing applied.
        gui::SetControlText(panel, IDC_CP_TIME, "0.0005");
        PressEnterIn(panel, IDC_CP_TIME);
        gui::MessageBoxSeen box = program.WaitForBox();
        ASSERT_NE(box.window, nullptr) << "no range message";
        EXPECT_EQ(box.text, "Enter a number between 0.001 and 360000.");
        gui::AnswerMessageBox(box, IDOK);
        // Enter applies 0.3 s, and the panel stays.
        gui::SetControlText(panel, IDC_CP_TIME, "0.3");
        PressEnterIn(panel, IDC_CP_TIME);
        // The sync row in CFD mode shows its zero cross in mV.
        gui::ClickButton(panel, IDC_CP_SYNC_CFD);
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return gui::ControlText(panel, IDC_CP_SYNC_FIRST_LABEL) == "ZeroCr."; },
            kWaitMs));
        EXPECT_EQ(gui::ControlText(panel, IDC_CP_SYNC_FIRST_UNIT), "mV");
        Screenshot(panel, "program_control_panel.png");
        gui::ClickButton(panel, IDC_CP_SYNC_EDGE);
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return gui::ControlText(panel, IDC_CP_SYNC_FIRST_LABEL) == "Edge"; }, kWaitMs));
        EXPECT_TRUE(::IsWindowVisible(panel));

        // The trace map: nothing measured yet, so no statistics.
        program.Command(ID_TRACE_MAP);
        HWND map = program.WaitForWindow("Tessarin 770 Trace Mapping");
        ASSERT_NE(map, nullptr) << "no trace map";
        EXPECT_EQ(gui::ControlText(map, ids::kResolution[0]), "");
        Screenshot(map, "program_trace_map.png");

        // A block beyond 511: the framework's range message, and the mapping stays.
        gui::SetControlText(map, ids::kBlock[0], "600");
        box = program.WaitForBox();
        ASSERT_NE(box.window, nullptr) << "no range message";
        EXPECT_EQ(box.text, "Enter an integer between 0 and 511.");
        gui::AnswerMessageBox(box, IDOK);
        gui::SetControlText(map, ids::kBlock[0], "0");
        EXPECT_EQ(gui::ControlText(map, ids::kBlock[0]), "0");
        // Closed somewhere of our own, it reopens there.
        ::SetWindowPos(map, nullptr, 97, 89, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        gui::ClickButton(map, IDCANCEL);
        EXPECT_TRUE(gui::WaitForWindowGone(map, kWaitMs));
        program.Command(ID_TRACE_MAP);
        map = program.WaitForWindow("Tessarin 770 Trace Mapping");
        ASSERT_NE(map, nullptr) << "the trace map did not open again";
        RECT where{};
        ::GetWindowRect(map, &where);
        EXPECT_EQ(where.left, 97);
        EXPECT_EQ(where.top, 89);

        // File Comment: the comment line shows the new text.
        program.Command(ID_FILE_COMMENT);
        HWND comment = program.WaitForWindow("File Title/Comment");
        ASSERT_NE(comment, nullptr) << "no comment dialog";
        gui::SetControlText(comment, IDC_COMMENT_TEXT, "Sample A, second run");
        Screenshot(comment, "program_comment.png");
        gui::ClickButton(comment, IDOK);
        EXPECT_TRUE(gui::WaitForWindowGone(comment, kWaitMs));
        EXPECT_TRUE(gui::WaitUntil(
            [&] { return gui::ControlText(program.view, IDC_COMMENT) == "Sample A, second run"; },
            kWaitMs))
            << gui::ControlText(program.view, IDC_COMMENT);

        // General Settings: 0.7 s is stored as 700 ms.
        program.Command(ID_GENERAL_SETTINGS);
        HWND settings = program.WaitForWindow("General Settings");
        ASSERT_NE(settings, nullptr) << "no General Settings";
        Screenshot(settings, "program_general_settings.png");
        gui::SetControlText(settings, IDC_GS_PERIOD, "0.7");
        gui::ClickButton(settings, IDC_GS_OK);
        EXPECT_TRUE(gui::WaitForWindowGone(settings, kWaitMs));
        EXPECT_TRUE(
            gui::WaitUntil([] { return ProfileInt("Display", "DispRate") == 700; }, kWaitMs))
            << ProfileInt("Display", "DispRate");
        EXPECT_TRUE(::IsWindow(panel));

        // Moved somewhere of our own, then the program closes with the panel open.
        ::SetWindowPos(panel, nullptr, 61, 73, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_NO_FATAL_FAILURE(program.Close());
    }
    EXPECT_EQ(ProfileInt("Display", "CPanOpen"), 1u);
    EXPECT_EQ(ProfileInt("ControlPanel", "AcqTacq"), 300u);
    EXPECT_EQ(ProfileInt("ControlPanel", "WindowPosX"), 61u);
    EXPECT_EQ(ProfileInt("ControlPanel", "WindowPosY"), 73u);

    // The next start opens it again where it was.
    Program again;
    ASSERT_NO_FATAL_FAILURE(again.Start());
    HWND panel = again.WaitForWindow(again.PanelCaption());
    ASSERT_NE(panel, nullptr) << "the panel did not reopen";
    EXPECT_EQ(::GetWindow(panel, GW_OWNER), again.window.frame);
    RECT r{};
    ::GetWindowRect(panel, &r);
    EXPECT_EQ(r.left, 61);
    EXPECT_EQ(r.top, 73);
    EXPECT_EQ(gui::ControlText(panel, IDC_CP_TIME), "0.3");
    Screenshot(again.window.frame, "program_panel_reopened_main.png");
    Screenshot(panel, "program_panel_reopened.png");
    ASSERT_NO_FATAL_FAILURE(again.Close());
}

TEST_F(ProgramPanelsGuiTest, SeqRunWithTheRealSequencer) {
    const char* helper = std::getenv("TS770_SEQ_HELPER");
    ASSERT_NE(helper, nullptr);
    const std::string path = WindowsPath(helper);
    const std::string folder = path.substr(0, path.rfind('\\'));
    const std::string log = folder + "\\seq_calls.txt";
    ::DeleteFileA(log.c_str());
    // Three SEQ steps of 0.2 s, each after the step program; the panel open.
    WriteProfileInt("ControlPanel", "AcqMode", 3);
    WriteProfileInt("ControlPanel", "AcqTacq", 200);
    WriteProfileInt("Display", "CPanOpen", 1);
    WriteProfileInt("SeqMode", "SeqNCycles", 3);
    WriteProfileInt("SeqMode", "SeqRunExe", 1);
    WriteProfileInt("SeqMode", "SeqHideWnd", 1);
    WriteProfileInt("SeqMode", "SeqP2Value", 42);
    WriteProfileText("SeqMode", "SeqPath", path);

    Program program;
    ASSERT_NO_FATAL_FAILURE(program.Start());
    HWND panel = program.WaitForWindow(program.PanelCaption());
    ASSERT_NE(panel, nullptr);

    // The configuration dialog shows the stored settings; Cancel keeps them.
    program.Command(ID_SEQ_CONFIG);
    HWND config = program.WaitForWindow("SEQ Mode Configuration");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(gui::ControlText(config, IDC_SEQ_COUNT), "3");
    Screenshot(config, "program_seq_config.png");
    gui::ClickButton(config, IDCANCEL);
    EXPECT_TRUE(gui::WaitForWindowGone(config, kWaitMs));

    program.Command(ID_TRACE_MAP);
    HWND map = program.WaitForWindow("Tessarin 770 Trace Mapping");
    ASSERT_NE(map, nullptr);
    program.Command(ID_START_MEAS);
    // During the run the map shows trace 0 only and the panel's settings are off.
    bool sawRun = gui::WaitUntil([&] { return !Enabled(panel, IDC_CP_RESOLUTION); }, kWaitMs);
    EXPECT_TRUE(sawRun);
    EXPECT_TRUE(Checked(map, ids::kShow[0]));
    EXPECT_FALSE(Checked(map, ids::kShow[1]));
    Screenshot(program.window.frame, "program_seq_running.png");

    gui::MessageBoxSeen box = program.WaitForBox(60000);
    ASSERT_NE(box.window, nullptr) << "the SEQ run did not end with the step program's failure";
    EXPECT_EQ(box.text, " SEQ exe failed at index  2 with retcode -1");
    gui::AnswerMessageBox(box, IDOK);

    // After it: traces 0..7 shown, blocks 0..2 measured, the panel on again.
    EXPECT_TRUE(gui::WaitUntil([&] { return Enabled(panel, IDC_CP_RESOLUTION); }, kWaitMs));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(Checked(map, ids::kShow[k]), k < 8) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(gui::ControlText(map, ids::kTotal[k]) != "", k < 3) << k;
    // Row 0 shows the statistics of block 0 in their formats.
    const std::string resolution = gui::ControlText(map, ids::kResolution[0]);
    const std::string total = gui::ControlText(map, ids::kTotal[0]);
    const std::string maximum = gui::ControlText(map, ids::kMaximum[0]);
    const std::string time = gui::ControlText(map, ids::kTime[0]);
    const std::string width = gui::ControlText(map, ids::kWidth[0]);
    EXPECT_TRUE(std::regex_match(resolution, std::regex("[1-9][0-9]*"))) << resolution;
    EXPECT_TRUE(std::regex_match(total, std::regex("[1-9]\\.[0-9]{2}e[0-9]+"))) << total;
    EXPECT_TRUE(std::regex_match(maximum, std::regex(" *[1-9][0-9]*"))) << maximum;
    EXPECT_EQ(maximum.size(), 10u) << maximum;
    EXPECT_TRUE(std::regex_match(time, std::regex(" *[0-9]+\\.[0-9]{3}"))) << time;
    EXPECT_TRUE(std::regex_match(width, std::regex(" *[0-9]+\\.[0-9]{3}"))) << width;
    EXPECT_GE(time.size(), 7u);
    EXPECT_TRUE(Enabled(map, ids::kDetails[0]));
    EXPECT_FALSE(Enabled(map, ids::kClear[3]));
    Screenshot(map, "program_seq_trace_map.png");
    // "Clear" asks first; OK empties the row.
    gui::ClickButton(map, ids::kClear[2]);
    box = program.WaitForBox();
    ASSERT_NE(box.window, nullptr) << "Clear did not ask";
    EXPECT_EQ(box.text, "Really delete block 2?");
    gui::AnswerMessageBox(box, IDOK);
    EXPECT_TRUE(
        gui::WaitUntil([&] { return gui::ControlText(map, ids::kTotal[2]) == ""; }, kWaitMs));
    EXPECT_FALSE(Enabled(map, ids::kDetails[2]));
    Screenshot(program.window.frame, "program_seq_done.png");
    ASSERT_NO_FATAL_FAILURE(program.Close());

    std::vector<std::string> seen;
    std::ifstream in(std::string(helper).substr(0, std::string(helper).rfind('/')) +
                     "/seq_calls.txt");
    for (std::string line; std::getline(in, line);) seen.push_back(Lower(line));
    const std::string where = Lower(folder);
    EXPECT_EQ(seen, (std::vector<std::string>{"0 42|" + where, "1 42|" + where, "2 42|" + where}));
}

}  // namespace
