// The continuous-mode dialogs in a test host (nothing in the program opens them):
// "Tessarin 770 Continuous Mode Setup" typed into, its spins and radios clicked, its
// file chosen with "Change", and its OK checks; "Tessarin 770 Continuous Mode" started
// with a click, following the model's counters every 500 ms until the banks are done,
// an error stops it, or STOP closes it.
#include <gtest/gtest.h>
#include <windows.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef WriteProfileString

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "cont_mode_dlg.h"
#include "cont_run_dlg.h"
#include "framework.h"
#include "gui_harness.h"
#include "headless_model.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "mouse_input.h"
#include "program_main_window.h"
#include "resource.h"
#include "settings_environment.h"
#include "test_folders.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr char kSetupCaption[] = "Tessarin 770 Continuous Mode Setup";
constexpr char kRunCaption[] = "Tessarin 770 Continuous Mode";

std::string NewFolder() {
    static int counter = 0;
    char base[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "ts770cont" + std::to_string(::GetCurrentProcessId()) +
                         "_" + std::to_string(counter++);
    gui::RemoveFolder(folder);
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool FileExists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The dialog thread's capture and focus windows.
GUITHREADINFO ThreadInfo(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

// A real click in the middle of a control (or at its top or bottom edge for a spin).
// The server routes input by the state it knows when the input arrives, so each press
// and release waits until the dialog has taken it (the control captures the mouse
// while pressed).
enum class Spot { Middle, Top, Bottom };
void Click(HWND dialog, int id, Spot spot = Spot::Middle) {
    HWND control = ::GetDlgItem(dialog, id);
    RECT r{};
    ::GetWindowRect(control, &r);
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (spot == Spot::Top) at.y = r.top + 3;
    if (spot == Spot::Bottom) at.y = r.bottom - 4;
    // Input goes to the foreground window's thread, as a user's clicks do.
    ::SetForegroundWindow(dialog);
    gui::WaitUntil([&] { return ::GetForegroundWindow() == dialog; }, 5000);
    for (int attempt = 0; attempt < 3; ++attempt) {
        input::MoveTo(at);
        input::LeftDown();
        const bool pressed =
            gui::WaitUntil([&] { return ThreadInfo(control).hwndCapture == control; }, 2000);
        input::LeftUp();
        gui::WaitUntil([&] { return ThreadInfo(control).hwndCapture == nullptr; }, 5000);
        if (pressed) return;
    }
}

// Types text into an edit as the keyboard does: a click into it, Home, Shift+End to
// take what it holds, then the keys.
void TypeInto(HWND dialog, int id, const std::string& text) {
    Click(dialog, id);
    HWND edit = ::GetDlgItem(dialog, id);
    gui::WaitUntil([&] { return ThreadInfo(edit).hwndFocus == edit; }, 5000);
    input::Key(VK_HOME, true);
    input::Key(VK_HOME, false);
    input::Key(VK_SHIFT, true);
    input::Key(VK_END, true);
    input::Key(VK_END, false);
    input::Key(VK_SHIFT, false);
    for (char c : text) {
        const WORD key = c == '.' ? VK_OEM_PERIOD : static_cast<WORD>(c);
        input::Key(key, true);
        input::Key(key, false);
    }
}

bool TextBecomes(HWND dialog, int id, const std::string& text) {
    return gui::WaitUntil([&] { return gui::ControlText(dialog, id) == text; }, kWaitMs);
}

// "what: shown 'x', expected 'y'; " when the control does not come to show text.
std::string Expect(HWND dialog, int id, const std::string& text, const char* what) {
    if (TextBecomes(dialog, id, text)) return "";
    return std::string(what) + ": shown '" + gui::ControlText(dialog, id) + "', expected '" + text +
           "'; ";
}

class ContModeGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(110);
        AfxInitControls();
    }
    void SetUp() override {
        model = std::make_unique<CHistogram>(HeadlessServices(profile, environment));
        folder = NewFolder();
    }
    void TearDown() override { gui::RemoveFolder(folder); }

    // The set-up dialog over 2048 channels from 0 to 50 ns (or none when the last
    // channel lies before the first), 0.1 s per block, 10 banks, saving into the folder.
    std::string RunSetup(CContMode& dialog, const std::function<std::string(HWND)>& drive,
                         INT_PTR* result, int lastChannel = 2047,
                         const std::string& saveFolder = "") {
        dialog.m_setup.timePerBlock = 0.1f;
        dialog.m_setup.numBanks = 10;
        dialog.m_setup.histFrom = 0;
        dialog.m_setup.histTo = 50;
        dialog.m_setup.firstChannel = 0;
        dialog.m_setup.lastChannel = lastChannel;
        dialog.m_setup.folder = saveFolder.empty() ? folder : saveFolder;
        auto driver = std::async(std::launch::async, [&] {
            HWND d = gui::WaitForCaption(kSetupCaption, kWaitMs);
            if (d == nullptr) return std::string("no set-up dialog; ");
            std::string problems = drive(d);
            if (::IsWindow(d)) {
                gui::ClickButton(d, IDCANCEL);
                gui::WaitForWindowGone(d, kWaitMs);
            }
            return problems;
        });
        *result = dialog.DoModal();
        return driver.get();
    }

    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    std::unique_ptr<CHistogram> model;
    std::string folder;
};

TEST_F(ContModeGuiTest, SetupShowsTypedAndSteppedValuesAndOpensTheChosenFiles) {
    CContMode dialog;
    INT_PTR result = 0;
    const std::string chosen = folder + "\\run.slc";
    const std::string problems = RunSetup(
        dialog,
        [&](HWND d) {
            std::string p;
            p += Expect(d, IDC_CM_HIST_FROM, "0", "from");
            p += Expect(d, IDC_CM_HIST_TO, "50", "to");
            p += Expect(d, IDC_CM_CHANNELS, "2048", "channels");
            p += Expect(d, IDC_CM_TIME_BANK, "  3.200", "time per bank");
            p += Expect(d, IDC_CM_TOTAL_TIME, " 32.000", "total");
            p += Expect(d, IDC_CM_FILENAME, ContModeFileLabel(folder + "\\default.slc"), "file");
            // Typed banks count at once; the edit keeps what was typed.
            TypeInto(d, IDC_CM_BANKS, "25");
            p += Expect(d, IDC_CM_TOTAL_TIME, " 80.000", "total after typing 25");
            p += Expect(d, IDC_CM_BANKS, "25", "typed banks");
            TypeInto(d, IDC_CM_TIME_BLOCK, "0.5");
            p += Expect(d, IDC_CM_TIME_BANK, " 16.000", "time per bank after typing 0.5");
            p += Expect(d, IDC_CM_TOTAL_TIME, "400.000", "total after typing 0.5");
            // The spins: one millisecond per block, one bank; no bank below 1.
            Click(d, IDC_CM_TIME_BLOCK_SPIN, Spot::Top);
            p += Expect(d, IDC_CM_TIME_BANK, " 16.032", "time per bank after spin up");
            Click(d, IDC_CM_BANKS_SPIN, Spot::Bottom);
            p += Expect(d, IDC_CM_BANKS, "24", "banks after spin down");
            TypeInto(d, IDC_CM_BANKS, "1");
            Click(d, IDC_CM_BANKS_SPIN, Spot::Bottom);
            p += Expect(d, IDC_CM_BANKS, "1", "banks at their least");
            p += Expect(d, IDC_CM_TOTAL_TIME, " 16.032", "total of one bank");
            // The external clock has no times; the time per block cannot be edited.
            Click(d, IDC_CM_EXTERNAL_CLOCK);
            p += Expect(d, IDC_CM_TIME_BANK, "n.a.", "time per bank, external clock");
            p += Expect(d, IDC_CM_TOTAL_TIME, "n.a.", "total, external clock");
            if (::IsWindowEnabled(::GetDlgItem(d, IDC_CM_TIME_BLOCK)))
                p += "time per block editable with the external clock; ";
            gui::SaveScreenshot(d, gui::ArtifactPath("cont_mode_external.png"));
            Click(d, IDC_CM_INTERNAL_CLOCK);
            p += Expect(d, IDC_CM_TIME_BANK, " 16.032", "time per bank, internal clock");
            // "Change": the save dialog, answered with "run.slc"; the dialog may add the
            // extension of its filter, which the set-up cuts off again.
            Click(d, IDC_CM_CHANGE);
            p += gui::AnswerFileDialog(d, chosen, kWaitMs);
            p += Expect(d, IDC_CM_FILENAME, ContModeFileLabel(chosen), "chosen file");
            gui::SaveScreenshot(d, gui::ArtifactPath("cont_mode_setup.png"));
            Click(d, IDOK);
            if (!gui::WaitForWindowGone(d, kWaitMs)) p += "OK did not close; ";
            return p;
        },
        &result);
    EXPECT_EQ(problems, "");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_setup.numBanks, 1);
    EXPECT_FLOAT_EQ(dialog.m_setup.timePerBlock, 0.501f);
    EXPECT_FALSE(dialog.m_setup.externalClock);
    EXPECT_EQ(dialog.m_setup.path, chosen);
    EXPECT_EQ(dialog.m_setup.title, "run.slc");
    // OK opened the data file and its log beside it (the last letter turned into l).
    EXPECT_NE(dialog.m_dataFile, nullptr);
    EXPECT_NE(dialog.m_logFile, nullptr);
    EXPECT_TRUE(FileExists(chosen));
    EXPECT_TRUE(FileExists(folder + "\\run.sll"));
}

TEST_F(ContModeGuiTest, OkRefusesAnEmptyTimeAxisAndAFileThatCannotBeWritten) {
    CContMode dialog;
    INT_PTR result = 0;
    const std::string problems = RunSetup(
        dialog,
        [&](HWND d) {
            std::string p;
            // No channel in the range.
            Click(d, IDOK);
            gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
            if (box.text != std::string(kContModeNoChannelsText)) p += "box '" + box.text + "'; ";
            gui::AnswerMessageBox(box, IDOK);
            if (!::IsWindow(d)) return p + "closed without channels; ";
            return p;
        },
        &result, -1);
    EXPECT_EQ(problems, "");
    EXPECT_EQ(result, IDCANCEL);

    // A folder that does not exist: the data file cannot be opened.
    CContMode second;
    const std::string refused = RunSetup(
        second,
        [&](HWND d) {
            std::string p;
            Click(d, IDOK);
            gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
            if (box.text != "Could not open 'default.slc' for writing.")
                p += "box '" + box.text + "'; ";
            gui::AnswerMessageBox(box, IDOK);
            if (!::IsWindow(d)) p += "closed without a file; ";
            return p;
        },
        &result, 2047, folder + "\\missing");
    EXPECT_EQ(refused, "");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(second.m_dataFile, nullptr);
}

class ContRunGuiTest : public ContModeGuiTest {
  protected:
    // The run dialog of 4 banks of 32 blocks of 250 ms; drive() runs on its own thread.
    std::string Run(bool externalClock, const std::function<std::string(HWND)>& drive) {
        model->m_cont.timePerBlock = 250;
        model->m_cont.numBanks = 4;
        CContRun dialog(*model);
        dialog.m_histFrom = 0;
        dialog.m_histTo = 50;
        dialog.m_channels = 2048;
        dialog.m_externalClock = externalClock;
        auto driver = std::async(std::launch::async, [&] {
            HWND d = gui::WaitForCaption(kRunCaption, kWaitMs);
            if (d == nullptr) return std::string("no run dialog; ");
            std::string problems = drive(d);
            if (::IsWindow(d)) {
                gui::ClickButton(d, IDCANCEL);
                if (!gui::WaitForWindowGone(d, kWaitMs)) problems += "stayed open; ";
            }
            return problems;
        });
        dialog.DoModal();
        return driver.get();
    }
};

TEST_F(ContRunGuiTest, StartFollowsTheCountersUntilTheBanksAreDone) {
    const std::string problems = Run(false, [&](HWND d) {
        std::string p;
        p += Expect(d, IDC_CR_TIME_BLOCK, "  0.250", "time per block");
        p += Expect(d, IDC_CR_BANKS, "4", "banks");
        p += Expect(d, IDC_CR_TIME_BANK, "  8.000", "time per bank");
        p += Expect(d, IDC_CR_TOTAL_TIME, " 32.000", "total");
        p += Expect(d, IDC_CR_TIME_TO_GO, "00:00:32", "time to go");
        p += Expect(d, IDC_CR_ELAPSED, "00:00:00", "elapsed");
        p += Expect(d, IDC_CR_BANKS_DONE, "0", "banks done");
        p += Expect(d, IDC_CR_LOST_BLOCKS, "0", "lost");
        p += Expect(d, IDC_CR_CHANNELS, "2048", "channels");
        p += Expect(d, IDC_CR_HIST_TO, "50", "to");
        model->m_cont.banksDone = 7;  // what an earlier run left: START clears it
        Click(d, IDC_CR_START);
        p += Expect(d, IDC_CR_STATUS, "collecting data", "status");
        p += Expect(d, IDCANCEL, "STOP", "cancel button");
        p += Expect(d, IDC_CR_BANKS_DONE, "0", "banks done after START");
        if (::IsWindowEnabled(::GetDlgItem(d, IDC_CR_START))) p += "START still enabled; ";
        // A worker's counters, as the model holds them.
        model->m_cont.lostBlocks = 255;
        model->m_cont.banksDone = 1;
        p += Expect(d, IDC_CR_BANKS_DONE, "1", "banks done");
        p += Expect(d, IDC_CR_LOST_BLOCKS, ">255", "lost blocks");
        p += Expect(d, IDC_CR_TIME_TO_GO, "00:00:24", "time to go after a bank");
        gui::SaveScreenshot(d, gui::ArtifactPath("cont_run_collecting.png"));
        model->m_cont.banksDone = 4;
        p += Expect(d, IDC_CR_STATUS, "done", "status at the end");
        if (model->m_cont.runState.load() != 2) p += "run state not 2; ";
        gui::SaveScreenshot(d, gui::ArtifactPath("cont_run_done.png"));
        Click(d, IDCANCEL);
        if (!gui::WaitForWindowGone(d, kWaitMs)) p += "STOP did not close; ";
        return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(model->m_cont.runState.load(), 2);
}

TEST_F(ContRunGuiTest, AnErrorStopsTheRunWithItsMessage) {
    const std::string problems = Run(false, [&](HWND d) {
        std::string p;
        Click(d, IDC_CR_START);
        p += Expect(d, IDC_CR_STATUS, "collecting data", "status");
        model->m_cont.errorCode = 1;
        gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
        if (box.text != "Error writing to data file!\nDrive full?") p += "box '" + box.text + "'; ";
        gui::AnswerMessageBox(box, IDOK);
        p += Expect(d, IDC_CR_STATUS, "Error writing to data file. Stopped", "status");
        return p;
    });
    EXPECT_EQ(problems, "");
}

TEST_F(ContRunGuiTest, ExternalClockShowsNoTimes) {
    const std::string problems = Run(true, [&](HWND d) {
        std::string p;
        p += Expect(d, IDC_CR_TIME_BLOCK, "external", "time per block");
        p += Expect(d, IDC_CR_TIME_BANK, "n.a.", "time per bank");
        p += Expect(d, IDC_CR_TOTAL_TIME, "n.a.", "total");
        p += Expect(d, IDC_CR_TIME_TO_GO, "n.a.", "time to go");
        gui::SaveScreenshot(d, gui::ArtifactPath("cont_run_external.png"));
        // Escape (the cancel key) requests the stop and closes.
        gui::PressKey(d, VK_ESCAPE);
        if (!gui::WaitForWindowGone(d, kWaitMs)) p += "Escape did not close; ";
        return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(model->m_cont.runState.load(), 2);
}

}  // namespace
