#pragma once
// CDialog: a dialog built from a dialog template of the program's resources, run
// modally (DoModal) or modelessly (Create).
//
// A dialog gets its messages as every window does (wnd.h): the dialog manager calls
// FrameworkDialogProc (dialog.cpp), which binds the dialog on WM_INITDIALOG and then
// hands every message to OnMessage. CDialog adds OnInitDialog, and turns the OK and
// Cancel commands (Enter, Escape, the buttons IDOK and IDCANCEL) into OnOK and
// OnCancel; other commands are routed through the dialog's own command handlers
// (AddCommand). The default handling of a dialog's message is the dialog manager's.

#include "wnd.h"

class CDataExchange;

class CDialog : public CWnd {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally; the result of EndDialog, or -1 when it could not be created.
    virtual INT_PTR DoModal();
    // Creates the dialog modelessly (visible when its template says so).
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(INT_PTR result);

    // Runs DoDataExchange; saveAndValidate reads the controls into the members.
    // Returns FALSE when a value failed its check (the user was told, focus is on it).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Keyboard navigation (Tab, Enter, Escape) of a modeless dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDHelp = 0;

  protected:
    // Default: UpdateData(FALSE), focus to the first control; return TRUE.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* /*dx*/) {}
    // Default OK: exchange and validate, then EndDialog(IDOK).
    virtual void OnOK();
    // Default Cancel: EndDialog(IDCANCEL).
    virtual void OnCancel();
    bool OnCommand(int id, int code, HWND control) override;

    bool IsModal() const { return m_modal; }

    UINT m_templateId;
    CWnd* m_pParentWnd;

  private:
    friend INT_PTR CALLBACK FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM);
    bool m_modal = false;
};
