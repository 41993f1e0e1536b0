#pragma once
// CDocument: the data a frame shows through its views. A command target: commands the
// active view does not handle reach its document next (frame_wnd.h).

#include <string>
#include <vector>

#include "cmd_target.h"

class CView;

class CDocument : public CCmdTarget {
  public:
    CDocument() = default;
    ~CDocument() override;

    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title) { m_strTitle = title; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // The views showing this document (a view adds itself when created).
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Tells every view but sender that the document changed (CView::OnUpdate).
    void UpdateAllViews(CView* sender, LPARAM hint = 0, void* hintObject = nullptr);

    // A new, empty document: DeleteContents, not modified.
    virtual BOOL OnNewDocument();
    virtual void DeleteContents() {}

  private:
    std::string m_strPathName;
    std::string m_strTitle;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
};
