// The "Software Update Check" dialog driven through its real window under Wine against
// the loopback update server (run-update-test.sh starts it and names its port file in
// TS770_UPDATE_INFO): what each answer of the server shows, the download through the
// save dialog, the failures, and Cancel during a download.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <future>

#include "framework.h"
#include "gui_harness.h"
#include "resource.h"
#include "swurq.h"
#include "test_zip_bytes.h"
#include "update_test_client.h"

namespace {

// kWaitMs bounds the test's own waits on windows; kDialogTimeoutMs is handed to the dialog, and
// the time-out cases ("slow", "slowzip") need it to run out well within kWaitMs.
constexpr DWORD kWaitMs = 15000;
constexpr uint32_t kDialogTimeoutMs = 3000;
constexpr char kCaption[] = "Software Update Check";

// Polls every 10 ms for an exact match of the whole control text; false once timeoutMs has passed.
bool WaitForControlText(HWND dialog, int id, const std::string& text, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (gui::ControlText(dialog, id) != text) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(10);
    }
    return true;
}

// The dialog painted as it stands (its thread paints it now), then saved.
// True while the dialog or one of its shown controls still has a part to paint.
bool PaintPending(HWND dialog) {
    // GetUpdateRect with a null rectangle only reports whether an update region is left; hidden
    // children are skipped because they never get painted.
    if (::GetUpdateRect(dialog, nullptr, FALSE)) return true;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (::IsWindowVisible(c) && ::GetUpdateRect(c, nullptr, FALSE)) return true;
    }
    return false;
}

// Invalidates and repaints the dialog with all its children, waits for the paint, then saves; with
// a secure server the name gets an "https_" prefix, so the pictures of both server kinds can sit
// side by side.
void Shot(HWND dialog, const std::string& name) {
    ::RedrawWindow(dialog, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The dialog's own thread paints the controls when it next waits for messages: the
    // picture waits for that (a second at most), or it may show a control unpainted.
    const DWORD start = ::GetTickCount();
    while (PaintPending(dialog) && ::GetTickCount() - start < 1000) ::Sleep(10);
    gui::SaveScreenshot(dialog,
                        gui::ArtifactPath((updatetest::ServerIsSecure() ? "https_" : "") + name));
}

bool IsEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

// The save dialog the download opens (owned by the update dialog), or null.
HWND WaitForSaveDialog(HWND owner) {
    // The save dialog has the standard dialog class "#32770", as a message box does; the owner
    // test and the message-box exclusion pick out the save dialog alone.
    return gui::WaitForWindow(
        [owner](HWND w) {
            return ::GetWindow(w, GW_OWNER) == owner && gui::ClassName(w) == "#32770" &&
                   ::IsWindowVisible(w) && !gui::IsMessageBox(w);
        },
        kWaitMs);
}

// The file name field of the system's save dialog (an edit or a combo box).
int FileNameField(HWND save) {
    // The edit control is tried first, then the combo box; 0 means neither exists.
    for (int id : {0x480 /* edt1 */, 0x47c /* cmb13 */}) {
        if (::GetDlgItem(save, id) != nullptr) return id;
    }
    return 0;
}

// Answers the save dialog with path; the problems seen.
std::string AnswerSaveDialog(HWND owner, const std::string& path) {
    // A wrong proposed name is only recorded: the dialog is still answered with path, so the
    // download goes on and the later checks still run.
    HWND save = WaitForSaveDialog(owner);
    if (save == nullptr) return "no save dialog; ";
    std::string problems;
    const int field = FileNameField(save);
    if (field == 0) return "save dialog has no file name field; ";
    // The proposed name has to be the archive's own name.
    if (gui::ControlText(save, field) != "TS770-9.9.zip") {
        problems += "proposed name '" + gui::ControlText(save, field) + "'; ";
    }
    gui::SetControlText(save, field, path);
    gui::ClickButton(save, IDOK);
    if (!gui::WaitForWindowGone(save, kWaitMs)) problems += "save dialog stayed open; ";
    return problems;
}

// Each test talks to the running loopback server, saves into a temporary folder of its own
// process, and puts the server back on "good" afterwards so one test's scenario never carries into
// the next.
class SwurqGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(400);
        AfxInitControls();
    }
    void SetUp() override {
        // Without a "main" port there is no server to talk to, and every test of the suite stops
        // at the assertion below.
        ports = updatetest::ReadPorts();
        ASSERT_TRUE(ports.count("main")) << "TS770_UPDATE_INFO names no running server";
        secure = updatetest::ServerIsSecure();
        base = updatetest::Base(secure, ports["main"]);
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "ts770-swurq-" + std::to_string(::GetCurrentProcessId());
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // The tests require that neither this file nor the same name with ".part" appended stays
        // after a failed or cancelled download.
        destination = folder + "\\TS770-9.9.zip";
        // Wine reuses process ids: a run that was killed may have left its file here,
        // and the save dialog would then ask whether to replace it.
        ::DeleteFileA(destination.c_str());
        ::DeleteFileA((destination + ".part").c_str());
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Update test owner",
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                                   nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        ::DeleteFileA(destination.c_str());
        ::DeleteFileA((destination + ".part").c_str());
        ::RemoveDirectoryA(folder.c_str());
        // Resets the server only after the whole test; tests that loop over scenarios set each one
        // themselves.
        updatetest::Scenario(base, "good");
    }

    // Runs the dialog modally while drive works it from another thread; afterwards
    // Cancel must close it. Returns the problems the driver saw.
    std::string RunDialog(const std::function<std::string(HWND)>& drive,
                          const std::string& server = "") {
        // After drive, Cancel is clicked only if the window still exists; a driver may already
        // have closed it.
        auto driver = std::async(std::launch::async, [&drive] {
            HWND dialog = gui::WaitForCaption(kCaption, kWaitMs);
            if (dialog == nullptr) return std::string("dialog did not appear; ");
            std::string problems = drive(dialog);
            if (::IsWindow(dialog)) gui::ClickButton(dialog, IDCANCEL);
            if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "Cancel did not close it; ";
            return problems;
        });
        // An empty server means the suite's own server; a test can pass another base to reach a
        // port with no server.
        CSwurq dialog("TS770", "0000000", "1.0.0.0", &owner, server.empty() ? base : server,
                      kDialogTimeoutMs);
        // Every dialog here ends through Cancel, so DoModal must return IDCANCEL, and no download
        // may still run once it has returned.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(dialog.IsDownloadRunning());
        return driver.get();
    }

    std::map<std::string, int> ports;
    bool secure = false;
    std::string base;
    std::string folder;
    std::string destination;
    CWnd owner;
};

}  // namespace

TEST_F(SwurqGuiTest, GoodAnswerOffersTheArchiveAndDownloadsItByteForByte) {
    updatetest::Scenario(base, "good");
    const std::string problems = RunDialog([&](HWND d) {
        std::string p;
        if (gui::ControlText(d, IDC_SWURQ_MESSAGE) != "New software version 9.9.9.9 is avaliable!")
            p += "message '" + gui::ControlText(d, IDC_SWURQ_MESSAGE) + "'; ";
        if (gui::ControlText(d, IDC_SWURQ_STATUS) != "Ready to download...") p += "status; ";
        const std::string notes = gui::ControlText(d, IDC_SWURQ_NOTES);
        if (notes.find("Release notes of 9.9.9.9") == std::string::npos ||
            notes.find("Faster downloads.") == std::string::npos)
            p += "notes '" + notes + "'; ";
        if (!IsEnabled(d, IDC_SWURQ_NOTES)) p += "notes box disabled; ";
        if (!gui::ControlVisible(d, IDC_SWURQ_DOWNLOAD) || !IsEnabled(d, IDC_SWURQ_DOWNLOAD))
            p += "no Download button; ";
        // Before a download the progress bar and OK stay hidden, and only Download is offered.
        if (gui::ControlVisible(d, IDC_SWURQ_PROGRESS)) p += "progress bar shown early; ";
        if (gui::ControlVisible(d, IDOK)) p += "OK visible; ";
        Shot(d, "swurq_offer.png");

        gui::ClickButton(d, IDC_SWURQ_DOWNLOAD);
        p += AnswerSaveDialog(d, destination);
        // The completion box is answered with OK so the dialog's thread can go on and update the
        // status.
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
        if (box.window == nullptr) return p + "no completion box; ";
        if (box.text !=
            "Download completed. Note that this download did not install anything! \n"
            "You must unpack the zip archive and install the software as you see fit.\n"
            "Before doing so, please read the release notes!\n")
            p += "completion text '" + box.text + "'; ";
        gui::AnswerMessageBox(box, IDOK);
        if (!WaitForControlText(d, IDC_SWURQ_STATUS, "DOWNLOAD COMPLETED.", kWaitMs))
            p += "status after download '" + gui::ControlText(d, IDC_SWURQ_STATUS) + "'; ";
        // After a completed download the Cancel button's caption reads "Exit".
        if (gui::ControlText(d, IDCANCEL) != "Exit") p += "no Exit caption; ";
        if (!gui::ControlVisible(d, IDC_SWURQ_PROGRESS)) p += "no progress bar; ";
        if (::SendMessageA(::GetDlgItem(d, IDC_SWURQ_PROGRESS), PBM_GETPOS, 0, 0) != 100)
            p += "progress not at 100; ";
        Shot(d, "swurq_completed.png");
        return p;
    });
    EXPECT_EQ(problems, "");

    const std::string zip = updatetest::ReadFile(destination);
    // The archive is 200000 bytes; testzip::Fill from offset 0 regenerates the same bytes to
    // compare against.
    ASSERT_EQ(zip.size(), 200000u);
    std::string expected(zip.size(), '\0');
    testzip::Fill(0, &expected[0], expected.size());
    EXPECT_TRUE(zip == expected);
    EXPECT_FALSE(updatetest::Exists(destination + ".part"));

    const std::string log = updatetest::ServerText(base, "/log");
    EXPECT_NE(
        log.find("GET /swurq.php?pn=TS770&sn=0000000&over=1.0.0.0 UA=Tessarin-770-Software\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("GET /dl/TS770-9.9.zip UA=Tessarin-770-Software\n"), std::string::npos)
        << log;
}

// Each scenario is an answer that offers nothing to download; the time-out case "slow" and the
// broken answers show the same failure text.
TEST_F(SwurqGuiTest, AnswersThatOfferNothingShowTheirTextAndNoDownload) {
    struct Case {
        const char* scenario;
        const char* message;
    };
    const Case cases[] = {
        {"equal", "Newer software is not available."},
        {"malformed", "Sorry, cannot get internet updates."},
        {"oversized", "Sorry, cannot get internet updates."},
        {"notfound", "Sorry, cannot get internet updates."},
        {"slow", "Sorry, cannot get internet updates."},  // time-out
        {"exe", "New software is not available."},
        {"foreign", "New software is not available."},
    };
    // Each case gets a fresh dialog and its own scenario, so each dialog sees only that answer.
    for (const Case& c : cases) {
        updatetest::Scenario(base, c.scenario);
        const std::string problems = RunDialog([&](HWND d) {
            std::string p;
            if (gui::ControlText(d, IDC_SWURQ_MESSAGE) != c.message)
                p += "message '" + gui::ControlText(d, IDC_SWURQ_MESSAGE) + "'; ";
            if (gui::ControlText(d, IDC_SWURQ_STATUS) != "Click Cancel to exit.") p += "status; ";
            if (gui::ControlVisible(d, IDC_SWURQ_DOWNLOAD)) p += "Download shown; ";
            if (gui::ControlVisible(d, IDC_SWURQ_PROGRESS)) p += "progress shown; ";
            Shot(d, std::string("swurq_") + c.scenario + ".png");
            return p;
        });
        EXPECT_EQ(problems, "") << c.scenario;
    }
    // A server that is not there.
    EXPECT_EQ(RunDialog(
                  [](HWND d) {
                      // The dialog is pointed at port 1 instead of the suite's server; it must
                      // fail with the same text as a broken answer.
                      return gui::ControlText(d, IDC_SWURQ_MESSAGE) ==
                                     "Sorry, cannot get internet updates."
                                 ? std::string()
                                 : "message '" + gui::ControlText(d, IDC_SWURQ_MESSAGE) + "'; ";
                  },
                  updatetest::Base(secure, 1)),
              "");
    // Whatever the server counts under "foreign" must still be zero after all these cases.
    const std::string status = updatetest::ServerText(base, "/status");
    EXPECT_NE(status.find("foreign 0\n"), std::string::npos) << status;
}

// asksForFile tells whether the failure comes before the save dialog (false) or after the file was
// chosen (true).
TEST_F(SwurqGuiTest, DownloadsThatFailLeaveNoFileAndTheDialogClosable) {
    struct Case {
        const char* scenario;
        bool asksForFile;  // the length check passed, so the save dialog comes
        const char* status;
    };
    const Case cases[] = {
        {"bigzip", false, "Sorry, error opening URL."},      // 1,000,000,001 bytes
        {"missingzip", false, "Sorry, error opening URL."},  // 404
        {"redirect", false, "Sorry, error opening URL."},    // to another port
        {"slowzip", true, "Sorry, download failed."},        // stalls: time-out
    };
    // After each case neither the archive nor its ".part" file may exist, whether the save dialog
    // came or not.
    for (const Case& c : cases) {
        updatetest::Scenario(base, c.scenario);
        const std::string problems = RunDialog([&](HWND d) {
            std::string p;
            gui::ClickButton(d, IDC_SWURQ_DOWNLOAD);
            if (c.asksForFile) p += AnswerSaveDialog(d, destination);
            if (!WaitForControlText(d, IDC_SWURQ_STATUS, c.status, kWaitMs))
                p += "status '" + gui::ControlText(d, IDC_SWURQ_STATUS) + "'; ";
            Shot(d, std::string("swurq_") + c.scenario + ".png");
            return p;
        });
        EXPECT_EQ(problems, "") << c.scenario;
        EXPECT_FALSE(updatetest::Exists(destination)) << c.scenario;
        EXPECT_FALSE(updatetest::Exists(destination + ".part")) << c.scenario;
    }
    const std::string status = updatetest::ServerText(base, "/status");
    EXPECT_NE(status.find("foreign 0\n"), std::string::npos) << status;
}

// "tricklezip" sends the archive slowly, so Cancel arrives while the download runs.
TEST_F(SwurqGuiTest, CancelDuringADownloadAbortsItAndLeavesNoFile) {
    updatetest::Scenario(base, "tricklezip");
    const std::string problems = RunDialog([&](HWND d) {
        std::string p;
        gui::ClickButton(d, IDC_SWURQ_DOWNLOAD);
        p += AnswerSaveDialog(d, destination);
        HWND progress = ::GetDlgItem(d, IDC_SWURQ_PROGRESS);
        const DWORD start = ::GetTickCount();
        // Waits for a first nonzero progress value, which shows the download has begun, before
        // pressing Cancel.
        while (::SendMessageA(progress, PBM_GETPOS, 0, 0) == 0) {
            if (::GetTickCount() - start > kWaitMs) return p + "no progress; ";
            ::Sleep(10);
        }
        if (gui::ControlText(d, IDC_SWURQ_STATUS) != "Downloading...") p += "not downloading; ";
        gui::ClickButton(d, IDCANCEL);
        // The status must turn to "Download aborted."; a completion box instead means the
        // download ended before it saw the Cancel (answered, so the test cannot hang).
        const DWORD clicked = ::GetTickCount();
        // Loops until the status reads "Download aborted."; each pass waits up to 10 ms for a
        // completion box, and the whole loop gives up after kWaitMs.
        while (gui::ControlText(d, IDC_SWURQ_STATUS) != "Download aborted.") {
            const gui::MessageBoxSeen box = gui::WaitForMessageBox(10);
            if (box.window != nullptr) {
                gui::AnswerMessageBox(box, IDOK);
                return p + "the download completed despite Cancel; ";
            }
            if (::GetTickCount() - clicked > kWaitMs)
                return p + "status '" + gui::ControlText(d, IDC_SWURQ_STATUS) + "'; ";
        }
        // This first Cancel only aborts the download; RunDialog's own Cancel then closes the
        // dialog.
        if (!::IsWindow(d)) return p + "Cancel closed the dialog during the download; ";
        if (!IsEnabled(d, IDC_SWURQ_DOWNLOAD)) p += "Download not enabled again; ";
        if (updatetest::Exists(destination) || updatetest::Exists(destination + ".part"))
            p += "a file stayed; ";
        Shot(d, "swurq_aborted.png");
        return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_FALSE(updatetest::Exists(destination));
    EXPECT_FALSE(updatetest::Exists(destination + ".part"));
}

// The program is told to end (WM_QUIT on the dialog's thread) while a download runs:
// the download aborts, the dialog ends, and the quit is still there for the thread's
// own loop.
TEST_F(SwurqGuiTest, QuitDuringADownloadAbortsItAndEndsTheDialog) {
    // DoModal runs on this test's thread, and the driver posts WM_QUIT to it by its thread id once
    // the download shows progress.
    updatetest::Scenario(base, "tricklezip");
    constexpr int kExitCode = 77;
    const DWORD dialogThread = ::GetCurrentThreadId();
    auto driver = std::async(std::launch::async, [&] {
        HWND d = gui::WaitForCaption(kCaption, kWaitMs);
        if (d == nullptr) return std::string("dialog did not appear; ");
        gui::ClickButton(d, IDC_SWURQ_DOWNLOAD);
        std::string p = AnswerSaveDialog(d, destination);
        HWND progress = ::GetDlgItem(d, IDC_SWURQ_PROGRESS);
        const DWORD start = ::GetTickCount();
        while (::SendMessageA(progress, PBM_GETPOS, 0, 0) == 0) {
            if (::GetTickCount() - start > kWaitMs) return p + "no progress; ";
            ::Sleep(10);
        }
        ::PostThreadMessageA(dialogThread, WM_QUIT, kExitCode, 0);
        // When the dialog goes after the quit, no further checks are made on it.
        if (gui::WaitForWindowGone(d, kWaitMs)) return p;
        // Still there: the quit was lost. End it so that the test cannot hang.
        p += "the dialog outlived the quit; ";
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
        if (box.window != nullptr) gui::AnswerMessageBox(box, IDOK);
        // A first Cancel may only abort a download that is still running, so a second one is
        // needed to close the dialog.
        if (::IsWindow(d)) gui::ClickButton(d, IDCANCEL);
        if (::IsWindow(d)) gui::ClickButton(d, IDCANCEL);
        return p;
    });
    CSwurq dialog("TS770", "0000000", "1.0.0.0", &owner, base, kDialogTimeoutMs);
    dialog.DoModal();
    EXPECT_FALSE(dialog.IsDownloadRunning());
    EXPECT_EQ(driver.get(), "");
    // The quit the dialog's loop took must be back in this thread's queue, still carrying exit
    // code 77.
    MSG quit = {};
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "the quit did not reach the thread's loop";
    EXPECT_EQ(quit.wParam, static_cast<WPARAM>(kExitCode));
    EXPECT_FALSE(updatetest::Exists(destination));
    EXPECT_FALSE(updatetest::Exists(destination + ".part"));
}
