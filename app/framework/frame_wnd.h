#pragma once
// CFrameWnd: a top-level window with a menu, an optional tool bar and status bar, and
// a view filling the rest.
//
// Command routing: a command of the frame's menu, accelerators or tool bar goes to
// the active view, then the view's document, then the frame, then the application;
// the first with a handler runs it (cmd_target.h). The same order finds the update
// handlers, which run when a menu pops up and, for the tool bar and the status panes,
// when the program becomes idle. A command nobody handles shows disabled.

#include <functional>
#include <memory>

#include "controls.h"
#include "tool_bar.h"
#include "wnd.h"

class CDialogBar;
class CDocument;
class CPreviewView;
class CView;

// What the frame's preview mode changed and gives back when the preview ends.
struct CPrintPreviewState {
    HMENU menu = nullptr;
    HACCEL accelerators = nullptr;
    bool toolBarShown = false;
    CView* viewActive = nullptr;  // the view that was active when the preview began
};

class CFrameWnd : public CWnd {
  public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame (menuId 0: no menu); the class is registered on demand.
    BOOL Create(const char* title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}, UINT menuId = 0);
    // The accelerator table of the program's resources used while this frame is active.
    BOOL LoadAccelTable(UINT id);
    // Creates the frame from the resources of id (frame_wnd_load.cpp): its menu,
    // accelerators, icon and, as title, the first line of string id. PreCreateFrame
    // may change the rectangle first.
    BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW);
    // The caption from the active document's title: "title - application".
    virtual void OnUpdateFrameTitle();

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view) { m_pActiveView = view; }
    CDocument* GetActiveDocument() const;

    // The bars the frame lays out and updates (not owned).
    void SetToolBar(CToolBar* bar) { m_pToolBar = bar; }
    void SetStatusBar(CStatusBar* bar) { m_pStatusBar = bar; }
    // Places the tool bar at the top, the status bar at the bottom, the view between.
    virtual void RecalcLayout();

    // Active view (and its document), frame, application.
    bool OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) override;
    // Accelerators.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Update handlers of the tool bar and the status panes.
    void OnIdleUpdateCmdUI() override;

    // Print preview (frame_preview.cpp). BeginPrintPreview puts the preview that
    // makePreview makes in place of printView, with the dialog bar of template barId at
    // the top; the menu, the accelerators and the tool bar go while it shows. FALSE, and
    // nothing changed, when the preview cannot start (no printer, say).
    using PreviewFactory = std::function<std::unique_ptr<CPreviewView>()>;
    BOOL BeginPrintPreview(UINT barId, CView* printView, const PreviewFactory& makePreview);
    // Ends the preview (the preview's own Close command may call it).
    void ClosePrintPreview();
    BOOL IsInPrintPreview() const { return m_preview != nullptr; }
    CPreviewView* GetPreview() const;

    CToolBar* GetToolBar() const { return m_pToolBar; }
    CStatusBar* GetStatusBar() const { return m_pStatusBar; }

    // Fly-by prompts and tool tips from the string of each command, "prompt\ntip"
    // (frame_wnd_prompts.cpp): the prompt shows in the message pane while a menu item
    // is selected or the pointer rests on a tool-bar button.
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void SetMessageText(const std::string& text);

  protected:
    // The window's rectangle before creation (CW_USEDEFAULT in left: the system's).
    virtual void PreCreateFrame(RECT& /*rect*/) {}
    bool OnNotify(const NMHDR& header, LRESULT* result) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnInitMenuPopup(HMENU menu, UINT index, BOOL isSystemMenu) override;
    void OnDestroy() override;
    // Entering (preview TRUE) or leaving preview: the base hides and gives back the
    // menu, the accelerators, the tool bar and the previewed view.
    virtual void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state);

    HACCEL m_hAccelTable = nullptr;
    std::string m_strTitle;  // the application part of the caption

  private:
    CView* m_pActiveView = nullptr;
    CToolBar* m_pToolBar = nullptr;
    CStatusBar* m_pStatusBar = nullptr;
    std::string m_tipText;  // the tool tip being shown

    static constexpr UINT kPreviewEndedMessage = WM_APP + 0x3F10;
    struct PreviewSession;
    std::unique_ptr<PreviewSession> m_preview;
    // An ended preview, deleted once the message that may have ended it is done.
    std::unique_ptr<PreviewSession> m_endedPreview;
    void DeleteEndedPreview();
    int PreviewBarHeight(const RECT& client);
    void UpdatePreviewBar();
};
