/*
 * Runs dialog templates through one dialog procedure. The procedure binds the CDialog object on
 * WM_INITDIALOG and passes each message to its OnMessage under a MessageScope. DoModal and Create
 * pass the object's pointer as the creation parameter that the procedure reads. m_modal decides
 * whether EndDialog ends the modal loop or destroys the window. The OK and Cancel commands reach
 * OnOK and OnCancel through OnCommand. OnOK validates with UpdateData(TRUE) before it ends the
 * dialog, so a failed check keeps the dialog open.
 */
#include "dialog.h"

#include "app_object.h"
#include "data_exchange.h"
#include "handler_guard.h"
#include "message_scope.h"

namespace {
// Messages whose result a dialog procedure returns itself instead of through the
// message-result slot.
bool AnswersDirectly(UINT msg) {
    // For these messages the dialog procedure's return value itself is the answer, for instance
    // the brush of the WM_CTLCOLOR range.
    return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ||
           msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM ||
           msg == WM_QUERYDRAGICON;
}
}  // namespace

// The dialog procedure of every CDialog (modal and modeless).
INT_PTR CALLBACK FrameworkDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // Until WM_INITDIALOG binds the object, the handle has no object, so any earlier message goes
    // back to the dialog manager as FALSE.
    if (!wnd && msg == WM_INITDIALOG) {
        // lParam is the pointer that DoModal, Create or CFormView::CreateViewWindow passed. Each
        // of them cast it to CWnd* first, so this cast gets the same address back.
        auto* dialog = reinterpret_cast<CWnd*>(lParam);  // a CDialog or a form view
        dialog->Bind(hwnd);
        wnd = dialog;
    }
    if (!wnd) return FALSE;

    LRESULT result = 0;
    bool handled;
    bool toDialogManager;
    {
        MessageScope scope(wnd, msg, wParam, lParam);
        handled = GuardedOnMessage(wnd, msg, wParam, lParam, &result);
        toDialogManager = scope.toDialogManager;
    }
    // The scope above has ended before OnFinalMessage runs, because OnFinalMessage may delete the
    // object that wnd points to.
    if (msg == WM_NCDESTROY) {
        wnd->OnFinalMessage();  // may delete the dialog
        return FALSE;
    }
    // FALSE lets the dialog manager apply its default handling.
    if (!handled || toDialogManager) return FALSE;
    if (AnswersDirectly(msg)) return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {
    m_isDialog = true;
}

CDialog::~CDialog() {
    // A modal dialog's window is already gone when DoModal returns. Only a modeless window that
    // still exists is unlinked from this object, if its property names this object, and then
    // destroyed.
    if (m_hWnd && ::IsWindow(m_hWnd) && !m_modal) {
        HWND hwnd = m_hWnd;
        if (::GetPropA(hwnd, kObjectProperty) == this) ::RemovePropA(hwnd, kObjectProperty);
        ::DestroyWindow(hwnd);
    }
    m_hWnd = nullptr;
}

// The owner is the parent's window, else the application's main window, else no owner.
static HWND OwnerOf(CWnd* parent) {
    if (parent && parent->m_hWnd) return parent->m_hWnd;
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}

INT_PTR CDialog::DoModal() {
    // The flag is set before the modal loop starts, because EndDialog and PreTranslateMessage read
    // it while the loop runs.
    m_modal = true;
    INT_PTR rc = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId),
                                   OwnerOf(m_pParentWnd), FrameworkDialogProc,
                                   reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
    // DialogBoxParamA returns only after the window is destroyed (or -1 when it could not be
    // made), so the handle is cleared here.
    m_modal = false;
    m_hWnd = nullptr;
    return rc;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    // A null parent keeps the one given to the constructor.
    if (parent) m_pParentWnd = parent;
    m_modal = false;
    HWND hwnd = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                     OwnerOf(m_pParentWnd), FrameworkDialogProc,
                                     reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
    // m_hWnd is set during WM_INITDIALOG, inside this call, by FrameworkDialogProc's Bind.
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

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // A modal dialog's own loop already does this navigation, so only a modeless dialog needs
    // IsDialogMessageA.
    return !m_modal && m_hWnd && ::IsDialogMessageA(m_hWnd, msg);
}

bool CDialog::OnCommand(int id, int code, HWND control) {
    // A command without a control, such as one from a menu or an accelerator, counts whatever its
    // notification code is.
    if (id == IDOK && (code == BN_CLICKED || !control)) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL && (code == BN_CLICKED || !control)) {
        OnCancel();
        return true;
    }
    return CWnd::OnCommand(id, code, control);
}

bool CDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return true;
    }
    return CWnd::OnMessage(msg, wParam, lParam, result);
}
