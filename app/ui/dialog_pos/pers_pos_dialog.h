#pragma once
// CPersPosDialog: the base of the dialogs that reopen where the user left them and
// keep values of their own in the user profile, each in its own section. The
// position ("WindowPosX", "WindowPosY": the top-left corner in screen pixels) is
// restored in OnInitDialog and stored by SaveWindowPos, which a subclass calls in its
// close path before the window goes away.

#include <memory>
#include <string>

#include "dialog.h"
#include "dialog_position.h"

class ProfileStore;

class CPersPosDialog : public CDialog {
  public:
    // The template is given later, when the subclass creates its modeless window.
    CPersPosDialog(const char* section, CWnd* owner);
    CPersPosDialog(const char* section, UINT templateId, CWnd* owner);
    ~CPersPosDialog() override;

    // Non-zero: minimised (nothing written), or the second write succeeded.
    int SaveWindowPos();

    // A null section means this dialog's own section.
    int GetProfileIntRange(const char* section, const char* key, int min, int max,
                           int defaultValue);
    int WriteProfileInt(const char* section, const char* key, int value);
    float GetProfileFloatRange(const char* section, const char* key, float min, float max,
                               float defaultValue);
    int WriteProfileFloat(const char* section, const char* key, float value);

    // The profile every position-remembering dialog uses; null: the program's profile.
    static void SetProfileStore(ProfileStore* store);

  protected:
    // Creates the controls (the base's initialisation), then moves the window to the
    // stored position; always 1.
    BOOL OnInitDialog() override;

    int m_virtualWidth = 0;
    int m_virtualHeight = 0;

  private:
    DialogProfile& Profile();

    std::string m_section;
    std::unique_ptr<DialogProfile> m_profile;
};
