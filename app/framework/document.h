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
    // The document's file; with addToMRU it enters the application's recent-file
    // list. The base also makes the path the title.
    virtual void SetPathName(const std::string& path, BOOL addToMRU = TRUE);
    const std::string& GetTitle() const { return m_strTitle; }
    // The title; the frames of the views show it in their captions.
    virtual void SetTitle(const std::string& title);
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

    // File commands (document_file.cpp). The base reads and writes nothing: a
    // document with files overrides OnOpenDocument and OnSaveDocument.
    virtual BOOL OnOpenDocument(const std::string& path);
    virtual BOOL OnSaveDocument(const std::string& path);
    // Before the data go (close, New, Open): TRUE when the caller may go on. The base
    // asks "Save changes to %1?" for modified data and saves on Yes.
    virtual BOOL SaveModified();
    // Saves to path, or asks for a name first when path is empty (Save As). With
    // replace the saved name becomes the document's path. TRUE when saved.
    virtual BOOL DoSave(const std::string& path, BOOL replace = TRUE);
    // Save: to the document's path, asking for a name when it has none.
    BOOL DoFileSave();
    // The name a save under path really writes (the base: path itself); the path,
    // title and recent-file entry take this name.
    virtual std::string SavedPathName(const std::string& path) const { return path; }

    // Document strings of the template ("\n"-separated), set by the template: the
    // new-document title, the filter name and the default extension of the dialogs.
    std::string m_strDocStrings;
    std::string GetDocString(int index) const;

  private:
    std::string m_strPathName;
    std::string m_strTitle;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
};
