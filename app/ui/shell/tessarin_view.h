#pragma once
// CTessarinView: the main view on form 101. This file holds its shell: the run control
// with its timers and the Start and Stop commands, the status text, the mode label on
// the first idle moments, Open, and the hooks that the document and the frame call.
// The plot, the read-outs and the panels are added by the windows that own them.

#include <memory>
#include <string>

#include "form_view.h"
#include "new_preview.h"
#include "run_control.h"
#include "tool_tip.h"
#include "view_layout.h"

class CHistogram;
class CTTTRRun;
class CMainFrame;
class CTessarinDoc;
class ViewRunUi;
class ShellSequencer;

extern const char* const kModeLabelNoDevice;  // "File Viewing Mode"

class CTessarinView : public CFormView,
                      public PageSetupOwner,
                      public PrintOptionsView {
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
    void RefreshTraceMap();
    void TakeTraceMapFromDialog();
    void ShowComment();
    void SetOpenedPath(const std::string& path) { m_openedPath = path; }

    // Frame hooks.
    int IsRunning() const;
    void OnDeviceRemoved();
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

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType) override;

  private:
    void AddRunCommands();
    void AddPrintingCommands();
    void PrintHeader(CDC& dc, const PageGeometry& g);
    void PrintPlot(CDC& dc, const PageGeometry& g);
    void PrintCurveDetails(CDC& dc, const PageGeometry& g, int page);

    // Filtered and correlating time-tagged modes.
    void AddTTTRVariantCommands();
    void OnTTTRCorrelation();
    void OnFilteredTTTR();
    void RunTTTRVariantDialog(CTTTRRun& dialog, const char* statusText);

    std::unique_ptr<ShellSequencer> m_sequencer;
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
