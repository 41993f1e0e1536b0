// The About box in a test host: every text byte for byte, the service buttons by what
// is plugged in and whether a measurement runs, the maker's address; the Help menu's
// commands on the application; the message box with a Help button; help without a
// help file.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "app_info.h"
#include "cmd_target.h"
#include "fake_device_source.h"
#include "framework.h"
#include "gui_harness.h"
#include "help_mapping.h"
#include "help_target.h"
#include "message_box_help.h"
#include "resource.h"
#include "system_text.h"

namespace {

// Generous: on a loaded machine Wine may take long to show a first window.
constexpr DWORD kWaitMs = 30000;

// One call to the application's WinHelp, kept so a test can check the context and command passed
// on.
struct HelpRequest {
    DWORD_PTR data;
    UINT command;
};

// The suite's application: it registers the About and Help commands of its CAppInfo on itself and
// records help calls instead of opening help.
class TestApp : public CWinApp, public CHelpTarget {
  public:
    TestApp() : CWinApp("Tessarin 770") {
        RegisterAppInfoCommands(
            info, [this](UINT id, std::function<void()> run) { AddCommand(id, std::move(run)); },
            [this](UINT id, std::function<void(CCmdUI&)> u) { AddUpdate(id, std::move(u)); });
    }
    // Called on the thread that owns the message box. The driver thread polls helpCalls, so that
    // field is atomic, while requests is read only after the driver has finished.
    void WinHelp(DWORD_PTR data, UINT command) override {
        requests.push_back({data, command});
        ++helpCalls;
    }

    CAppInfo info;
    std::vector<HelpRequest> requests;
    std::atomic<int> helpCalls{0};  // read by the driver thread
};

// The one application of the suite, made in SetUpTestSuite; driver threads reach it through this
// pointer.
TestApp* g_app = nullptr;

// Fixed system facts, so the support text ends the same on every run, including its Wine line.
SystemInfo WineLikeSystem() {
    SystemInfo system;
    system.major = 6;
    system.minor = 2;
    system.build = 9200;
    system.platformId = 2;
    system.kernel32Version = "10.0.19043.1";
    system.runningInWine = true;
    return system;
}

class AboutGuiTest : public ::testing::Test {
  protected:
    // Controls are initialised and the application is made once for all tests, before any dialog
    // is shown.
    static void SetUpTestSuite() {
        gui::StartWatchdog(200);
        AfxInitControls();
        g_app = new TestApp;
    }
    static void TearDownTestSuite() {
        delete g_app;
        g_app = nullptr;
    }
    // Each test starts with no service callbacks and no recorded help, so the service buttons'
    // state depends only on what that test plugs in.
    void SetUp() override {
        g_app->requests.clear();
        g_app->helpCalls = 0;
        g_app->info.runUpdateCheck = nullptr;
        g_app->info.runSupportRequest = nullptr;
        g_app->info.measurementRunning = nullptr;
    }
    // The box's texts are built from these fixed inputs, the fake device's answers and
    // WineLikeSystem before OnAppAbout shows them.
    void Build(FakeDeviceSource& device) {
        g_app->info.BuildTexts("C:\\nowhere\\Tessarin770.exe", "Tessarin 770",
                               "Copyright (C) Brondvale. All rights reserved.", "1.0.0.0", "",
                               device, WineLikeSystem());
    }
};

// What the driver thread saw of the About box.
struct Seen {
    // Empty when the box appeared and closed as expected; otherwise it says what went wrong, and
    // the test thread checks it.
    std::string problems;
    std::string productLine, legalNotice, versionBlock, deviceText;
    bool support = false, updates = false, website = false;
};

// Reads the box, saves its picture, clicks `click` (0: none) and then OK.
std::future<Seen> DriveAboutBox(const std::string& screenshot, int click) {
    // The driver runs on its own thread because OnAppAbout shows the box modally and returns only
    // after OK closes it.
    return std::async(std::launch::async, [screenshot, click] {
        Seen seen;
        HWND box = gui::WaitForCaption("About Tessarin 770", kWaitMs);
        if (!box) {
            seen.problems = "About box did not appear";
            return seen;
        }
        seen.productLine = gui::ControlText(box, IDC_ABOUT_PRODUCT_LINE);
        seen.legalNotice = gui::ControlText(box, IDC_ABOUT_LEGAL_NOTICE);
        seen.versionBlock = gui::ControlText(box, IDC_ABOUT_VERSION_BLOCK);
        seen.deviceText = gui::ControlText(box, IDC_ABOUT_DEVICE_TEXT);
        seen.support = ::IsWindowEnabled(::GetDlgItem(box, IDC_ABOUT_REQUEST_SUPPORT));
        seen.updates = ::IsWindowEnabled(::GetDlgItem(box, IDC_ABOUT_CHECK_UPDATES));
        seen.website = ::IsWindowEnabled(::GetDlgItem(box, IDC_ABOUT_VISIT_WEBSITE));
        if (!screenshot.empty()) {
            // Painted completely (the dialog's thread answers the paint) before the picture.
            ::RedrawWindow(
                box, nullptr, nullptr,
                RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
            gui::SaveScreenshot(box, gui::ArtifactPath(screenshot));
        }
        // The extra button is clicked first, so its action runs while the box is still open; OK
        // then closes it and lets OnAppAbout return.
        if (click) gui::ClickButton(box, click);
        gui::ClickButton(box, IDOK);
        if (!gui::WaitForWindowGone(box, kWaitMs)) seen.problems = "About box stayed open";
        return seen;
    });
}

TEST_F(AboutGuiTest, InstrumentTextsAndTheWebsite) {
    FakeDeviceSource device;
    Build(device);
    std::vector<std::string> opened;
    g_app->info.openUrl = [&opened](const char* url) { opened.push_back(url); };

    // The driver is started before OnAppAbout, which blocks on the modal box; its result is read
    // after that call returns.
    auto driver = DriveAboutBox("about_instrument.png", IDC_ABOUT_VISIT_WEBSITE);
    g_app->info.OnAppAbout();
    Seen seen = driver.get();
    EXPECT_EQ("", seen.problems);
    EXPECT_EQ("Tessarin 770 \nTime Correlated Photon Counting System", seen.productLine);
    EXPECT_EQ("Copyright (C) Brondvale. All rights reserved.", seen.legalNotice);
    EXPECT_EQ("Software version 1.0.0.0    " + ProgramBuildDate() + "\nBuild  \n",
              seen.versionBlock);
    // The text follows the fake device's default answers field by field, so a change to the fake
    // or to the layout shows up here.
    EXPECT_EQ(
        "Device # 0    Serial #  1000001\n"
        "Hardware model   Tessarin 770\n"
        "Hardware part number   930770\n"
        "Hardware version   2.0\n"
        "Firmware version   FW 0.30 - GW 2.4\n"
        "Driver version   n.a.\n"
        "Feature set  0000000B\n"
        "\n"
        "Active input channels  2\n"
        "\n"
        "Module Version Details:\n"
        "M0   1001   0102  0204\n",
        seen.deviceText);
    // Their dialogs are not plugged in: both services are off.
    EXPECT_FALSE(seen.support);
    EXPECT_FALSE(seen.updates);
    EXPECT_TRUE(seen.website);
    // Exactly one URL: the website button opened it, and nothing else in the box did.
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("https://www.brondvale.example/tessarin770", opened[0]);
}

TEST_F(AboutGuiTest, WithoutInstrumentTheServicesRunWithTheirInputs) {
    FakeDeviceSource device;
    // An index of -1 and a failing hardware query make the box report the hardware as not
    // accessible.
    device.index = -1;
    device.hardwareInfoResult = TS770_ERROR_INVALID_ARGUMENT_1;
    Build(device);
    std::vector<std::string> support;
    g_app->info.runSupportRequest = [&support](const std::string& text) {
        support.push_back(text);
    };
    // An update check that does nothing still counts as plugged in, and that alone enables its
    // button.
    g_app->info.runUpdateCheck = [](const UpdateCheckInputs&, CWnd*) {};

    auto driver = DriveAboutBox("about_no_instrument.png", IDC_ABOUT_REQUEST_SUPPORT);
    g_app->info.OnAppAbout();
    Seen seen = driver.get();
    EXPECT_EQ("", seen.problems);
    EXPECT_EQ("Tessarin 770 hardware is not accessible.\n", seen.deviceText);
    EXPECT_TRUE(seen.support);
    EXPECT_TRUE(seen.updates);
    ASSERT_EQ(1u, support.size());
    // The support request gets the same text the box built, and its end carries the platform and
    // Wine lines from WineLikeSystem.
    EXPECT_EQ(g_app->info.Texts().supportText, support[0]);
    const std::string tail = "\nPlatform: 64 bit\nRunning in Wine\n";
    EXPECT_EQ(tail, support[0].substr(support[0].size() - tail.size()));
    EXPECT_NE(std::string::npos, support[0].find("Please provide the serial number"));
}

TEST_F(AboutGuiTest, ServicesAreOffWhileAMeasurementRuns) {
    FakeDeviceSource device;
    Build(device);
    g_app->info.runSupportRequest = [](const std::string&) {};
    g_app->info.runUpdateCheck = [](const UpdateCheckInputs&, CWnd*) {};
    g_app->info.measurementRunning = [] { return true; };

    // No screenshot and no extra click: only the enabled states are read before OK.
    auto driver = DriveAboutBox("", 0);
    g_app->info.OnAppAbout();
    Seen seen = driver.get();
    EXPECT_EQ("", seen.problems);
    EXPECT_FALSE(seen.support);
    EXPECT_FALSE(seen.updates);
    EXPECT_TRUE(seen.website);
}

// The menu's services on the application: update check and support request stay off
// until their dialogs are plugged in; the others are always on.
TEST_F(AboutGuiTest, ApplicationCommands) {
    for (UINT id : {ID_APP_ABOUT, ID_HELP, ID_CONTEXT_HELP, ID_HELP_FINDER, ID_HELP_INDEX,
                    ID_HELP_SEARCH, ID_HELP_VISIT_WEBSITE}) {
        // Streaming id into the message names the failing command in the test output.
        EXPECT_TRUE(IsCommandEnabled(g_app, id)) << id;
    }
    EXPECT_FALSE(IsCommandEnabled(g_app, ID_HELP_CHECK_UPDATES));
    EXPECT_FALSE(IsCommandEnabled(g_app, ID_HELP_REQUEST_SUPPORT));
    // Plugging the callbacks in is enough to turn the commands on at their next update.
    g_app->info.runUpdateCheck = [](const UpdateCheckInputs&, CWnd*) {};
    g_app->info.runSupportRequest = [](const std::string&) {};
    EXPECT_TRUE(IsCommandEnabled(g_app, ID_HELP_CHECK_UPDATES));
    EXPECT_TRUE(IsCommandEnabled(g_app, ID_HELP_REQUEST_SUPPORT));
}

// The Help button passes the box's context to the application's help.
TEST_F(AboutGuiTest, MessageBoxHelpButtonAsksTheApplication) {
    // The box is modal on the test thread, so this thread finds it, checks it and answers it.
    auto driver = std::async(std::launch::async, [] {
        gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
        if (!box.window) return std::string("no box");
        std::string problems;
        if (box.caption != "Tessarin 770") problems += "caption " + box.caption + "; ";
        if (box.text != "Stop the recording?") problems += "text; ";
        gui::SaveScreenshot(box.window, gui::ArtifactPath("message_box_with_help.png"));
        bool hasHelp = false;
        for (int id : box.buttons) hasHelp = hasHelp || id == IDHELP;
        if (!hasHelp) problems += "no Help button; ";
        // The box's help request, as F1 or its Help button make it (Wine's box answers
        // only the former).
        HELPINFO request{};
        request.cbSize = sizeof request;
        request.iContextType = HELPINFO_WINDOW;
        request.hItemHandle = box.window;
        ::SendMessageA(box.window, WM_HELP, 0, reinterpret_cast<LPARAM>(&request));
        // Waits up to kWaitMs for the application's help to be called, so the answer cannot close
        // the box before the help request is handled.
        DWORD until = ::GetTickCount() + kWaitMs;
        while (g_app->helpCalls == 0 && ::GetTickCount() < until) ::Sleep(10);
        if (!gui::AnswerMessageBox(box, IDNO)) problems += "box stayed open; ";
        return problems;
    });
    // The context given to the box must come back unchanged as the request's data, with
    // HELP_CONTEXT as its command.
    int answer =
        MessageBoxWithHelp(nullptr, "Stop the recording?", MB_YESNO | MB_ICONQUESTION, 0x20080);
    EXPECT_EQ("", driver.get());
    EXPECT_EQ(IDNO, answer);
    ASSERT_EQ(1u, g_app->requests.size());
    EXPECT_EQ(0x20080u, g_app->requests[0].data);
    EXPECT_EQ(static_cast<UINT>(HELP_CONTEXT), g_app->requests[0].command);
}

TEST_F(AboutGuiTest, MessageBoxWithoutContextHasNoHelpButton) {
    auto driver = std::async(std::launch::async, [] {
        gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
        if (!box.window) return std::string("no box");
        std::string problems;
        for (int id : box.buttons) {
            if (id == IDHELP) problems += "Help button shown; ";
        }
        if (!gui::AnswerMessageBox(box, IDOK)) problems += "box stayed open; ";
        return problems;
    });
    // A context of 0 gives a box without a Help button, which the driver checks.
    EXPECT_EQ(IDOK, MessageBoxWithHelp(nullptr, "Done.", MB_OK, 0));
    EXPECT_EQ("", driver.get());
}

// No help file: every help request tells the user once and comes back; other
// requests do nothing.
TEST_F(AboutGuiTest, HelpWithoutHelpFileReportsAndReturns) {
    // The help object on its own, without the application; report captures what it would show the
    // user.
    CAppHelp help;
    std::vector<std::string> reports;
    help.report = [&reports](const std::string& text) { reports.push_back(text); };
    help.SetModulePath("C:\\nowhere\\Tessarin770.exe");
    // The help file's path is the module path with its extension changed to .chm.
    EXPECT_EQ("C:\\nowhere\\Tessarin770.chm", help.HelpFilePath());
    help.WinHelp(nullptr, 0x20080, kHelpContext);
    help.WinHelp(nullptr, 0, kHelpFinder);
    help.WinHelp(nullptr, 0, kHelpIndex);
    help.Search(nullptr);
    help.HelpForMainWindow(nullptr, IDR_MAINFRAME);
    // The five help requests above give five reports, and this last command adds none.
    help.WinHelp(nullptr, 0, 0x0002 /* quit: ignored */);
    ASSERT_EQ(5u, reports.size());
    for (const std::string& r : reports) {
        EXPECT_EQ("The help file cannot be found:\nC:\\nowhere\\Tessarin770.chm", r);
    }
    // No request could open a help window, so none is kept.
    EXPECT_EQ(nullptr, help.HelpWindow());
}

// A help file that HTML Help cannot read: the request reaches HTML Help (loaded from
// hhctrl.ocx) and comes back, with a message when no help window opened.
TEST_F(AboutGuiTest, UnreadableHelpFileComesBack) {
    char folder[MAX_PATH] = {};
    // The probe files go in the temporary folder. Only the .chm is written; the module path itself
    // need not exist.
    ASSERT_GT(::GetTempPathA(sizeof folder, folder), 0u);
    const std::string module = std::string(folder) + "about_help_probe.exe";
    const std::string chm = std::string(folder) + "about_help_probe.chm";
    HANDLE file = ::CreateFileA(chm.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ::WriteFile(file, "not a help file", 15, &written, nullptr);
    ::CloseHandle(file);

    CAppHelp help;
    std::vector<std::string> reports;
    help.report = [&reports](const std::string& text) { reports.push_back(text); };
    // The module path gives the folder and base name of the help file, so help finds the .chm
    // written above.
    help.SetModulePath(module);
    help.WinHelp(nullptr, 0x20080, kHelpContext);
    help.Search(nullptr);
    EXPECT_EQ(nullptr, help.HelpWindow());
    // One report per request, each the launch failure rather than the missing-file message,
    // because the file exists.
    ASSERT_EQ(2u, reports.size());
    for (const std::string& r : reports) EXPECT_EQ("Failed to launch help.", r);
    ::DeleteFileA(chm.c_str());
}

}  // namespace
