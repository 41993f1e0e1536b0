// CMainFrame and the system: device removal, suspend and resume, the end of the
// Windows session, and files dropped on the window.
#include <windows.h>
// (needs windows.h first)
#include <dbt.h>
#include <shellapi.h>

#include <chrono>
#include <memory>

#include "histogram.h"
#include "instrument_api.h"
#include "lost_instrument.h"
#include "main_frame.h"
#include "process_globals.h"
#include "resource.h"
#include "stop_reason.h"
#include "tessarin_app.h"
#include "tessarin_view.h"
#include "transport/transport_table.h"
#include "tttr_recorder.h"

const char* const kDisconnectedStatusText = "           USB device unexpectedly disconnected! ";
const char* const kDisconnectedMessage =
    "The Tessarin USB device was disconnected or turned off.\nYou should never disconnect or "
    "power off your Tessarin \nwhile the software is using it!";
// What the user can do after the instrument was lost: OK in the General Settings
// searches for it again (and opens it when it is back).
const char* const kDisconnectedAdvice =
    "\n\nTo measure again, reconnect the instrument and click OK in the General Settings.\n"
    "Until then files can be opened, viewed, saved and printed.";
const char* const kSleepWarning =
    "The computer was unexpectedly put to sleep.\n\nYou should not put the computer to sleep "
    "while the Tessarin software is running a measurement. \n\nThe measurement was stopped but "
    "you may be able to continue normally. If the software hangs you will need to power-cycle "
    "the Tessarin and restart the software.";

namespace {

// Runs what is queued for this thread (a quit request stays queued for the loop).
void PumpWaitingMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace

void CMainFrame::RegisterForDeviceChanges() {
    if (!g_transport.UsbRegisterNotification) return;
    // Without an instrument the index is -1; the slot then registers nothing.
    g_transport.UsbRegisterNotification(CurrentDeviceIndex, m_hWnd, &m_notificationHandle);
    // Without an instrument now, the next one that is ready registers.
    m_registrationDue = CurrentDeviceIndex < 0;
}

void CMainFrame::ForgetDeviceChanges() {
    // The registration names the device handle of the instrument that went; it is the
    // transport's (the table has no slot to end it) and tells of nothing any more.
    m_notificationHandle = nullptr;
    m_registrationDue = true;
}

void CMainFrame::ShowInstrumentState(const std::string& modeLabel) {
    if (ModeLabel() != modeLabel) SetModeLabel(modeLabel);
    // An instrument ready again (after a loss, or the first one found after the start)
    // tells of its own removal.
    CHistogram* model = Model();
    if (m_registrationDue && model && model->m_instrument.hardwareActive)
        RegisterForDeviceChanges();
}

bool CMainFrame::InstrumentGone() const {
    const CHistogram* model = Model();
    return model && model->m_instrument.instrumentLost;
}

LRESULT CMainFrame::OnDeviceChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEREMOVECOMPLETE || !data) return TRUE;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header->dbch_devicetype != DBT_DEVTYP_HANDLE) return TRUE;
    const auto* handle = reinterpret_cast<const DEV_BROADCAST_HANDLE*>(data);
    if (!m_notificationHandle || handle->dbch_hdevnotify != m_notificationHandle) return TRUE;

    OnInstrumentGone();
    return TRUE;
}

bool CMainFrame::TakeLibraryFailure(int code) {
    // Once the loss is shown, the failures of calls still under way say nothing new.
    if (InstrumentGone()) return FailsOnLostInstrument(code);
    CHistogram* model = Model();
    InstrumentApi* api = model ? model->Services().instrument : nullptr;
    if (!api || !InstrumentLost(*api, code)) return false;
    OnInstrumentGone();
    return true;
}

void CMainFrame::OnInstrumentGone() {
    // The system's notice and a library failure may both tell of the same loss; a loss
    // after the instrument was opened again is told anew.
    if (InstrumentGone()) return;
    if (CHistogram* model = Model()) model->m_instrument.instrumentLost = 1;
    ForgetDeviceChanges();
    // A running measurement ends through the run's own end first (the computer may
    // sleep again), then the instrument is closed; the index itself is kept.
    CTessarinView* view = TessarinView();
    if (view) view->OnDeviceRemoved();
    if (CHistogram* model = Model()) {
        if (InstrumentApi* api = model->Services().instrument) api->CloseDevice();
        model->m_instrument.hardwareActive = 0;
    }
    // The window shows what it shows without an instrument: no device named, no live rates.
    SetModeLabel(kModeLabelInitialText);
    if (view) view->ShowInstrumentGone();
    OnIdleUpdateCmdUI();  // the commands that need the instrument turn grey now
    SetStatusPaneText(kDisconnectedStatusText);
    AfxMessageBox(std::string(kDisconnectedMessage) + kDisconnectedAdvice,
                  MB_OK | MB_ICONEXCLAMATION);
    // The loss may come from a timer's tick, after which the loop does no idle work: a
    // message of its own lets the status bar then say what the program can still do.
    PostMessage(WM_NULL);
}

LRESULT CMainFrame::OnPowerBroadcast(WPARAM event) {
    CHistogram* model = Model();
    CTessarinView* view = TessarinView();
    switch (event) {
        case 0x0000:  // PBT_APMQUERYSUSPEND
            ShowWindow(SW_RESTORE);
            return BROADCAST_QUERY_DENY;
        case PBT_APMSUSPEND:
            if (view && view->IsRunning()) {
                SuspendInterrupted = true;
                RouteCommand(ID_STOP_MEAS);
            }
            if (model && model->m_tttr.running) {
                SuspendInterrupted = true;
                model->m_tttr.RequestStop(kStopPowerDown);
            }
            return TRUE;
        case PBT_APMRESUMEAUTOMATIC:
            if (CurrentDeviceIndex >= 0 && SuspendInterrupted) {
                SuspendInterrupted = false;
                AfxMessageBox(kSleepWarning, MB_OK | MB_ICONEXCLAMATION);
            }
            return TRUE;
        default:
            return TRUE;
    }
}

bool CMainFrame::WaitForRecordingEnd(DWORD timeoutMs) {
    CHistogram* model = Model();
    if (!model) return true;
    // Kept for the wait: a dialog that closes meanwhile may let go of the run's threads.
    const std::shared_ptr<void> workers = model->m_tttr.workers;
    TTTRRecorder* recorder = static_cast<TTTRRecorder*>(workers.get());
    if (!recorder) return true;
    const DWORD start = ::GetTickCount();
    // The threads end by themselves; meanwhile this thread's messages run, the
    // recording dialog's ticks among them.
    while (!recorder->WaitEnded(std::chrono::milliseconds(kRecordingEndLookMs))) {
        if (::GetTickCount() - start >= timeoutMs) return false;
        PumpWaitingMessages();
    }
    return true;
}

BOOL CMainFrame::OnQueryEndSession() {
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->SaveModified()) return FALSE;
    CHistogram* model = Model();
    if (model && model->m_tttr.running) {
        model->m_tttr.RequestStop(kStopUser);
        // Until the recording's threads have closed its file, bounded.
        WaitForRecordingEnd(kRecordingEndWaitMs);
    }
    return TRUE;
}

void CMainFrame::OnEndSession(BOOL ending) {
    // The session ends without a close: the settings are saved as a close saves them.
    if (ending) RecordPanelsAndSaveSettings();
}

void CMainFrame::OnDropFiles(HDROP drop) {
    char path[MAX_PATH * 4] = {};
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    const bool got = count > 0 && ::DragQueryFileA(drop, 0, path, sizeof path) > 0;
    ::DragFinish(drop);
    if (!got) return;
    ::SetForegroundWindow(m_hWnd);
    CTessarinView* view = TessarinView();
    if (view && !view->AcceptDroppedFile()) return;
    if (auto* app = TessarinApp()) app->OpenDroppedFile(path);
}

bool CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_DEVICECHANGE:
            *result = OnDeviceChange(wParam, lParam);
            return true;
        case WM_POWERBROADCAST:
            *result = OnPowerBroadcast(wParam);
            return true;
        case WM_QUERYENDSESSION:
            *result = OnQueryEndSession();
            return true;
        case WM_ENDSESSION:
            OnEndSession(static_cast<BOOL>(wParam));
            *result = 0;
            return true;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            *result = 0;
            return true;
        default:
            return CFrameWnd::OnMessage(msg, wParam, lParam, result);
    }
}
