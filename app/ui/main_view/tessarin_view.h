#pragma once
// CTessarinView: the main view on form 101. It keeps its window's jobs: the messages,
// painting the plot and the read-out strip, the layout, the commands, the run control
// with its timers, and the hooks the frame and the application call. Each window the
// view owns has an owner object of its own (control panel, read-outs, trace map,
// printing); the document reaches the view only through UpdateAllViews (view_hints.h).

#include <memory>

#include "form_view.h"
#include "tool_tip.h"
#include "view_layout.h"
#include "view_parts.h"

class CMainFrame;
class CTTTRRun;
class CTessarinDoc;
class ViewPrinting;
class ViewRunUi;

extern const char* const kModeLabelNoDevice;  // "File Viewing Mode"

class CTessarinView : public CFormView, public MainViewParts {
  public:
    CTessarinView();
    ~CTessarinView() override;

    CTessarinDoc* GetDocument() const;
    CMainFrame* MainFrame() const;

    // What the owners of the view's windows ask of it (view_parts.h).
    CHistogram* Model() const override;
    CWnd& Window() override { return *this; }
    CWnd* FrameWindow() const override;
    RunControl* Run() override { return m_run.get(); }
    int IsRunning() const override;
    bool EndStoppedRun() override;
    void RedrawAllViews() override;
    void InvalidatePlotArea() override;
    void EditComment() override;
    std::string DocumentPath() const override;

    // The owners of the view's windows.
    ViewControlPanel& ControlPanel() override { return *m_controlPanel; }
    ViewReadouts& Readouts() override { return *m_readouts; }
    ViewTraceMap& TraceMap() override { return *m_traceMap; }
    ViewPrinting& Printing() { return *m_printing; }

    void OnInitialUpdate() override;
    // The document's hints (view_hints.h).
    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;

    // Called on every idle pass (the application's OnIdle): once the instrument's
    // opening has finished, the mode label (once), CPanOpen cleared without hardware,
    // and the panels reopened (once).
    void UpdateTitleOnIdle();

    // Frame hooks; the frame and the application also ask IsRunning.
    void OnDeviceRemoved();
    // After the instrument was lost: the rate read-outs grey, no warning icon, the
    // control panel's caption without a device.
    void ShowInstrumentGone();
    bool AcceptDroppedFile();
    // Records CPanOpen and AxisPanOpen (1 when the panel is open, which it closes).
    void RecordAndClosePanels();

    // Every command but Stop first lets a run that Stop ended finish its end (its
    // curves, the instrument) before it acts.
    bool OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) override;

    // Printing goes to ViewPrinting.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC& dc, CPrintInfo& info) override;

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType) override;
    void OnDraw(CDC& dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnScrolled() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  private:
    // Commands (tessarin_view_commands.cpp).
    void AddRunCommands();
    // The run control's enabling of a command (the document's data included).
    bool RunCommandEnabled(UINT id) const;
    void AddWindowCommands();
    void AddPrintingCommands();
    void OnFileOpen();
    void OnFilePrintPreview();

    // Time-tagged recording (tessarin_view_tttr.cpp, tessarin_view_tttr_filters.cpp).
    void AddTTTRCommands();
    void AddTTTRVariantCommands();
    bool TTTRCommandEnabled() const;
    void OnTTTRMode();
    void OnTTTRCorrelation();
    void OnFilteredTTTR();
    void RunTTTRVariantDialog(CTTTRRun& dialog, const char* statusText);
    // What every time-tagged dialog needs before it opens: a stopped histogram run
    // ended, the data cursor closed, the idle timer and rate read-outs off, the status
    // text. False when the dialog must not open.
    bool PrepareTTTRDialog(const char* statusText);
    // Back to histogramming after a time-tagged dialog (none after a loss).
    void ReconfigureAfterTTTRDialog();

    // The open panels and the trace map follow the model (new or loaded data).
    void SyncPanels();
    // The comment line shows the model's comment.
    void ShowComment();

    // Plot and read-out strip (tessarin_view_plot.cpp); Copy (tessarin_view_copy.cpp).
    void UpdateStatistics();
    void OnEditCopy();

    // Layout (tessarin_view_layout.cpp).
    void CaptureLayout();
    void ApplyLayout(int width, int height);
    void CreateToolTips();
    RECT ChildRect(int id);
    void MoveChild(int id, const ViewRect& rect, bool resize);

    // The owners come before the run control, which the control panel's sequencer
    // drives: the run control goes first.
    std::unique_ptr<ViewControlPanel> m_controlPanel;
    std::unique_ptr<ViewReadouts> m_readouts;
    std::unique_ptr<ViewTraceMap> m_traceMap;
    std::unique_ptr<ViewPrinting> m_printing;
    std::unique_ptr<ViewRunUi> m_runUi;
    std::unique_ptr<RunControl> m_run;
    HBRUSH m_whiteBrush = nullptr;

    bool m_layoutCaptured = false;
    ViewTemplateLayout m_initialLayout{};
    ViewLayoutNow m_layout{};
    CToolTipCtrl m_tooltip;
};
