// The time-tagged mode dialog in a test host: a model over a scripted instrument,
// the real dialog under Wine. START records run_000 and run_001, STOP ends a running
// recording as "User stop", EXIT closes; the files carry their records.
#include <gtest/gtest.h>
#include <windows.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef WriteProfileString

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "box_answerer.h"
#include "fake_instrument.h"
#include "fake_tttr_device.h"
#include "gui_harness.h"
#include "headless_model.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "pers_pos_dialog.h"
#include "resource.h"
#include "settings_environment.h"
#include "stop_reason.h"
#include "test_folders.h"
#include "tttr_run_dlg.h"

namespace {

constexpr DWORD kWaitMs = 20000;

using gui::RemoveFolder;

// A new empty folder of this test (what an earlier, stopped run left is removed).
std::string NewFolder() {
    static int counter = 0;
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "ts770tttr" + std::to_string(GetCurrentProcessId()) +
                         "_" + std::to_string(counter++);
    RemoveFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

int64_t FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool WaitForEnabled(HWND dialog, int id, bool enabled, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if ((IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE) == enabled) return true;
        Sleep(10);
    }
    return false;
}

bool WaitForStatus(HWND dialog, const std::string& status, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (gui::ControlText(dialog, IDC_TTTR_STATUS) == status) return true;
        Sleep(20);
    }
    return false;
}

// STOP, the end of the run, EXIT; the problems seen.
std::string StopAndExit(HWND dialog) {
    std::string problems;
    gui::ClickButton(dialog, IDC_TTTR_STOP);
    // STOP waits for the threads and frees START; the next tick finishes the run.
    if (!WaitForEnabled(dialog, IDC_TTTR_START, true, kWaitMs)) problems += "no end; ";
    if (!WaitForStatus(dialog, "ready to start", kWaitMs)) problems += "no idle status; ";
    gui::ClickButton(dialog, IDCANCEL);
    if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
    return problems;
}

class TTTRRunGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(110);
        AfxInitControls();
    }
    void SetUp() override {
        model = NewActiveModel(
            WithInstrument(HeadlessServices(profile, environment), &instrument, &host, &device), 2);
        model->m_hw.numInputChannels = 2;
        model->m_hw.baseResolution = 5;
        model->m_profile.warningsMask = 0xFFFF;
        instrument.syncRate = 80000000;
        folder = NewFolder();
        CPersPosDialog::SetProfileStore(&profile);
    }
    void TearDown() override {
        CPersPosDialog::SetProfileStore(nullptr);
        RemoveFolder(folder);
    }

    // Shows the dialog with drive on a second thread; what drive found wrong.
    std::string RunDialog(double acquisitionTime, const std::function<std::string(HWND)>& drive) {
        auto driver = std::async(std::launch::async, [&drive] {
            HWND dialog = gui::WaitForCaption("Tessarin 770 TTTR Mode", kWaitMs);
            if (!dialog) return std::string("dialog did not appear");
            return drive(dialog);
        });
        CTTTRRun dialog(nullptr);
        dialog.m_pModel = model.get();
        dialog.m_acquisitionTime = acquisitionTime;
        dialog.m_folder = folder;
        dialog.DoModal();
        return driver.get();
    }

    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    FakeInstrument instrument;
    RecordingHost host;
    FakeTTTRDevice device;
    std::unique_ptr<CHistogram> model;
    std::string folder;
};

TEST_F(TTTRRunGuiTest, RecordsNumberedFilesStopsAndExits) {
    device.reads = {1000, 0, 2500};
    auto driver = std::async(std::launch::async, [this] {
        HWND dialog = gui::WaitForCaption("Tessarin 770 TTTR Mode", kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        std::string problems;
        if (!WaitForStatus(dialog, "ready to start", kWaitMs)) problems += "idle status; ";
        if (gui::ControlText(dialog, IDC_TTTR_FILENAME).find("default.btu") == std::string::npos)
            problems += "default file name; ";
        if (SendDlgItemMessageA(dialog, IDC_TTTR_BROWSE, BM_GETIMAGE, IMAGE_ICON, 0) == 0)
            problems += "no folder icon on Browse; ";
        SendMessageA(GetDlgItem(dialog, IDC_TTTR_APPENDNUMBERS), BM_SETCHECK, BST_CHECKED, 0);
        gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "1");
        // The title "default" is numbered: default_000, then default_001.
        for (int run = 0; run < 2; ++run) {
            gui::ClickButton(dialog, IDC_TTTR_START);
            // START is off while the run lives; the tick after its end frees it again.
            if (!WaitForEnabled(dialog, IDC_TTTR_START, false, kWaitMs)) problems += "no start; ";
            if (!WaitForEnabled(dialog, IDC_TTTR_START, true, kWaitMs)) problems += "no end; ";
            if (!WaitForStatus(dialog, "ready to start", kWaitMs)) problems += "no idle status; ";
            if (run == 0) gui::SaveScreenshot(dialog, gui::ArtifactPath("tttr_run_after_run.png"));
        }
        gui::ClickButton(dialog, IDCANCEL);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    CTTTRRun dialog(nullptr);
    dialog.m_pModel = model.get();
    dialog.m_acquisitionTime = 1;
    dialog.m_mode = 2;
    dialog.m_folder = folder;
    dialog.DoModal();
    EXPECT_EQ(driver.get(), "");
    // The second run's device gave no more records: both files hold a header, the
    // first one also the 3500 records.
    const int64_t first = FileBytes(folder + "\\default_000.btu");
    const int64_t second = FileBytes(folder + "\\default_001.btu");
    EXPECT_GT(first, 3500 * 4);
    EXPECT_GT(second, 0);
    EXPECT_EQ(first - second, 3500 * 4);
    EXPECT_EQ(profile.GetProfileInt("TTTRMode", "AppendNumbers", 0), 1);
    // EXIT keeps where the dialog was.
    EXPECT_GE(profile.GetProfileInt("TTTRMode", "WindowPosX", -1), 0);
    EXPECT_GE(profile.GetProfileInt("TTTRMode", "WindowPosY", -1), 0);
}

TEST_F(TTTRRunGuiTest, StopEndsARunningRecordingAsUserStop) {
    device.endlessRead = 100;
    // A read waits for its transfer, as the instrument's does (the measuring thread
    // never sleeps while the acquisition time runs).
    device.onRead = [](int) { Sleep(1); };
    const std::string problems = RunDialog(100, [](HWND dialog) {
        std::string p;
        gui::ClickButton(dialog, IDC_TTTR_START);
        if (!WaitForStatus(dialog, "collecting data", kWaitMs)) p += "not collecting; ";
        Sleep(600);  // a tick shows the records
        gui::SaveScreenshot(dialog, gui::ArtifactPath("tttr_run_collecting.png"));
        return p + StopAndExit(dialog);
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(model->m_tttr.stopReason.load(), kStopUser);
    EXPECT_EQ(model->m_tttr.engineError.load(), 0);
    const int64_t bytes = FileBytes(folder + "\\default.btu");
    EXPECT_GT(bytes, 0);
}

// Names in the folder that the open dialog's "*.btu" lists.
std::vector<std::string> TimeTaggedFiles(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*.btu").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// A recording runs under a name that the open dialog lists as a time-tagged file; one
// that a killed program left there is named to the user when the dialog opens.
TEST_F(TTTRRunGuiTest, RecordingsUnderWayAndLeftOverAreTimeTaggedFilesTheUserLearnsOf) {
    const std::string left = folder + "\\old.incomplete-77.btu";
    std::FILE* f = std::fopen(left.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("header and records", f);
    std::fclose(f);
    device.endlessRead = 100;
    device.onRead = [](int) { Sleep(1); };
    std::vector<std::string> underWay;
    const std::string problems = RunDialog(100, [this, &left, &underWay](HWND dialog) {
        std::string p;
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
        if (box.text != "A recording that did not end normally was found:\n" + left +
                            "\n\nThe program may have been ended during the measurement.\nIts "
                            "records can be loaded with File Open.")
            p += "box '" + box.text + "'; ";
        gui::AnswerMessageBox(box, IDOK);
        gui::ClickButton(dialog, IDC_TTTR_START);
        if (!WaitForStatus(dialog, "collecting data", kWaitMs)) p += "not collecting; ";
        underWay = TimeTaggedFiles(folder);
        return p + StopAndExit(dialog);
    });
    EXPECT_EQ(problems, "");
    ASSERT_EQ(underWay.size(), 2u);
    const std::string& running = underWay[0] == "old.incomplete-77.btu" ? underWay[1] : underWay[0];
    EXPECT_EQ(running.rfind("default.incomplete-", 0), 0u) << running;
    std::vector<std::string> after = TimeTaggedFiles(folder);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"default.btu", "old.incomplete-77.btu"}));
}

}  // namespace

// A folder that ends in a backslash (a drive's root, or as a profile may hold it): the
// file name shows with one backslash before the title.
TEST_F(TTTRRunGuiTest, FolderEndingInABackslashShowsOneBackslash) {
    auto driver = std::async(std::launch::async, [] {
        HWND dialog = gui::WaitForCaption("Tessarin 770 TTTR Mode", kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        std::string problems;
        if (!WaitForStatus(dialog, "ready to start", kWaitMs)) problems += "idle status; ";
        const std::string label = gui::ControlText(dialog, IDC_TTTR_FILENAME);
        if (label.find("\\\\") != std::string::npos || label.size() < 13 ||
            label.compare(label.size() - 12, 12, "\\default.btu") != 0 ||
            label[label.size() - 13] == '\\')
            problems += "file name '" + label + "'; ";
        gui::SaveScreenshot(dialog, gui::ArtifactPath("tttr_run_folder_backslash.png"));
        gui::ClickButton(dialog, IDCANCEL);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    CTTTRRun dialog(nullptr);
    dialog.m_pModel = model.get();
    dialog.m_acquisitionTime = 1;
    dialog.m_mode = 2;
    dialog.m_folder = folder + "\\";
    dialog.DoModal();
    EXPECT_EQ(driver.get(), "");
}

// Browse to a folder whose name the code page cannot hold: the dialog says so and
// keeps recording where it did, never under the look-alike folder of the name.
TEST_F(TTTRRunGuiTest, BrowsedFolderTheCodePageCannotHoldIsRefused) {
    const std::wstring unheld = std::wstring(folder.begin(), folder.end()) + L"\\\u03a9";
    ASSERT_TRUE(CreateDirectoryW(unheld.c_str(), nullptr));
    const std::string lookAlike = folder + "\\O";
    ASSERT_TRUE(CreateDirectoryA(lookAlike.c_str(), nullptr));
    BoxAnswerer boxes;
    const std::string seen = RunDialog(1, [&](HWND dialog) {
        std::string problems;
        if (!WaitForStatus(dialog, "ready to start", kWaitMs)) problems += "idle status; ";
        const std::string before = gui::ControlText(dialog, IDC_TTTR_FILENAME);
        gui::ClickButton(dialog, IDC_TTTR_BROWSE);
        problems += gui::AnswerFileDialog(dialog, unheld + L"\\run.btu", kWaitMs);
        const DWORD start = GetTickCount();
        while (boxes.Count() == 0 && GetTickCount() - start < kWaitMs) Sleep(10);
        const std::string label = gui::ControlText(dialog, IDC_TTTR_FILENAME);
        if (label != before) problems += "file name '" + label + "'; ";
        gui::ClickButton(dialog, IDCANCEL);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    EXPECT_EQ(seen, "");
    EXPECT_EQ(boxes.Take(),
              std::vector<std::string>{
                  "The chosen folder or file name has characters that the code page of this "
                  "system (" + std::to_string(GetACP()) + ") cannot hold.\nThe program cannot "
                  "use this name. Please choose a folder and file name without these characters."});
    EXPECT_TRUE(RemoveDirectoryW(unheld.c_str()));
    EXPECT_TRUE(RemoveDirectoryA(lookAlike.c_str())) << "something was put in the look-alike";
}
