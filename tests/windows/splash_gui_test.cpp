// The splash screen on its own thread: texts set from this thread, the closing rule,
// and the discovery's texts and boxes for no device, busy devices and a found device
// (through a scripted instrument interface). Screenshots go to the artifact folder.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "device_discovery.h"
#include "discovery_ui_win.h"
#include "fake_instrument.h"
#include "gui_harness.h"
#include "resource.h"
#include "splash_thread.h"
#include "ts770lib.h"

namespace {

// Bounds each wait in these tests: for the splash window, for the splash thread to end and for
// each message box.
constexpr DWORD kWaitMs = 10000;

// The instrument interface the discovery goes through; each test scripts it anew.
FakeInstrument fake;

// Each test gets a new splash thread. It is created suspended, so the bitmap can be set and the
// too-early text refusal checked before the thread runs.
class SplashGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(150);
        AfxInitControls();
    }
    void SetUp() override {
        // Clears the scripted device answers and the global busy count, so a test's discovery
        // results depend only on what that test sets.
        fake = FakeInstrument{};
        BusyDeviceCount = 0;
        // owned holds the thread object; splash is the raw pointer the tests use, and it stays set
        // even if a later assertion ends SetUp early.
        owned.reset(AfxBeginThread<CSplashThread>(THREAD_PRIORITY_NORMAL, CREATE_SUSPENDED));
        splash = owned.get();
        ASSERT_NE(splash, nullptr);
        splash->SetBitmapId(IDB_SPLASH);
        // Before the window exists a text is refused.
        EXPECT_EQ(splash->SetStatusText("too early"), 0);
        // The thread runs only from here, and the window's existence is awaited before any text is
        // set on it.
        splash->ResumeThread();
        ASSERT_TRUE(splash->WaitForWindow(kWaitMs));
        EXPECT_EQ(splash->SetVersionText("Software version 1.0.0.0"), 1);
    }
    // Close is needed to end the splash, because close messages alone are ignored (see the test
    // below). If the thread does not end in time, the object is deliberately leaked rather than
    // destroyed under a running thread.
    void TearDown() override {
        if (!splash) return;
        splash->Close();
        if (splash->WaitForEnd(kWaitMs)) {
            owned.reset();
        } else {
            ADD_FAILURE() << "the splash thread did not end";
            owned.release();  // its thread still uses it
        }
    }
    HWND Window() const { return splash->Window().Window(); }

    std::unique_ptr<CSplashThread> owned;
    CSplashThread* splash = nullptr;
};

TEST_F(SplashGuiTest, ShowsPictureCentredWithBothTexts) {
    HWND w = Window();
    RECT r{};
    ::GetWindowRect(w, &r);
    // The window is exactly the picture's size, with no caption or sizing frame. Its centre may
    // differ from the work area's by 1 because both midpoints are integer halves: work 0..1920
    // gives 960, a window 657..1262 gives 959.
    EXPECT_EQ(r.right - r.left, 605);
    EXPECT_EQ(r.bottom - r.top, 281);
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);
    EXPECT_EQ(::GetWindowLongA(w, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);

    EXPECT_EQ(splash->SetStatusText("Opening the device..."), 1);
    EXPECT_EQ(splash->Window().GetStatusText(), "Opening the device...");
    EXPECT_EQ(splash->Window().GetVersionText(), "Software version 1.0.0.0");
    EXPECT_TRUE(gui::SaveScreenshot(w, gui::ArtifactPath("splash_opening.png")));
}

// WM_CLOSE and the system close command both reach the window synchronously, yet it stays. The
// sleep gives any follow-up a chance to act before the checks.
TEST_F(SplashGuiTest, CloseRequestsBeforeCloseAreIgnored) {
    HWND w = Window();
    ::SendMessageA(w, WM_CLOSE, 0, 0);
    ::SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);  // what Alt+F4 sends
    ::Sleep(100);
    EXPECT_TRUE(::IsWindow(w));
    // A zero timeout makes this a check that returns at once rather than a wait.
    EXPECT_FALSE(splash->WaitForEnd(0));
    EXPECT_EQ(splash->SetStatusText("still here"), 1);

    splash->Close();
    EXPECT_TRUE(splash->WaitForEnd(kWaitMs));
    EXPECT_FALSE(::IsWindow(w));
    // After the window is gone texts are refused.
    EXPECT_EQ(splash->SetStatusText("late"), 0);
}

// Runs the start-up opening as the program does (splash texts, boxes) while a driver
// thread answers each box and records it.
struct OpenRun {
    // -1 means OpenHardware never returned a value into it.
    int active = -1;
    std::vector<gui::MessageBoxSeen> boxes;
};

// The driver answers boxes with answers in order and stops at the first box that does not appear
// within kWaitMs. Only the first box gets a full-screen shot. Its by-reference captures stay valid
// because driver.get() waits for it before this function returns.
OpenRun RunOpening(CSplashThread* splash, const char* shotName, std::vector<int> answers) {
    auto driver = std::async(std::launch::async, [&] {
        std::vector<gui::MessageBoxSeen> seen;
        for (int answer : answers) {
            gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
            if (!box.window) break;
            if (seen.empty()) {
                ::Sleep(300);  // only for the picture: let the box paint itself
                gui::SaveScreenshot(nullptr, gui::ArtifactPath(shotName));
            }
            seen.push_back(box);
            gui::AnswerMessageBox(box, answer);
        }
        return seen;
    });
    // Each status text of the discovery goes onto the splash from this thread.
    WindowsDiscoveryUi ui([splash](const std::string& text) { splash->SetStatusText(text); });
    std::atomic<int> index{-1};
    std::string serial = "nodev", model;
    DeviceSlot slot{index, serial, model};
    OpenedHardware hardware;
    OpenRun run;
    // OpenHardware blocks inside each box it shows until the driver thread answers it, which is
    // why the driver runs on another thread.
    run.active = OpenHardware(fake, slot, ui, REFSRC_INTERNAL, &hardware);
    run.boxes = driver.get();
    return run;
}

TEST_F(SplashGuiTest, NoDeviceFoundIsShownOnSplashAndInABox) {
    // With the fake left at its defaults no device opens, so the result is 0 and exactly one box
    // is shown.
    OpenRun run = RunOpening(splash, "splash_no_device.png", {IDOK});
    EXPECT_EQ(run.active, 0);
    EXPECT_EQ(splash->Window().GetStatusText(), "Looking for devices...\nFailed. No device found.");
    ASSERT_EQ(run.boxes.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the error line.
    EXPECT_EQ(run.boxes[0].text.rfind("TS770_Init:    TS770_ERROR_DEVICE_OPEN_FAIL\n", 0), 0u);
    EXPECT_NE(run.boxes[0].text.find("The software will run with hardware disabled."),
              std::string::npos);
}

TEST_F(SplashGuiTest, BusyDevicesAreShownOnSplashAndInABox) {
    // Busy answers at indexes 0 and 4 are what the status and the box count as 2 busy devices.
    fake.openResults[0] = TS770_ERROR_DEVICE_BUSY;
    fake.openResults[4] = TS770_ERROR_DEVICE_BUSY;
    OpenRun run = RunOpening(splash, "splash_busy_devices.png", {IDOK});
    EXPECT_EQ(run.active, 0);
    EXPECT_EQ(
        splash->Window().GetStatusText(),
        "Looking for devices...\nFailed. No free device found.\nNote: 2 busy devices were found.");
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find("Note: 2 devices were found but already in use."),
              std::string::npos);
}

TEST_F(SplashGuiTest, FoundDeviceIsShownOnSplash) {
    // Only index 2 opens, so the status names device #2 with the scripted serial. With no answers
    // given, the driver returns at once and waits for no box.
    fake.openResults[2] = TS770_ERROR_NONE;
    fake.serials[2] = "1023456";
    OpenRun run = RunOpening(splash, "unused.png", {});
    EXPECT_EQ(run.active, 1);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(splash->Window().GetStatusText(),
              "Successfully initialized device #2\nTessarin 770  S/N 1023456\nConfiguring...");
    EXPECT_TRUE(gui::SaveScreenshot(Window(), gui::ArtifactPath("splash_found_device.png")));
}

// The first box offers OK and Cancel. OK on it leads to a second box carrying the fake's debug
// text plus a copy hint. Both boxes are answered OK here.
TEST_F(SplashGuiTest, ReportApiErrorOffersTheDebugInformation) {
    fake.debugInfo = "last error: TS770_ERROR_DEVICE_LOCKED \noccurred in: TS770_GetFlags \n";
    auto driver = std::async(std::launch::async, [] {
        std::vector<gui::MessageBoxSeen> seen;
        for (int i = 0; i < 2; ++i) {
            gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
            if (!box.window) break;
            seen.push_back(box);
            gui::SaveScreenshot(
                box.window, gui::ArtifactPath("report_api_error_" + std::to_string(i) + ".png"));
            gui::AnswerMessageBox(box, IDOK);
        }
        return seen;
    });
    WindowsDiscoveryUi ui(nullptr);
    ReportApiError(fake, ui, 1, TS770_ERROR_DEVICE_LOCKED);
    auto boxes = driver.get();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "TS770_ERROR_DEVICE_LOCKED\n\nClick OK for debug details or Cancel to close this "
              "message box.");
    EXPECT_EQ(boxes[0].buttons.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              fake.debugInfo + "\n\nYou can copy this information to the clipboard with Ctrl+C.");
}

}  // namespace
