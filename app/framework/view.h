#pragma once
// CView: a child window of a frame that shows a document.
//
// A view draws only in OnDraw(CDC&). The screen (OnPaint), the printer (OnPrint) and
// the print preview all call OnPrepareDC and then OnDraw with their own device
// context, so there is one drawing path; CDC::IsPrinting() tells the two apart.
// Commands the view does not handle go on to its document.

#include <functional>
#include <memory>

#include "print_info.h"
#include "wnd.h"

class CDC;
class CDocument;
class CFrameWnd;
class CPreviewView;

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// The print commands: with the print dialog, and direct on the default printer.
constexpr UINT kIdFilePrint = 57607;
constexpr UINT kIdFilePrintDirect = 57608;

class CView : public CWnd {
  public:
    ~CView() override;

    // Creates the view as a child of the frame, shows the document and becomes the
    // frame's active view.
    BOOL Create(CFrameWnd* frame, CDocument* document, UINT id = AFX_IDW_PANE_FIRST);
    CDocument* GetDocument() const { return m_pDocument; }

    // The view's own handlers, then the document's.
    bool OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) override;

    // Once, after the document template made the document, frame and view; the base
    // calls OnUpdate.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    // The frame the view is in, or null.
    CFrameWnd* GetParentFrame() const;

    // The document changed; the base repaints the whole view.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* hintObject);
    // Sets up a device context before OnDraw (mapping, fonts); info is null on screen.
    virtual void OnPrepareDC(CDC& /*dc*/, CPrintInfo* /*info*/) {}
    // One printed or previewed page: OnPrepareDC, then OnDraw.
    virtual void OnPrint(CDC& dc, CPrintInfo& info);

    // Printing (print_loop.cpp). OnPreparePrinting sets the page range and gets the
    // printer (the base: DoPreparePrinting); FALSE cancels the job. OnBeginPrinting and
    // OnEndPrinting bracket the job with the printer's context; OnPrepareDC may end it
    // early by clearing m_bContinuePrinting.
    virtual BOOL OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
    virtual void OnBeginPrinting(CDC& /*dc*/, CPrintInfo& /*info*/) {}
    virtual void OnEndPrinting(CDC& /*dc*/, CPrintInfo& /*info*/) {}
    // The print dialog (or, for a direct job, the default printer) into info->m_pd;
    // FALSE when cancelled or no printer could be had.
    BOOL DoPreparePrinting(CPrintInfo* info);
    // The print command: direct prints on the default printer without a dialog.
    void OnFilePrint(bool direct = false);
    // Registers the print commands (kIdFilePrint with the dialog, kIdFilePrintDirect).
    void AddPrintCommands();
    // Shows this view's pages in the preview that makePreview makes, with the dialog
    // bar of template barId (frame_preview.cpp); "Command failed." when it cannot.
    BOOL DoPrintPreview(UINT barId,
                        const std::function<std::unique_ptr<CPreviewView>()>& makePreview);

  protected:
    // Makes the view's window as a child of parent (a form view makes its dialog).
    virtual BOOL CreateViewWindow(HWND parent, UINT id);
    void OnDraw(CDC& dc) override = 0;
    void OnPaint() override;
    void OnDestroy() override;

  private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
