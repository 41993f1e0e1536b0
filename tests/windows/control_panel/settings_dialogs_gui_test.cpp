// General Settings, the comment and the SEQ configuration through their real
// windows: values stored, range messages, limits and the red program path.
#include <gtest/gtest.h>
#include <windows.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "beep.h"
#include "comment_text.h"
#include "edit_comment.h"
#include "gui_harness.h"
#include "mouse_input.h"
#include "panel_host.h"
#include "resource.h"
#include "seq_mode.h"
#include "soft_set.h"

namespace {

// Every wait on a dialog, a message box or a closing window gives up after this long, so a window
// that never appears or never closes fails the test instead of hanging it.
constexpr DWORD kDialogWaitMs = 10000;
// Shared by the whole suite and never reset, so each test compares against a count taken before it
// acts; atomic because the dialog's thread increments it while the driver thread reads it.
std::atomic<int> g_dialogBeeps{0};

// The view's side of General Settings, recorded.
class RecordingGeneralHost : public CSoftSetHost {
  public:
    RecordingGeneralHost() : CSoftSetHost(nullptr) {}
    std::vector<std::string> log;
    bool Running() const override { return false; }
    void StopMeasurement() override {}
    void WaitMs(int) override {}
    // Only timer and hardware calls are logged; the other overrides report an idle view with no
    // control panel and do nothing, so the log shows exactly which timers General Settings stops
    // and restarts.
    void KillTimer(int id) override { log.push_back("KillTimer " + std::to_string(id)); }
    void StartTimer(int id, int ms) override {
        log.push_back("StartTimer " + std::to_string(id) + " " + std::to_string(ms));
    }
    void InvalidatePlot() override {}
    bool ControlPanelOpen() const override { return false; }
    void CloseControlPanel() override {}
    void OpenControlPanel() override {}
    void ReconfigureHardware() override { log.push_back("Reconfigure"); }
};

// Works a dialog from another thread while this one runs it; "" when all went well.
std::future<std::string> Drive(const char* caption, std::function<std::string(HWND)> work) {
    // The Run functions hold the calling thread in the dialog until it closes, so the dialog is
    // worked from a separate thread; a work function must close the dialog itself, or the later
    // wait reports it stayed open.
    return std::async(std::launch::async, [caption, work] {
        HWND dialog = gui::WaitForCaption(caption, kDialogWaitMs);
        if (!dialog) return std::string(caption) + " did not appear";
        std::string problems = work(dialog);
        if (!gui::WaitForWindowGone(dialog, kDialogWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
}

// Failures come back as "what; " pieces that a driver appends to one string, so a single
// EXPECT_EQ("", driver.get()) reports every failed check at once.
std::string Expect(bool ok, const std::string& what) {
    return ok ? std::string() : what + "; ";
}

// What the dialog shows once it has painted itself (it paints on its own thread).
void Screenshot(HWND dialog, const char* name) {
    ::RedrawWindow(dialog, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Taken after the forced synchronous repaint above, so the image shows the current control
    // contents rather than an unpainted window.
    gui::SaveScreenshot(dialog, gui::ArtifactPath(name));
}

// The next box of this process: its text, answered with OK.
std::string AnswerBox() {
    // Filtered to this process so a box from another program is never answered; on timeout "no
    // box" is returned, which then fails the caller's text comparison.
    gui::MessageBoxSeen box = gui::WaitForMessageBox(kDialogWaitMs, ::GetCurrentProcessId());
    if (!box.window) return "no box";
    gui::AnswerMessageBox(box, IDOK);
    return box.text;
}

class SettingsDialogsGui : public ::testing::Test {
  protected:
    // Runs once before the suite's first dialog; the beep hook turns every dialog beep into a
    // count instead of a sound, which the spin and comment tests rely on.
    static void SetUpTestSuite() {
        gui::StartWatchdog(200);
        AfxInitControls();
        AfxSetBeepHook([](UINT) { ++g_dialogBeeps; });
    }
};

// The typed seconds are stored as milliseconds: "0.25" gives 250 and "0.7" gives 700, both in the
// model and in the profile's Display section.
TEST_F(SettingsDialogsGui, GeneralSettingsStoreTheDisplayPeriodRounded) {
    PanelHost host(2);
    host.model->m_profile.dispRate = 100;
    host.model->m_profile.warningsMask = 0x4000;
    struct Case {
        const char* typed;
        int dispRate;
    } cases[] = {{"0.25", 250}, {"0.7", 700}};
    for (const Case& c : cases) {
        // A fresh view per case, so view.log.back() comes from this run only.
        RecordingGeneralHost view;
        std::string typed = c.typed;
        // The typed text is copied into the lambda because it runs on the driver thread.
        auto driver = Drive("General Settings", [typed](HWND d) {
            std::string problems;
            problems += Expect(::IsDlgButtonChecked(d, 1353) == BST_CHECKED, "USB20 box unchecked");
            problems += Expect(::IsDlgButtonChecked(d, 1342) == BST_UNCHECKED, "SYNC box checked");
            problems += Expect(::IsWindowEnabled(::GetDlgItem(d, IDC_GS_HYST_35MV)) != FALSE,
                               "hysteresis disabled");
            gui::SetControlText(d, IDC_GS_PERIOD, typed);
            if (typed == "0.7") Screenshot(d, "general_settings.png");
            gui::ClickButton(d, IDC_GS_OK);
            return problems;
        });
        RunGeneralSettings(*host.model, view);
        EXPECT_EQ("", driver.get());
        EXPECT_EQ(c.dispRate, host.model->m_profile.dispRate);
        EXPECT_EQ(c.dispRate, host.profile.GetProfileInt("Display", "DispRate", 0));
        // The last thing OK does is restart timer 1 with the new period in milliseconds.
        EXPECT_EQ("StartTimer 1 " + std::to_string(c.dispRate), view.log.back());
    }

    // Out of range: the message, the dialog stays; Cancel keeps the idle timer running.
    RecordingGeneralHost view;
    // 0.05 is below the 0.1 lower limit: the range message appears, the dialog stays open, and
    // Cancel then closes it.
    auto driver = Drive("General Settings", [](HWND d) {
        gui::SetControlText(d, IDC_GS_PERIOD, "0.05");
        gui::ClickButton(d, IDC_GS_OK);
        std::string problems =
            Expect(AnswerBox() == "Enter a number between 0.1 and 1.", "range message");
        problems += Expect(::IsWindowVisible(d) != FALSE, "closed after the range message");
        gui::ClickButton(d, IDCANCEL);
        return problems;
    });
    RunGeneralSettings(*host.model, view);
    EXPECT_EQ("", driver.get());
    // Still 700 from the last case above: Cancel stores nothing.
    EXPECT_EQ(700, host.model->m_profile.dispRate);
    // Both timers are stopped when the dialog opens, but only timer 1 is restarted, with the
    // unchanged period, after Cancel.
    EXPECT_EQ((std::vector<std::string>{"KillTimer 0", "KillTimer 1", "StartTimer 1 700"}),
              view.log);
}

// Real clicks on the period spin: each moves the period a tenth of a second from where
// it is (0.25 s up gives 0.35 s); only a step beyond a limit beeps, and the period stays
// at that limit.
TEST_F(SettingsDialogsGui, PeriodSpinStepsATenthFromThePeriodAndBeepsBeyondALimit) {
    PanelHost host(2);
    // 250 ms, so the period field starts at 0.25.
    host.model->m_profile.dispRate = 250;
    RecordingGeneralHost view;
    auto driver = Drive("General Settings", [](HWND d) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(d, IDC_GS_PERIOD_SPIN), &r);
        const int x = (r.left + r.right) / 2;
        // Points a quarter of the spin's height in from its top and bottom edges land on its up
        // and down arrows.
        const POINT up{x, r.top + (r.bottom - r.top) / 4};
        const POINT down{x, r.bottom - (r.bottom - r.top) / 4};
        std::string problems;
        struct Step {
            POINT at;
            const char* shown;
            int beeps;
        } steps[] = {{up, "0.35", 0}, {down, "0.25", 0}, {down, "0.15", 0}, {down, "0.1", 1},
                     {up, "0.2", 0}};
        for (const Step& step : steps) {
            const int beepsBefore = g_dialogBeeps;
            const std::string before = gui::ControlText(d, IDC_GS_PERIOD);
            ::SetForegroundWindow(d);
            input::MoveTo(step.at);
            input::LeftDown();
            input::LeftUp();
            const DWORD start = ::GetTickCount();
            // Waits until the text has changed and the expected beeps have arrived; after a
            // timeout the checks below report what was shown.
            while (::GetTickCount() - start < kDialogWaitMs &&
                   (gui::ControlText(d, IDC_GS_PERIOD) == before || g_dialogBeeps < beepsBefore + step.beeps))
                ::Sleep(10);
            const std::string shown = gui::ControlText(d, IDC_GS_PERIOD);
            problems += Expect(shown == step.shown, "shown " + shown + " for " + step.shown);
            problems += Expect(g_dialogBeeps - beepsBefore == step.beeps,
                               std::string("beeps wrong at ") + step.shown);
        }
        Screenshot(d, "general_settings_spin.png");
        gui::ClickButton(d, IDC_GS_OK);
        return problems;
    });
    RunGeneralSettings(*host.model, view);
    EXPECT_EQ("", driver.get());
    // The 0.2 s left by the last step, stored as 200 ms on OK.
    EXPECT_EQ(200, host.model->m_profile.dispRate);
}

TEST_F(SettingsDialogsGui, TheCommentKeeps255Of300TypedCharacters) {
    PanelHost host(2);
    const int beepsBefore = g_dialogBeeps;
    auto driver = Drive("File Title/Comment", [beepsBefore](HWND d) {
        HWND edit = ::GetDlgItem(d, IDC_COMMENT_TEXT);
        // Posted messages queue up and are handled later, so this loop ends long before the edit
        // has taken them all; letters cycle a to z.
        for (int i = 0; i < 300; ++i) ::PostMessageA(edit, WM_CHAR, 'a' + i % 26, 1);
        // The edit takes a few dozen characters a second here: allow a minute.
        const DWORD start = ::GetTickCount();
        while (g_dialogBeeps == beepsBefore && ::GetTickCount() - start < 60000) ::Sleep(10);
        // The beep is the sign the 255-character limit was reached; without it the loop ran out
        // its minute.
        std::string problems = Expect(g_dialogBeeps > beepsBefore, "no beep at the limit");
        problems += Expect(::SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0) == 255, "length not 255");
        Screenshot(d, "edit_comment.png");
        gui::ClickButton(d, IDOK);
        return problems;
    });
    EXPECT_TRUE(RunFileComment(nullptr, *host.model));
    EXPECT_EQ("", driver.get());
    const std::string comment = CommentOfModel(*host.model);
    ASSERT_EQ(255u, comment.size());
    // The first 255 typed characters are kept and the rest refused, so the comment still starts
    // with "abc".
    EXPECT_EQ("abc", comment.substr(0, 3));
}

TEST_F(SettingsDialogsGui, SeqConfigurationRefusesAMissingProgram) {
    PanelHost host(2);
    host.model->m_seq.nCycles = 3;
    host.model->m_seq.runExecutable = 1;
    host.model->m_seq.executablePath = "C:\\no such folder\\step program.exe";
    host.model->m_seq.p2Value = 42;
    host.model->m_seq.p2Name = "Temperature";
    CSeqMode seq(nullptr);
    auto driver = Drive("SEQ Mode Configuration", [](HWND d) {
        std::string problems =
            Expect(gui::ControlText(d, IDC_SEQ_P2_NAME) == "Temperature", "name");
        problems +=
            Expect(gui::ControlText(d, IDC_SEQ_PATH) == "C:\\no such folder\\step program.exe",
                   "path label");
        Screenshot(d, "seq_mode.png");
        // 513 is one past the upper limit of 512; the count is checked before the program, so this
        // first OK shows only the count message.
        gui::SetControlText(d, IDC_SEQ_COUNT, "513");
        gui::ClickButton(d, IDOK);
        problems += Expect(AnswerBox() == "Enter an integer between 1 and 512.", "count range");
        gui::SetControlText(d, IDC_SEQ_COUNT, "3");
        gui::ClickButton(d, IDOK);
        problems +=
            Expect(AnswerBox() == "The specified executable does not exist", "missing program");
        problems += Expect(::IsWindowVisible(d) != FALSE, "closed");
        gui::ClickButton(d, IDC_SEQ_RUN_EXE);  // run flag off: OK keeps the stored program
        gui::ClickButton(d, IDOK);
        return problems;
    });
    RunSeqConfig(seq, *host.model);
    EXPECT_EQ("", driver.get());
    EXPECT_EQ(0, host.model->m_seq.runExecutable);
    EXPECT_EQ("C:\\no such folder\\step program.exe", host.model->m_seq.executablePath);
    EXPECT_EQ(42, host.model->m_seq.p2Value);
    // The name the dialog was opened with is stored in the profile's copy of the SEQ settings.
    EXPECT_EQ("Temperature", host.model->m_profile.seq.p2Name);
}

}  // namespace
