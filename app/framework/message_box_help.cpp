/*
 * Shows message boxes through MessageBoxIndirect, so a Help button can call the application's help
 * target with the box's context.
 */
#include "message_box_help.h"

#include "app_object.h"
#include "help_target.h"

CHelpTarget* AfxGetHelpTarget() {
    // Null when there is no application object or it does not derive from CHelpTarget.
    return dynamic_cast<CHelpTarget*>(AfxGetApp());
}

namespace {

// The box's Help button: the context it was shown with goes to the application's help.
void CALLBACK HelpButtonPressed(LPHELPINFO info) {
    CHelpTarget* help = AfxGetHelpTarget();
    if (help && info) help->WinHelp(info->dwContextId, HELP_CONTEXT);
}

}  // namespace

int MessageBoxWithHelp(HWND owner, const std::string& text, UINT style, DWORD helpContext) {
    CWinApp* app = AfxGetApp();
    MSGBOXPARAMSA box{};
    box.cbSize = sizeof box;
    box.hwndOwner = owner;
    box.hInstance = ::GetModuleHandleA(nullptr);
    box.lpszText = text.c_str();
    box.lpszCaption = app && !app->m_appTitle.empty() ? app->m_appTitle.c_str() : nullptr;
    // The Help button appears only for a nonzero context; the callback then gets that context in
    // the HELPINFO.
    box.dwStyle = style | (helpContext != 0 ? MB_HELP : 0);
    box.dwContextHelpId = helpContext;
    box.lpfnMsgBoxCallback = &HelpButtonPressed;
    box.dwLanguageId = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
    return ::MessageBoxIndirectA(&box);
}
