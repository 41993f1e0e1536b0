#pragma once
// CDialog: a dialog built from a dialog template of the program's resources, run
// modally (DoModal) or modelessly (Create).
//
// How a dialog gets its messages (all in dialog.cpp): the dialog manager calls
// FrameworkDialogProc for every message; on WM_INITDIALOG it binds the window to its
// CDialog; from then on every message goes to the object's OnMessage. CDialog's own
// OnMessage turns WM_INITDIALOG into OnInitDialog, the OK and Cancel commands (Enter,
// Escape, the buttons with ids IDOK and IDCANCEL) into OnOK and OnCancel, and every
// other WM_COMMAND into OnCommand. Derived dialogs override these or OnMessage itself.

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

    UINT m_nIDHelp = 0;

  protected:
    // Default: UpdateData(FALSE), focus to the first control; return TRUE.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* /*dx*/) {}
    // Default OK: exchange and validate, then EndDialog(IDOK).
    virtual void OnOK();
    // Default Cancel: EndDialog(IDCANCEL).
    virtual void OnCancel();
    // Any other command (control id, notification code); true when handled.
    virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }

    bool IsModal() const { return m_modal; }

    UINT m_templateId;
    CWnd* m_pParentWnd;

  private:
    friend INT_PTR CALLBACK FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM);
    bool m_modal = false;
};
