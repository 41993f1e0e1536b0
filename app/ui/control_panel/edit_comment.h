#pragma once
// CEditComment: the modal "File Title/Comment" dialog (template 166). The comment
// edit takes at most 255 characters and beeps when it refuses more.

#include <string>

#include "dialog.h"

class CHistogram;

class CEditComment : public CDialog {
  public:
    explicit CEditComment(CWnd* parent = nullptr);

    std::string m_comment;
    int m_length = 0;
    int m_modified = 0;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnCommand(int id, int code, HWND control) override;

  private:
    // The comment edit, which beeps when it refuses a character at its limit.
    class LimitedEdit : public CWnd {
      public:
        bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    };
    void TakeText();
    LimitedEdit m_edit;
    std::string m_shown;  // the text the dialog opened with
};

// The document's File Comment command: runs the dialog on the model's comment and on
// OK stores it. True when the document is to be marked modified (then the view shows
// the new comment).
bool RunFileComment(CWnd* parent, CHistogram& model);
