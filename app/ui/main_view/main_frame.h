#pragma once
// CMainFrame: the program's main window. Tool bar with the mode label, status bar with
// the warning icon, the saved window rectangle, the close sequence that records the
// open panels and saves the settings, and the system's events: removal of the
// instrument, suspend and resume, the end of the Windows session.

#include <windows.h>
// (needs windows.h first)
#include <shellapi.h>

#include <string>

#include "framework.h"

class CHistogram;
class CTessarinView;

// True when no window position was saved (the view then sizes the frame to its form).
extern bool MainWindowDefaultPlacement;
// Set when a suspend stopped a measurement; the resume warns once.
extern bool SuspendInterrupted;

// The frame's texts.
extern const char* const kModeLabelInitialText;  // "File Viewing Mode"
extern const char* const kSettingsWriteFailedText;
extern const char* const kDisconnectedStatusText;
extern const char* const kDisconnectedMessage;
extern const char* const kDisconnectedAdvice;
extern const char* const kSleepWarning;

class CMainFrame : public CFrameWnd {
  public:
    CMainFrame();
    ~CMainFrame() override;

    // Shows icon 229 in the icon pane for a non-empty text, none for an empty one;
    // the text is kept for a click on the icon.
    void SetWarningIcon(const std::string& warningsText);
    const std::string& WarningsText() const { return m_warningsText; }
    void SetModeLabel(const std::string& text);
    std::string ModeLabel() const;
    CStatusStatic& WarningIcon() { return m_warningIcon; }
    CToolBar& ToolBar() { return m_wndToolBar; }
    CStatusBar& StatusBar() { return m_wndStatusBar; }

    // Sizes the window so that a view of this size fits between the bars, and the
    // whole tool bar with its mode label shows.
    void FitClientTo(SIZE viewSize);

    CTessarinView* TessarinView() const;
    CHistogram* Model() const;

    // The system events (main_frame_system.cpp), public for in-process tests.
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);
    // The instrument is gone (the system's removal notice, or a library call that lost
    // it): the run ends, the device is closed, the window shows no instrument and one
    // message says what happened and what to do. Once per loss: until an open makes
    // an instrument ready again.
    void OnInstrumentGone();
    bool InstrumentGone() const;
    // On idle: the mode label shows modeLabel, and an instrument that is ready has
    // the device-change registration of its own handle.
    void ShowInstrumentState(const std::string& modeLabel);
    // A library failure of the model's instrument: true when it was taken as the loss
    // of the instrument (shown by OnInstrumentGone), false when it is to be reported.
    bool TakeLibraryFailure(int code);
    LRESULT OnPowerBroadcast(WPARAM event);
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);
    // The close sequence up to the base's close: panels recorded, settings saved.
    void RecordPanelsAndSaveSettings();
    // Waits until the threads of the time-tagged recording have ended (its file is
    // closed), running this thread's messages meanwhile; false on timeout.
    bool WaitForRecordingEnd(DWORD timeoutMs);
    void* NotificationHandle() const { return m_notificationHandle; }
    void SetNotificationHandle(void* handle) { m_notificationHandle = handle; }

    static constexpr DWORD kRecordingEndWaitMs = 10000;
    static constexpr int kRecordingEndLookMs = 20;

    // Print preview: its state while it shows, the flag, the view active before it.
    const CPrintPreviewState* PreviewState() const { return m_previewState; }
    int PreviewFlag() const { return m_previewFlag; }
    CView* PreviewActiveView() const { return m_previewActiveView; }

  protected:
    void PreCreateFrame(RECT& rect) override;
    int OnCreate(CREATESTRUCTA& cs) override;
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state) override;

  private:
    bool CreateBars();
    void CreateModeLabel();
    void OnStatusIcon();
    void ToggleToolBar();
    void ToggleStatusBar();
    void OnDropFiles(HDROP drop);
    void RegisterForDeviceChanges();
    void ForgetDeviceChanges();
    // Width of the tool bar up to the end of the mode label (0 without the label).
    int ToolBarWidth() const;
    // The mode label in its slot, as wide as the slot or the part of it that shows.
    void FitModeLabel();

    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CStatic m_modeLabel;
    CStatusStatic m_warningIcon;
    std::string m_warningsText;
    int m_toolBarShown = 1;
    int m_statusBarShown = 1;
    void* m_notificationHandle = nullptr;
    bool m_registrationDue = false;  // the next instrument that is ready registers
    HFONT m_labelFont = nullptr;
    CPrintPreviewState* m_previewState = nullptr;
    int m_previewFlag = 0;
    CView* m_previewActiveView = nullptr;
};

// Status pane 1 text with an immediate repaint, when the main window and its status
// bar exist.
void SetStatusPaneText(const std::string& text);
