/*
 * Builds and keeps the one document, frame and view from the factories, and runs New or Open on
 * them. CreateObjects makes the three in order and undoes its steps on any failure, so either all
 * three members are set or none is. OpenDocumentFile then reuses them. It asks SaveModified before
 * replacing the data, and it initialises the view and shows the frame only the first time.
 */
#include "doc_template.h"

#include "app_object.h"

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, DocumentFactory document,
                                       FrameFactory frame, ViewFactory view)
    : m_resourceId(resourceId),
      m_makeDocument(std::move(document)),
      m_makeFrame(std::move(frame)),
      m_makeView(std::move(view)) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // The view goes first and the frame's window is destroyed before its object; the document goes
    // last.
    m_view.reset();
    if (m_frame && m_frame->m_hWnd) m_frame->DestroyWindow();
    m_frame.reset();
    m_document.reset();
}

std::string CSingleDocTemplate::GetDocString(int index) const {
    CDocument probe;
    // A throwaway CDocument reuses the document's string parser. Before CreateObjects has loaded
    // the strings, they are loaded from the resource on each call.
    probe.m_strDocStrings = m_strings.empty() ? AfxLoadString(m_resourceId) : m_strings;
    return probe.GetDocString(index);
}

bool CSingleDocTemplate::CreateObjects() {
    m_strings = AfxLoadString(m_resourceId);
    m_document = m_makeDocument();
    if (!m_document) return false;
    m_document->m_strDocStrings = m_strings;
    m_frame = m_makeFrame();
    // When LoadFrame fails, the document made just before is dropped too, which keeps the
    // all-or-none rule.
    if (!m_frame || !m_frame->LoadFrame(m_resourceId)) {
        m_frame.reset();
        m_document.reset();
        return false;
    }
    m_view = m_makeView();
    if (!m_view || !m_view->Create(m_frame.get(), m_document.get())) {
        m_view.reset();
        m_frame->DestroyWindow();
        m_frame.reset();
        m_document.reset();
        return false;
    }
    return true;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const std::string& path, int showCommand) {
    if (!m_document) {
        if (!CreateObjects()) return nullptr;
    } else if (!m_document->SaveModified()) {
        return nullptr;
    }
    if (path.empty()) {
        m_document->SetPathName("", FALSE);
        // Index 2 is the new-document name: for "Doc\n\nNew\n..." it gives "New".
        m_document->SetTitle(GetDocString(2));
        if (!m_document->OnNewDocument()) return nullptr;
    } else {
        if (!m_document->OnOpenDocument(path)) return nullptr;
        m_document->SetPathName(path);
    }
    // Runs once: OnInitialUpdate and making the frame the application's main window happen only on
    // the first successful open.
    if (!m_initialised) {
        m_initialised = true;
        m_view->OnInitialUpdate();
        if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = m_frame.get();
    }
    if (!m_shown) {
        m_shown = true;
        m_frame->ShowWindow(showCommand);
        m_frame->UpdateWindow();
    }
    return m_document.get();
}
