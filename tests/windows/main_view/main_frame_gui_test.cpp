// The main frame in-process, on a model without an instrument: device removal with the
// frame's and another notification handle, a suspend during a time-tagged recording
// (stop requested, reason "Power down", one warning after resume), the end of the
// session during a recording on the real recording engine over a scripted instrument,
// the warning icon in its pane after a resize, its click showing the text, an empty
// text showing nothing.
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <dbt.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "box_answerer.h"
#include "doc_template.h"
#include "fake_tttr_device.h"
#include "framework.h"
#include "gui_harness.h"
#include "histogram.h"
#include "main_frame.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "process_globals.h"
#include "program_doc_template.h"
#include "record_sink.h"
#include "recording_file.h"
#include "settings_environment.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "tttr_recorder.h"

namespace {

class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AfxInitControls();
        m_template = gui::ProgramDocTemplate(m_profile, m_environment);
        ASSERT_NE(m_template->OpenDocumentFile("", SW_SHOWNORMAL), nullptr);
        m_frame = dynamic_cast<CMainFrame*>(m_template->GetFrame());
        ASSERT_NE(m_frame, nullptr);
        m_model = m_frame->Model();
        ASSERT_NE(m_model, nullptr);
    }
    void TearDown() override {
        m_template.reset();
        CurrentDeviceIndex = -1;
        SuspendInterrupted = false;
    }
    // Lets the frame's thread (this one) handle what is queued.
    static void Pump() {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    LRESULT RemovalOf(HANDLE notification) {
        DEV_BROADCAST_HANDLE event{};
        event.dbch_size = sizeof event;
        event.dbch_devicetype = DBT_DEVTYP_HANDLE;
        event.dbch_hdevnotify = static_cast<HDEVNOTIFY>(notification);
        return ::SendMessageA(m_frame->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                              reinterpret_cast<LPARAM>(&event));
    }
    std::string StatusPane() { return m_frame->StatusBar().GetPaneText(1); }

    CWinApp m_app{"Tessarin 770"};
    MemoryProfileStore m_profile;
    HeadlessSettingsEnvironment m_environment;
    std::unique_ptr<CSingleDocTemplate> m_template;
    CMainFrame* m_frame = nullptr;
    CHistogram* m_model = nullptr;
};

TEST_F(MainFrameTest, RemovalOfTheInstrumentInUseOnly) {
    void* const ours = reinterpret_cast<void*>(0x5150);
    m_frame->SetNotificationHandle(ours);
    m_model->m_instrument.hardwareActive = 1;
    BoxAnswerer boxes;

    // Another instrument's removal, another event, another broadcast kind: untouched.
    EXPECT_EQ(RemovalOf(reinterpret_cast<HANDLE>(0x6160)), TRUE);
    EXPECT_EQ(::SendMessageA(m_frame->m_hWnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0), TRUE);
    EXPECT_EQ(m_model->m_instrument.hardwareActive, 1);

    EXPECT_EQ(RemovalOf(ours), TRUE);
    EXPECT_EQ(m_model->m_instrument.hardwareActive, 0);
    EXPECT_EQ(StatusPane(), "           USB device unexpectedly disconnected! ");
    EXPECT_EQ(m_frame->TessarinView()->IsRunning(), 0);
    EXPECT_EQ(m_frame->ModeLabel(), "File Viewing Mode");
    // The same removal told twice (the system and a failing call) gives one message.
    EXPECT_EQ(RemovalOf(ours), TRUE);
    const std::vector<std::string> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::string(kDisconnectedMessage) + kDisconnectedAdvice);
}

TEST_F(MainFrameTest, SuspendDuringRecordingStopsItAndWarnsOnceAfterResume) {
    CurrentDeviceIndex = 0;
    m_model->m_tttr.running = 1;
    m_model->m_tttr.runState = 0;
    BoxAnswerer boxes;

    EXPECT_EQ(::SendMessageA(m_frame->m_hWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    EXPECT_EQ(m_model->m_tttr.runState.load(), 2);
    EXPECT_EQ(m_model->m_tttr.stopReason.load(), -7);
    m_model->m_tttr.running = 0;  // the recording's threads end it
    ::SendMessageA(m_frame->m_hWnd, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    ::SendMessageA(m_frame->m_hWnd, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    const std::vector<std::string> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kSleepWarning);

    // Nothing running: no warning after resume.
    ::SendMessageA(m_frame->m_hWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    ::SendMessageA(m_frame->m_hWnd, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_TRUE(boxes.Take().empty());
    EXPECT_EQ(::SendMessageA(m_frame->m_hWnd, WM_POWERBROADCAST, 0 /*query suspend*/, 0),
              BROADCAST_QUERY_DENY);
}

// Counts what the writing thread hands on.
class CountingSink : public RecordSink {
  public:
    size_t Write(const uint32_t*, size_t count) override {
        records += count;
        return count;
    }
    std::atomic<size_t> records{0};
};

// A time-tagged recording on the real engine (its two threads and ring) over a scripted
// instrument that delivers 64 records a millisecond until it is stopped, or runs out
// after a few reads; its header goes to a file in a fresh folder.
class RecordingRun {
  public:
    RecordingRun(CHistogram& model, bool endless) : m_run(model.m_tttr) {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof temp, temp);
        m_path = std::string(temp) + "ts770_frame_" + std::to_string(::GetCurrentProcessId()) +
                 "_" + std::to_string(::GetTickCount()) + ".btu";
        m_device.onRead = [](int) { ::Sleep(1); };
        if (endless) {
            m_device.endlessRead = 64;
        } else {
            m_device.reads = {64, 64, 64};
        }
        m_run.mode = MODE_T2;
        m_run.acquisitionTime = 3600000;
        if (!OpenRecordingFile(m_run, m_path) || !WriteTTTRHeader(model)) return;
        RecorderSetup setup;
        setup.device = &m_device;
        setup.sink = &m_sink;
        m_started = StartTTTRWorkers(m_run, setup);
        m_run.running = 1;  // as the dialog's START leaves it
    }
    ~RecordingRun() {
        if (TTTRRecorder* recorder = RunRecorder(m_run)) {
            recorder->WaitEnded(std::chrono::seconds(30));
        }
        m_run.ClearRun();
        ::DeleteFileA(m_path.c_str());
    }
    bool Started() const { return m_started; }
    bool ThreadsEnded() const {
        TTTRRecorder* recorder = RunRecorder(m_run);
        return recorder != nullptr && !recorder->Running();
    }
    bool WaitUntil(const std::function<bool()>& condition) const {
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 20000; ::Sleep(1)) {
            if (condition()) return true;
        }
        return false;
    }
    const FakeTTTRDevice& Device() const { return m_device; }

  private:
    TTTRRunState& m_run;
    std::string m_path;
    FakeTTTRDevice m_device;
    CountingSink m_sink;
    bool m_started = false;
};

TEST_F(MainFrameTest, SessionEndStopsTheRecordingAndWaitsForItsThreadsOnly) {
    RecordingRun recording(*m_model, true);
    ASSERT_TRUE(recording.Started());
    ASSERT_TRUE(recording.WaitUntil([&] { return recording.Device().readCalls > 5; }));

    const DWORD asked = ::GetTickCount();
    EXPECT_EQ(::SendMessageA(m_frame->m_hWnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    const DWORD waited = ::GetTickCount() - asked;
    // The answer came once the threads had ended (the file closed), not at the bound:
    // nothing on this blocked thread is needed for them to end.
    EXPECT_TRUE(recording.ThreadsEnded());
    EXPECT_LT(waited, CMainFrame::kRecordingEndWaitMs);
    EXPECT_EQ(m_model->m_tttr.stopReason.load(), 1);
    EXPECT_EQ(m_model->m_tttr.runState.load(), 3);
    EXPECT_EQ(recording.Device().stopCalls, 1);
    ::SendMessageA(m_frame->m_hWnd, WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(m_profile.Contains("Display", "CPanOpen"));
}

TEST_F(MainFrameTest, SessionEndAndSuspendLeaveARecordingThatEndedAsItEnded) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    } cases[] = {{"session end", WM_QUERYENDSESSION, 0},
                 {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRun recording(*m_model, false);
        ASSERT_TRUE(recording.Started());
        // The acquisition is over and the threads are gone; the dialog's tick that
        // takes the end has not come yet.
        ASSERT_TRUE(recording.WaitUntil([&] { return recording.ThreadsEnded(); }));
        ASSERT_EQ(m_model->m_tttr.running.load(), 1);
        EXPECT_EQ(::SendMessageA(m_frame->m_hWnd, c.message, c.wParam, 0), TRUE);
        EXPECT_EQ(m_model->m_tttr.stopReason.load(), 0);  // "Time over"
        EXPECT_EQ(m_model->m_tttr.runState.load(), 3);
    }
    SuspendInterrupted = false;
}

TEST_F(MainFrameTest, WarningIconSitsInItsPaneAndShowsItsTextOnClick) {
    CStatusStatic& icon = m_frame->WarningIcon();
    CStatusBar& bar = m_frame->StatusBar();
    m_frame->SetWarningIcon("Sync input rate too low.");
    EXPECT_NE(icon.GetIcon(), nullptr);
    m_frame->SetWindowPos(nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT pane{}, placed{};
    bar.GetItemRect(bar.CommandToIndex(59143), &pane);
    icon.GetWindowRect(&placed);
    ::MapWindowPoints(nullptr, bar.m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, pane.left);
    EXPECT_EQ(placed.right, pane.right);
    gui::SaveScreenshot(m_frame->m_hWnd, gui::ArtifactPath("main_frame_warning_icon.png"));

    BoxAnswerer boxes;
    // A click on the icon: its notification reaches the frame through the bar.
    ::SendMessageA(bar.m_hWnd, WM_COMMAND, MAKEWPARAM(59143, STN_CLICKED),
                   reinterpret_cast<LPARAM>(icon.m_hWnd));
    std::vector<std::string> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Sync input rate too low.");

    m_frame->SetWarningIcon("");
    EXPECT_EQ(icon.GetIcon(), nullptr);
    ::SendMessageA(bar.m_hWnd, WM_COMMAND, MAKEWPARAM(59143, STN_CLICKED),
                   reinterpret_cast<LPARAM>(icon.m_hWnd));
    EXPECT_TRUE(boxes.Take().empty());
}

}  // namespace
