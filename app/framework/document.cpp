/*
 * Keeps the document's list of views and the document pointer in each view in step. Adding a view
 * twice changes nothing. RemoveView clears the view's pointer only when it names this document,
 * while the destructor clears the pointer of every listed view. UpdateAllViews skips the sender.
 */
#include "document.h"

#include <algorithm>

#include "view.h"

CDocument::~CDocument() {
    // Views outliving their document must not call it.
    for (CView* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    if (view->m_pDocument == this) view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* hintObject) {
    for (CView* view : m_views) {
        if (view != sender) view->OnUpdate(sender, hint, hintObject);
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}
