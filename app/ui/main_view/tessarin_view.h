#pragma once
// CTessarinView: the main view on form 101. This file holds its shell: the run control
// with its timers and the Start and Stop commands, the status text, the mode label on
// the first idle moments, Open, and the hooks that the document and the frame call.
// The plot, the read-outs and the panels are added by the windows that own them.

#include <memory>
#include <string>

#include "control_panel_owner.h"
#include "data_cursor.h"
#include "form_view.h"
#include "new_preview.h"
#include "readout_owner.h"
#include "run_control.h"
#include "tool_tip.h"
#include "trace_map_owner.h"
#include "view_layout.h"

class CCtrlPan;
class CHistogram;
class CTTTRRun;
class CMainFrame;
class CSeqMode;
class CTessarinDoc;
class CTraceMap;
class ViewRunUi;
class CAxisPan;
class CBigMeter;
class CDataPointer;

extern const char* const kModeLabelNoDevice;  // "File Viewing Mode"

class CTessarinView : public CFormView,
                      public PageSetupOwner,
                      public PrintOptionsView,
                      public ReadoutOwner,
                      public ControlPanelOwner,
                      public TraceMapOwner {
  public:
    CTessarinView();
    ~CTessarinView() override;

    CTessarinDoc* GetDocument() const;
    CHistogram* Model() const;
    CMainFrame* MainFrame() const;
    RunControl& Run() { return *m_run; }

    void OnInitialUpdate() override;

    // Called on every idle pass (the application's OnIdle): once the instrument's
    // opening has finished, the mode label (once), CPanOpen cleared without hardware,
    // and the panels reopened (once).
    void UpdateTitleOnIdle();
    // Text of status pane 59142 while not running; null while running.
    const char* OnUpdateStatusReady();

    // Document hooks after New and Open.
    void SyncPanels();
    void RefreshTraceMap() override;
    void TakeTraceMapFromDialog() override;
    void ShowComment();
    void SetOpenedPath(const std::string& path) { m_openedPath = path; }

    // Frame hooks.
    int IsRunning() const;
    void OnDeviceRemoved();
    // After the instrument was lost: the rate read-outs grey, no warning icon, the
    // control panel's caption without a device.
    void ShowInstrumentGone();
    bool AcceptDroppedFile();
    // Records CPanOpen and AxisPanOpen (1 when the panel is open, which it closes).
    void RecordAndClosePanels();

    void OnFileOpen();

    // Printing.
    PrintOptions m_print;  // printDate ... printCurveDetails
    int GetPrintPageCount() const;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC& dc, CPrintInfo& info) override;
    void OnEndPrinting(CDC& dc, CPrintInfo& info) override;
    void OnPrint(CDC& dc, CPrintInfo& info) override;
    std::string FormatCollectionDetails(int block) const;
    // Width and height of bitmap resource id, with a palette of its colours; 0, 0 when
    // it cannot be loaded.
    static SIZE LoadPrintLogo(UINT id, CBitmap& bitmap, CPalette& palette);
    void OnPageSetup();
    void OnFilePrintPreview();
    PrintOptions GetPageSetupOptions() const override { return m_print; }
    void EditDocumentComment() override;
    PrintOptions GetPrintOptions() const override { return m_print; }
    void SetPrintOptions(const PrintOptions& options) override { m_print = options; }

    // Time-tagged recording (tessarin_view_tttr.cpp).
    void AddTTTRCommands();
    bool TTTRCommandEnabled() const;
    void OnTTTRMode();

    // Control panel, General Settings, SEQ configuration (tessarin_view_panels.cpp).
    void OnControlPanel();
    void SyncControlPanel();
    void UpdateControlPanelCaption();
    void OnGeneralSettings();
    void OnSeqConfig();
    CCtrlPan* ControlPanel() const { return m_controlPanel; }
    CSeqMode& SeqMode() { return *m_seqMode; }
    CHistogram& PanelModel() override { return *Model(); }
    bool MeasurementRunning() const override { return IsRunning() != 0; }
    void ControlPanelClosed() override { m_controlPanel = nullptr; }
    void OnStatusWindow() override;

    // Trace map (tessarin_view_trace_map.cpp).
    void OnTraceMap() override;
    CTraceMap* TraceMap() const { return m_traceMap; }
    CHistogram& TraceMapModel() override { return *Model(); }
    bool IsMeasuring() const override { return IsRunning() != 0; }
    void UpdateControlPanelTraceStatus() override;
    void RedrawAllViews() override;
    void RepaintPlotArea() override;
    void OpenCurveDetails(int trace, int block) override;
    void TraceMapClosed() override { m_traceMap = nullptr; }

    // Every command but Stop first lets a run that Stop ended finish its end (its
    // curves, the instrument) before it acts.
    bool OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) override;
    // That end now, for the control panel; false when it cannot run yet.
    bool EndStoppedRun() override;

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType) override;

    // Axis panel, big read-outs and data cursor.
  public:
    void OnAxisPanel();
    void SyncAxisPanel();
    void OpenBigMeter(int index);
    void RepaintBigMeters();
    void OnDataCursor();
    void UpdateCursorColor() override;
    void SetHold();
    void ClearHold();
    void SetHoldLock();
    void ClearHoldLock();
    int IsHoldLocked() const;
    int QueryHold();
    // The data-cursor crosses over the plot (after the plot is drawn).
    void DrawCursorCross(CDC& dc);
    // An arrow key's step of the cursor (+1 right, -1 left).
    void StepCursor(int direction);
    CAxisPan* AxisPanel() const { return m_axisPan; }
    CBigMeter* BigMeter(int index) const { return m_bigMeters[index]; }
    CDataPointer* DataCursor() const { return m_dataCursor; }
    const DataCursorState& Cursor() const { return m_cursor; }
    BOOL PreTranslateMessage(MSG* msg) override;

  private:
    void AddReadoutCommands();
    void ReopenAxisPanel();
    int CloseAxisPanelForExit();
    void CloseReadoutWindows();
    void OnReadoutMouse(UINT msg, LPARAM lParam);
    bool TranslateCursorKey(const MSG& msg);
    void OnCursorClick(POINT at);
    RECT PlotFrameNow() const;
    RECT PlotAreaNow() const;
    void DrawCrossAt(CDC& dc, const RECT& plotArea, DisplayPoint at, COLORREF colour);
    CHistogram& ReadoutModel() override { return *Model(); }
    HWND ReadoutWindow() override { return m_hWnd; }
    void RedrawPlot() override;
    void AxisPanelClosed() override { m_axisPan = nullptr; }
    void BigMeterClosed(int index) override;
    bool HoldActive() override { return m_cursor.Hold(); }
    void CursorKey(WPARAM virtualKey, bool down) override;
    void DataCursorClosed() override { m_dataCursor = nullptr; }
    CAxisPan* m_axisPan = nullptr;
    CBigMeter* m_bigMeters[7] = {};
    CDataPointer* m_dataCursor = nullptr;
    std::unique_ptr<HoldSink> m_holdSink;
    DataCursorState m_cursor;

  private:
    void AddRunCommands();
    // The run control's enabling of a command (the document's data included).
    bool RunCommandEnabled(UINT id) const;
    void AddPrintingCommands();
    void PrintHeader(CDC& dc, const PageGeometry& g);
    void PrintPlot(CDC& dc, const PageGeometry& g);
    void PrintCurveDetails(CDC& dc, const PageGeometry& g, int page);

    // Filtered and correlating time-tagged modes.
    void AddTTTRVariantCommands();
    void OnTTTRCorrelation();
    void OnFilteredTTTR();
    void RunTTTRVariantDialog(CTTTRRun& dialog, const char* statusText);
    // What every time-tagged dialog needs before it opens: a stopped histogram run
    // ended, the data cursor closed, the idle timer and rate read-outs off, the status
    // text. False when the dialog must not open.
    bool PrepareTTTRDialog(const char* statusText);

    // Control panel, General Settings, SEQ configuration.
    void AddPanelCommands();
    void ReopenControlPanel();
    void SyncOpenControlPanel();
    // 1 when the panel was open (it is closed now), else 0.
    int CloseControlPanelForExit();
    CCtrlPan* m_controlPanel = nullptr;

    // Trace map.
    void CloseTraceMap();
    CTraceMap* m_traceMap = nullptr;
    TraceMapReadouts m_traceStats;  // the five texts per display trace

    std::unique_ptr<CSeqMode> m_seqMode;
    std::unique_ptr<ViewRunUi> m_runUi;
    std::unique_ptr<RunControl> m_run;
    std::string m_openedPath;
    HBRUSH m_whiteBrush = nullptr;

    // Plot, layout and read-outs.
  public:
    // OnUpdate's hint when hintObject is a RECT* (client coordinates) to redraw alone.
    static constexpr LPARAM kHintRect = 1;
    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
    // Redraws the curves' frame only (the measurement ticks).
    void InvalidatePlotArea();
    void UpdateStatistics();
    void OnEditCopy();
    const ViewLayoutNow& Layout() const { return m_layout; }

  protected:
    void OnDraw(CDC& dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnScrolled() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  private:
    void CaptureLayout();
    void ApplyLayout(int width, int height);
    void CreateToolTips();
    RECT ChildRect(int id);
    void MoveChild(int id, const ViewRect& rect, bool resize);

    bool m_layoutCaptured = false;
    ViewTemplateLayout m_initialLayout{};
    ViewLayoutNow m_layout{};
    CToolTipCtrl m_tooltip;
};
