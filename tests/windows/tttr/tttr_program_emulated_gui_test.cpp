// The real program on an emulated instrument (ts770-emulate, the Wine host module and
// the real libusb): the TTTR mode command of the main window opens the dialog, which
// records a T3 file that the program's reader loads to the generated decay, two T2
// files (one to the end of its time, one ended by STOP), and a T2 file whose
// instrument is unplugged mid-run: one box that tells the loss, the engine error's
// stop reason in the file, no hang. Every file carries a valid checksum, the
// header's record count and the records of the whole run (the photon and marker
// counts fit the emulator's rates over the counting time the records cover).
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef WriteProfileString

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui_harness.h"
#include "headless_model.h"
#include "histogram.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "program_main_window.h"
#include "program_under_test.h"
#include "recorder_fixture.h"
#include "resource.h"
#include "settings_environment.h"
#include "stop_reason.h"
#include "test_folders.h"

namespace {

// The launcher's signals (TS770_EMULATE_ARGS in the test's CMakeLists.txt).
constexpr double kSyncHz = 10e6;
constexpr double kInputHz[2] = {200e3, 100e3};
constexpr double kMarkerHz = 5000;  // pulses per second on each marker input
constexpr DWORD kWaitMs = 30000;
constexpr const char* kReadyText = "                                   READY";
constexpr const char* kTTTRModeText = "                          TTTR MODE   ";

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// Writes one command line into the launcher's control pipe.
bool SendLauncherCommand(const std::string& command) {
    const char* pipe = std::getenv("TS770_CONTROL_PIPE");
    if (pipe == nullptr) return false;
    HANDLE h = ::CreateFileA(WindowsPath(pipe).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::string line = command + "\n";
    DWORD written = 0;
    const bool ok =
        ::WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    ::CloseHandle(h);
    return ok;
}

StreamSummary Summarise(const std::vector<uint32_t>& records, int mode, double resolutionS) {
    return SummariseRecords(records, mode, resolutionS, kSyncHz);
}

// A finished file: complete, and none of the run's records missing.
void CheckRecording(const std::string& path, int mode, int stopReason, double seconds,
                    bool instrumentLost = false) {
    SCOPED_TRACE(path);
    const RecordedFile f = ReadRecordedFile(path);
    ASSERT_GT(f.headerLength, 0);
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.stopReason, stopReason);
    EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(f.records.size()));
    ASSERT_GT(f.records.size(), 1000u);
    // T2 keeps the base resolution as its global resolution; T3 gets the sync period.
    const double resolution = f.globalResolution;
    if (mode == 3) {
        EXPECT_NEAR(resolution, 1 / kSyncHz, 1e-10);
    } else {
        EXPECT_GT(resolution, 0);
        EXPECT_LT(resolution, 1e-10);
    }
    const StreamSummary s = Summarise(f.records, mode, resolution);
    // The profile's markers (all four on rising edges) were recorded as they came.
    const double markers = kMarkerHz * s.spanSeconds;
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(static_cast<double>(s.markers[k]), markers, 6 * std::sqrt(markers) + 10)
            << "marker " << k + 1;
    }
    // The records cover the time the instrument counted: a lost block would leave a gap.
    if (seconds > 0) {
        EXPECT_NEAR(s.spanSeconds, seconds, 0.05);
    }
    // An unplugged instrument cannot tell how long it counted.
    if (!instrumentLost) {
        EXPECT_NEAR(s.spanSeconds, f.stopAfter / 1000.0, 0.6);
    }
    const double expected = (kInputHz[0] + kInputHz[1]) * s.spanSeconds;
    EXPECT_NEAR(static_cast<double>(s.photons), expected, 6 * std::sqrt(expected) + 10);
}

// A time-tagged file loaded through the program's reader, as the document loads a
// ".btu": the reader's result and the messages it showed.
struct ReaderLoad {
    explicit ReaderLoad(const std::string& path) {
        ModelServices services = HeadlessServices(profile, environment);
        services.showMessage = [this](const char* text) { messages.push_back(text); };
        model = NewHeadlessModel(services);
        model->m_docState.fileKind = 1;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            read = ReadFile(*model, file);
            std::fclose(file);
        }
    }
    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    std::vector<std::string> messages;
    std::unique_ptr<CHistogram> model;
    bool read = false;
};

// The T3 file through the program's reader: one curve per input holding every photon,
// a decay that falls from its peak.
void CheckT3Loads(const std::string& path) {
    SCOPED_TRACE(path);
    const ReaderLoad load(path);
    ASSERT_TRUE(load.read) << (load.messages.empty() ? "" : load.messages[0]);
    EXPECT_TRUE(load.messages.empty());
    const CHistogram& model = *load.model;
    const RecordedFile f = ReadRecordedFile(path);
    const StreamSummary s = Summarise(f.records, 3, f.globalResolution);
    ASSERT_EQ(model.m_blockValid[0] + model.m_blockValid[1], 2);
    EXPECT_EQ(
        static_cast<uint64_t>(model.m_curves[0].integralCount + model.m_curves[1].integralCount),
        s.photons);
    for (int block = 0; block < 2; ++block) {
        const uint32_t* counts = model.CountBuffer(block);
        ASSERT_NE(counts, nullptr);
        int peak = 0;
        for (int i = 1; i < 65536; ++i) {
            if (counts[i] > counts[peak]) peak = i;
        }
        // Ten decay times (at most 30 ns) after the peak the curve is near zero.
        const int later = peak + static_cast<int>(30000 / model.m_curves[block].resolution);
        ASSERT_LT(later, 65536);
        EXPECT_GT(counts[peak], 50u) << "block " << block;
        EXPECT_LT(counts[later] * 20, counts[peak]) << "block " << block;
    }
}

using gui::RemoveFolder;

class TTTRProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::StartWatchdog(400);
        char base[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, base);
        folder = std::string(base) + "ts770tttre2e" + std::to_string(::GetCurrentProcessId());
        RemoveFolder(folder);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // The dialog records into the last TTTR folder of the profile.
        ::RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Brondvale\\Tessarin 770\\FileLoadSave",
                          "LastPathTTTRMode", REG_SZ, folder.c_str(),
                          static_cast<DWORD>(folder.size() + 1));
    }
    void TearDown() override {
        if (pi.hProcess != nullptr) {
            if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(pi.hProcess, 1);
            }
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        }
        RemoveFolder(folder);
    }

    // The boxes the program shows: their texts, each answered with the button given.
    std::vector<std::string> AnswerBoxes(DWORD firstWaitMs, int most, int button = IDOK) {
        std::vector<std::string> texts;
        DWORD wait = firstWaitMs;
        while (static_cast<int>(texts.size()) < most) {
            gui::MessageBoxSeen box = gui::WaitForMessageBox(wait, pi.dwProcessId);
            if (!box.window) break;
            texts.push_back(box.text);
            if (texts.size() == 1) {
                gui::SaveScreenshot(box.window, gui::ArtifactPath("tttr_program_unplug_box.png"));
            }
            gui::AnswerMessageBox(box, button);
            wait = 3000;
        }
        return texts;
    }

    HWND OpenDialog(const gui::ProgramMainWindow& window, DWORD timeoutMs = kWaitMs) {
        ::PostMessageA(window.frame, WM_COMMAND, MAKEWPARAM(ID_TTTR_MODE, 0), 0);
        const DWORD pid = pi.dwProcessId;
        return gui::WaitForWindow(
            [pid](HWND h) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(h, &owner);
                return owner == pid && ::IsWindowVisible(h) &&
                       gui::WindowText(h) == "Tessarin 770 TTTR Mode";
            },
            timeoutMs);
    }

    // START; stop() runs once the run's first records show (the read-out holds the
    // last run's count until the run's first tick).
    template <class Stop>
    void Record(HWND dialog, Stop stop) {
        const std::string before = gui::ControlText(dialog, IDC_TTTR_RECORDS);
        gui::ClickButton(dialog, IDC_TTTR_START);
        ASSERT_TRUE(gui::WaitUntil(
            [&] { return !::IsWindowEnabled(::GetDlgItem(dialog, IDC_TTTR_START)); }, kWaitMs));
        ASSERT_TRUE(gui::WaitUntil(
            [&] {
                const std::string n = gui::ControlText(dialog, IDC_TTTR_RECORDS);
                return !n.empty() && n != "0" && n != before;
            },
            kWaitMs));
        stop();
    }
    void WaitRunEnd(HWND dialog) {
        const DWORD start = ::GetTickCount();
        ASSERT_TRUE(gui::WaitUntil(
            [&] { return ::IsWindowEnabled(::GetDlgItem(dialog, IDC_TTTR_START)) != FALSE; },
            kWaitMs));
        std::printf("run ended %lu ms after the records showed; elapsed read-out %s\n",
                    ::GetTickCount() - start, gui::ControlText(dialog, IDC_TTTR_ELAPSED).c_str());
    }
    void SetMode(HWND dialog, int mode) {
        const int on = mode == 3 ? IDC_TTTR_T3 : IDC_TTTR_T2;
        const int off = mode == 3 ? IDC_TTTR_T2 : IDC_TTTR_T3;
        ::SendDlgItemMessageA(dialog, off, BM_SETCHECK, BST_UNCHECKED, 0);
        ::SendDlgItemMessageA(dialog, on, BM_SETCHECK, BST_CHECKED, 0);
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(on, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, on)));
    }
    std::string File(const char* name) const { return folder + "\\" + name; }

    // Starts the program and waits until it is ready for the TTTR mode command.
    void StartToReady(gui::ProgramMainWindow* window) {
        ASSERT_NO_FATAL_FAILURE(gui::StartProgramUnderTest(&pi));
        *window = gui::WaitForProgramMainWindow(pi.dwProcessId, 90000);
        ASSERT_NE(window->frame, nullptr);
        ASSERT_TRUE(gui::WaitUntil(
            [&] { return gui::StatusPaneText(window->statusBar, 1) == kReadyText; }, kWaitMs))
            << "[" << gui::StatusPaneText(window->statusBar, 1) << "]";
        ASSERT_TRUE(gui::WaitUntil(
            [&] {
                return ::SendMessageA(window->toolBar, TB_ISBUTTONENABLED, ID_TTTR_MODE, 0) != 0;
            },
            kWaitMs));
    }

    PROCESS_INFORMATION pi{};
    std::string folder;
};

TEST_F(TTTRProgramTest, RecordsT3AndT2StopsAndSurvivesAnUnplug) {
    gui::ProgramMainWindow window;
    ASSERT_NO_FATAL_FAILURE(StartToReady(&window));

    // While a histogram measurement runs the command is refused.
    ::PostMessageA(window.frame, WM_COMMAND, MAKEWPARAM(ID_START_MEAS, 0), 0);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return ::SendMessageA(window.toolBar, TB_ISBUTTONENABLED, ID_STOP_MEAS, 0) != 0; },
        kWaitMs));
    EXPECT_EQ(::SendMessageA(window.toolBar, TB_ISBUTTONENABLED, ID_TTTR_MODE, 0), 0);
    EXPECT_EQ(OpenDialog(window, 1500), nullptr);
    ::PostMessageA(window.frame, WM_COMMAND, MAKEWPARAM(ID_STOP_MEAS, 0), 0);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return ::SendMessageA(window.toolBar, TB_ISBUTTONENABLED, ID_TTTR_MODE, 0) != 0; },
        kWaitMs));

    HWND dialog = OpenDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gui::StatusPaneText(window.statusBar, 1), kTTTRModeText);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return gui::ControlText(dialog, IDC_TTTR_STATUS) == "ready to start"; }, kWaitMs));
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "2");
    ::SendDlgItemMessageA(dialog, IDC_TTTR_WARNOVERWRITE, BM_SETCHECK, BST_CHECKED, 0);
    ::SendDlgItemMessageA(dialog, IDC_TTTR_APPENDNUMBERS, BM_SETCHECK, BST_UNCHECKED, 0);

    // T3 to the end of its time: default.btu.
    SetMode(dialog, 3);
    ASSERT_TRUE(gui::WaitUntil(
        [&] {
            return gui::ControlText(dialog, IDC_TTTR_FILENAME).find("default.btu") !=
                   std::string::npos;
        },
        kWaitMs));
    ASSERT_NO_FATAL_FAILURE(Record(dialog, [] {}));
    ASSERT_NO_FATAL_FAILURE(WaitRunEnd(dialog));
    gui::SaveScreenshot(dialog, gui::ArtifactPath("tttr_program_after_t3.png"));
    CheckRecording(File("default.btu"), 3, kStopTimeOver, 2);
    CheckT3Loads(File("default.btu"));

    // T2, numbered: default_000 to the end, default_001 ended by STOP.
    SetMode(dialog, 2);
    ::Sleep(0);
    ::SendDlgItemMessageA(dialog, IDC_TTTR_APPENDNUMBERS, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return gui::ControlText(dialog, IDC_TTTR_STATUS) == "ready to start"; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(Record(dialog, [] {}));
    ASSERT_NO_FATAL_FAILURE(WaitRunEnd(dialog));
    CheckRecording(File("default_000.btu"), 2, kStopTimeOver, 2);
    ASSERT_NO_FATAL_FAILURE(Record(dialog, [&] { gui::ClickButton(dialog, IDC_TTTR_STOP); }));
    ASSERT_NO_FATAL_FAILURE(WaitRunEnd(dialog));
    gui::SaveScreenshot(dialog, gui::ArtifactPath("tttr_program_after_stop.png"));
    CheckRecording(File("default_001.btu"), 2, kStopUser, 0);

    // T2 with the plug pulled mid-run: default_002 ends with the transfer error (or the
    // failed flags, where the loop was when the cable went) in the dialog's status and
    // the file; the user sees one message, the loss of the instrument in words, then
    // the dialog closes and the main window shows no instrument, with no further box.
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "30");
    ASSERT_NO_FATAL_FAILURE(Record(dialog, [&] { ASSERT_TRUE(SendLauncherCommand("unplug 0")); }));
    std::string stopped;
    const DWORD pid = pi.dwProcessId;
    gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, pid);
    ASSERT_NE(box.window, nullptr) << "no message about the lost instrument";
    stopped = gui::ControlText(dialog, IDC_TTTR_STATUS);
    gui::SaveScreenshot(box.window, gui::ArtifactPath("tttr_program_unplug_box.png"));
    EXPECT_EQ(box.text.rfind("The Tessarin USB device was disconnected or turned off.", 0), 0u)
        << box.text;
    gui::AnswerMessageBox(box, IDOK);
    const std::vector<std::string> more = AnswerBoxes(3000, 8);
    for (const std::string& text : more) ADD_FAILURE() << "a further box: " << text;
    EXPECT_TRUE(gui::WaitForWindowGone(dialog, kWaitMs));
    const std::string transferError = "USB data transfer error. Stopped.";
    const std::string flagsError = "Error getting flags in TTTR mode. Stopped.";
    EXPECT_TRUE(stopped == transferError || stopped == flagsError) << stopped;
    CheckRecording(File("default_002.btu"), 2,
                   stopped == flagsError ? kStopApiError : kStopXferFail, 0, true);
    EXPECT_TRUE(gui::WaitUntil(
        [&] { return gui::WindowText(window.modeLabel) == "File Viewing Mode"; }, kWaitMs))
        << gui::WindowText(window.modeLabel);

    // The main window answers and closes.
    DWORD_PTR ignored = 0;
    EXPECT_NE(::SendMessageTimeoutA(window.frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored),
              0);
    gui::SaveScreenshot(window.frame, gui::ArtifactPath("tttr_program_after_unplug.png"));
    SendLauncherCommand("replug 0");
    ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
    // The histogram measurement left unsaved data: not saved.
    AnswerBoxes(5000, 1, IDNO);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// The program killed mid-recording: what it left is a time-tagged file beside the
// target, its next start names it when the TTTR dialog opens, and the reader loads
// the records it holds.
TEST_F(TTTRProgramTest, AKilledRecordingIsNamedAtTheNextStartAndLoads) {
    gui::ProgramMainWindow window;
    ASSERT_NO_FATAL_FAILURE(StartToReady(&window));
    HWND dialog = OpenDialog(window);
    ASSERT_NE(dialog, nullptr);
    SetMode(dialog, 3);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return gui::ControlText(dialog, IDC_TTTR_STATUS) == "ready to start"; }, kWaitMs));
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "100");
    ::SendDlgItemMessageA(dialog, IDC_TTTR_APPENDNUMBERS, BM_SETCHECK, BST_UNCHECKED, 0);
    ASSERT_NO_FATAL_FAILURE(Record(dialog, [] {}));
    ::TerminateProcess(pi.hProcess, 9);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, kWaitMs), WAIT_OBJECT_0);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    pi = PROCESS_INFORMATION{};

    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(File("*.btu").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "the killed run left no time-tagged file";
    const std::string left = File(found.cFileName);
    EXPECT_FALSE(::FindNextFileA(find, &found)) << "one file only";
    ::FindClose(find);
    EXPECT_EQ(std::string(left, folder.size() + 1).rfind("default.incomplete-", 0), 0u) << left;

    ASSERT_NO_FATAL_FAILURE(StartToReady(&window));
    dialog = OpenDialog(window);
    ASSERT_NE(dialog, nullptr);
    const std::vector<std::string> boxes = AnswerBoxes(kWaitMs, 1);
    ASSERT_EQ(boxes.size(), 1u);
    // The program names the folder as the system gives it (the case may differ).
    EXPECT_EQ(_stricmp(boxes[0].c_str(),
                       ("A recording that did not end normally was found:\n" + left +
                        "\n\nThe program may have been ended during the measurement.\nIts "
                        "records can be loaded with File Open.")
                           .c_str()),
              0)
        << boxes[0];
    gui::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(gui::WaitForWindowGone(dialog, kWaitMs));
    ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
    AnswerBoxes(5000, 1, IDNO);
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);

    // The reader takes it as an incomplete recording of the records it holds.
    const ReaderLoad load(left);
    EXPECT_TRUE(load.read);
    const std::vector<std::string>& messages = load.messages;
    const CHistogram& model = *load.model;
    const RecordedFile f = ReadRecordedFile(left);
    ASSERT_GT(f.records.size(), 1000u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The file holds " + std::to_string(f.records.size()) + " records"),
              std::string::npos)
        << messages[0];
    const StreamSummary s = Summarise(f.records, 3, f.globalResolution);
    EXPECT_EQ(
        static_cast<uint64_t>(model.m_curves[0].integralCount + model.m_curves[1].integralCount),
        s.photons);
}

// The first recording after the program's start, begun as soon as the dialog is ready:
// the time the file stores and the records it holds agree with the clock the user
// watched, which starts when the instrument does (the ring is ready by then).
TEST_F(TTTRProgramTest, TheFirstRecordingCountsFromTheClockTheUserSees) {
    gui::ProgramMainWindow window;
    ASSERT_NO_FATAL_FAILURE(StartToReady(&window));
    HWND dialog = OpenDialog(window);
    ASSERT_NE(dialog, nullptr);
    SetMode(dialog, 2);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return gui::ControlText(dialog, IDC_TTTR_STATUS) == "ready to start"; }, kWaitMs));
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "100");
    ::SendDlgItemMessageA(dialog, IDC_TTTR_APPENDNUMBERS, BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendDlgItemMessageA(dialog, IDC_TTTR_WARNOVERWRITE, BM_SETCHECK, BST_UNCHECKED, 0);
    gui::ClickButton(dialog, IDC_TTTR_START);
    // STOP once the user's clock reads 4 s: more than 3 s have passed since START.
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return gui::ControlText(dialog, IDC_TTTR_ELAPSED).rfind("0:00:04", 0) == 0; },
        kWaitMs))
        << gui::ControlText(dialog, IDC_TTTR_ELAPSED);
    gui::ClickButton(dialog, IDC_TTTR_STOP);
    ASSERT_NO_FATAL_FAILURE(WaitRunEnd(dialog));
    const RecordedFile f = ReadRecordedFile(File("default.btu"));
    std::printf("user's clock 0:00:04 at STOP; stored %lld ms\n",
                static_cast<long long>(f.stopAfter));
    EXPECT_GE(f.stopAfter, 3000);
    EXPECT_LE(f.stopAfter, 6000);
    CheckRecording(File("default.btu"), 2, kStopUser, 0);
    gui::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(gui::WaitForWindowGone(dialog, kWaitMs));
    ::PostMessageA(window.frame, WM_CLOSE, 0, 0);
    AnswerBoxes(5000, 1, IDNO);
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
}

}  // namespace
