/*
 * Keeps each dialog's screen position and its own values in a profile section named by the
 * subclass. The store is looked up at first use: the one set through SetProfileStore, else the
 * program's profile. OnInitDialog moves the window to the corner Restore returns, and
 * SaveWindowPos writes the current corner back. The profile helpers pass straight through to that
 * section's DialogProfile.
 */
#include "pers_pos_dialog.h"

#include "model_services.h"

namespace {
// Shared by every instance. A dialog that has already made its DialogProfile keeps its store after
// a change.
ProfileStore* g_store = nullptr;
}

void CPersPosDialog::SetProfileStore(ProfileStore* store) {
    g_store = store;
}

CPersPosDialog::CPersPosDialog(const char* section, CWnd* owner)
    : CPersPosDialog(section, 0, owner) {}

// A null section becomes an empty name.
CPersPosDialog::CPersPosDialog(const char* section, UINT templateId, CWnd* owner)
    : CDialog(templateId, owner), m_section(section ? section : "") {}

CPersPosDialog::~CPersPosDialog() = default;

DialogProfile& CPersPosDialog::Profile() {
    // The store is chosen at first use, so a test can set it after construction.
    if (!m_profile) {
        ProfileStore* store = g_store ? g_store : DefaultModelServices().profile;
        m_profile = std::make_unique<DialogProfile>(*store, m_section);
    }
    return *m_profile;
}

BOOL CPersPosDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_virtualWidth = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    m_virtualHeight = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT r{};
    GetWindowRect(&r);
    // Restore gets the size of the virtual screen (all monitors) and the window's current corner.
    WindowPoint at = Profile().Restore(m_virtualWidth, m_virtualHeight, {r.left, r.top});
    // Only the position changes; the width and height stay those of the template.
    MoveWindow(at.x, at.y, r.right - r.left, r.bottom - r.top, TRUE);
    return TRUE;
}

int CPersPosDialog::SaveWindowPos() {
    // A minimised window has no useful corner, so nothing is written and 1 is returned.
    if (::IsIconic(m_hWnd)) return 1;
    RECT r{};
    GetWindowRect(&r);
    return Profile().Save(false, {r.left, r.top}) ? 1 : 0;
}

int CPersPosDialog::GetProfileIntRange(const char* section, const char* key, int min, int max,
                                       int defaultValue) {
    return Profile().GetProfileIntRange(section, key, min, max, defaultValue);
}

int CPersPosDialog::WriteProfileInt(const char* section, const char* key, int value) {
    return Profile().WriteProfileInt(section, key, value) ? 1 : 0;
}

float CPersPosDialog::GetProfileFloatRange(const char* section, const char* key, float min,
                                           float max, float defaultValue) {
    return Profile().GetProfileFloatRange(section, key, min, max, defaultValue);
}

int CPersPosDialog::WriteProfileFloat(const char* section, const char* key, float value) {
    return Profile().WriteProfileFloat(section, key, value) ? 1 : 0;
}
