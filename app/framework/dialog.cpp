#include "dialog.h"

#include "app_object.h"
#include "data_exchange.h"

// The dialog procedure of every CDialog (modal and modeless).
INT_PTR CALLBACK FrameworkDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* dialog = static_cast<CDialog*>(::GetPropA(hwnd, kDialogProperty));
    if (!dialog && msg == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        ::SetPropA(hwnd, kDialogProperty, dialog);
        dialog->m_hWnd = hwnd;
    }
    if (!dialog) return FALSE;

    LRESULT result = 0;
    bool handled = dialog->OnMessage(msg, wParam, lParam, &result);
    if (msg == WM_NCDESTROY) {
        ::RemovePropA(hwnd, kDialogProperty);
        dialog->OnFinalMessage();  // may delete the dialog
        return FALSE;
    }
    if (!handled) return FALSE;
    // WM_INITDIALOG answers with its own value (focus set or not); the others
    // through the message-result slot.
    if (msg == WM_INITDIALOG) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd) && !m_modal) {
        ::RemovePropA(m_hWnd, kDialogProperty);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

static HWND OwnerOf(CWnd* parent) {
    if (parent && parent->m_hWnd) return parent->m_hWnd;
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}

INT_PTR CDialog::DoModal() {
    m_modal = true;
    INT_PTR rc = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId),
                                   OwnerOf(m_pParentWnd), FrameworkDialogProc,
                                   reinterpret_cast<LPARAM>(this));
    m_modal = false;
    m_hWnd = nullptr;
    return rc;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    if (parent) m_pParentWnd = parent;
    m_modal = false;
    HWND hwnd = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                     OwnerOf(m_pParentWnd), FrameworkDialogProc,
                                     reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr;
}

void CDialog::EndDialog(INT_PTR result) {
    if (m_modal) {
        ::EndDialog(m_hWnd, result);
    } else {
        DestroyWindow();
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.Succeeded() ? TRUE : FALSE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // the failed check keeps the dialog open
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (msg) {
        case WM_INITDIALOG:
            *result = OnInitDialog();
            return true;
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            auto control = reinterpret_cast<HWND>(lParam);
            if (id == IDOK && (code == BN_CLICKED || !control)) {
                OnOK();
                return true;
            }
            if (id == IDCANCEL && (code == BN_CLICKED || !control)) {
                OnCancel();
                return true;
            }
            return OnCommand(id, code, control);
        }
        default:
            return CWnd::OnMessage(msg, wParam, lParam, result);
    }
}
