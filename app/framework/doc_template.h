#pragma once
// CSingleDocTemplate: the one document of a single-document program with its frame
// and view, made from one resource id (frame menu, accelerators, icon, tool bar and
// the document strings "window title\n\nnew name\nfilter name\n.ext\ntype id\ntype name").
//
// The first OpenDocumentFile makes the document, then the frame (LoadFrame), then the
// view in it, then runs New or Open, then the view's OnInitialUpdate, and shows the
// frame. Later calls reuse all three: the document's SaveModified first, then New or
// Open. The template owns the three objects; the frame is the program's main window.

#include <functional>
#include <memory>
#include <string>

#include "document.h"
#include "frame_wnd.h"
#include "view.h"

class CSingleDocTemplate {
  public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<std::unique_ptr<CFrameWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<CView>()>;

    CSingleDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame,
                       ViewFactory view);
    ~CSingleDocTemplate();

    // path "" makes a new document. Null when the document could not be made or the
    // file not opened (or the user kept the old data); an existing document is kept.
    CDocument* OpenDocumentFile(const std::string& path, int showCommand = SW_SHOWNORMAL);

    CDocument* GetDocument() const { return m_document.get(); }
    CFrameWnd* GetFrame() const { return m_frame.get(); }
    CView* GetView() const { return m_view.get(); }
    UINT GetResourceId() const { return m_resourceId; }
    std::string GetDocString(int index) const;

  private:
    bool CreateObjects();

    UINT m_resourceId;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::string m_strings;
    // Destroyed view first, then frame, then document (reverse order of members).
    std::unique_ptr<CDocument> m_document;
    std::unique_ptr<CFrameWnd> m_frame;
    std::unique_ptr<CView> m_view;
    bool m_shown = false;
    bool m_initialised = false;
};
