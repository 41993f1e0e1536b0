#pragma once
// CPreviewView: the print preview. While it shows, it stands in the frame for the view
// it previews (frame_preview.cpp). Each page is drawn by that view's own printing
// virtuals onto a metafile whose reference device is the printer, so the page is laid
// out with the printer's metrics (pixels, millimetres, dpi) exactly as on paper and is
// only scaled to the screen when played back.
//
// The preview bar, a dialog bar along the top of the frame, carries the preview
// commands below; the preview enables its buttons and sets the one/two-page text.

#include <windows.h>

#include <map>

#include "dialog.h"
#include "view.h"

constexpr UINT AFX_ID_PREVIEW_CLOSE = 58112;
constexpr UINT AFX_ID_PREVIEW_NUMPAGE = 58113;
constexpr UINT AFX_ID_PREVIEW_NEXT = 58114;
constexpr UINT AFX_ID_PREVIEW_PREV = 58115;
constexpr UINT AFX_ID_PREVIEW_PRINT = 58116;
constexpr UINT AFX_ID_PREVIEW_ZOOMIN = 58117;
constexpr UINT AFX_ID_PREVIEW_ZOOMOUT = 58118;

class CFrameWnd;

// A child dialog docked along the top of a frame; its buttons' commands go through the
// frame's routing (so the active view, the preview, gets them first).
class CDialogBar : public CDialog {
  public:
    CDialogBar() : CDialog(0) {}
    BOOL Create(CFrameWnd* frame, UINT templateId);
    // Height of the bar in pixels (its template's).
    int Height() const;
    // Runs the update handlers of the bar's buttons through the frame's routing.
    void UpdateButtons();
    // Tool tips over the buttons: the part after the newline of each command's string.
    void EnableToolTips();
    bool OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) override;

  protected:
    // Enter and Escape do not end the bar.
    void OnOK() override {}
    void OnCancel() override {}

  private:
    CFrameWnd* m_frame = nullptr;
    HWND m_toolTips = nullptr;  // a child of the bar: ends with it
};

class CPreviewView : public CView {
  public:
    CPreviewView();
    ~CPreviewView() override;

    // Binds the preview to printView and gets the printer: printView's
    // OnPreparePrinting with a preview CPrintInfo (the default printer, no dialog).
    // FALSE when no printer can be had.
    BOOL SetPrintView(CView* printView);
    CView* GetPrintView() const { return m_printView; }
    void SetToolBar(CDialogBar* bar) { m_toolBar = bar; }
    CDialogBar* GetToolBar() const { return m_toolBar; }

    UINT GetCurrentPage() const { return m_page; }
    UINT GetPageCount() const;
    int GetPagesShown() const { return m_pagesShown; }
    int GetZoom() const { return m_zoom; }

    // The document changed: the pages are drawn again.
    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
    // The whole sheet of the printer's paper, in the printer's pixels.
    SIZE PaperPixels() const;

  protected:
    BOOL CreateViewWindow(HWND parent, UINT id) override;
    int OnCreate(CREATESTRUCTA& cs) override;
    void OnDraw(CDC& dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The bar's commands.
    virtual void OnPreviewClose();
    virtual void OnPreviewPrint();
    void OnNextPage();
    void OnPrevPage();
    void OnNumPageChange();
    void OnZoomIn();
    void OnZoomOut();

    CFrameWnd* Frame() const;

  private:
    HENHMETAFILE PageMetafile(UINT page);
    void DropPages();
    void SetPage(UINT page);
    void Changed();  // repaint, scroll range, bar buttons
    SIZE PageOnScreen() const;
    void UpdateScrollBars();
    void Scroll(int bar, UINT code);

    CView* m_printView = nullptr;
    CDialogBar* m_toolBar = nullptr;
    CPrintInfo m_info;
    HDC m_printer = nullptr;
    std::map<UINT, HENHMETAFILE> m_pages;
    UINT m_page = 1;
    int m_pagesShown = 1;
    int m_zoom = 0;  // 0 whole page, 1 and 2 closer
    POINT m_scroll{};
};
