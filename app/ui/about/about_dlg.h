#pragma once
// CAboutDlg: the About box with the product line, the legal notice, the version block
// and the device text, and the maker's three services. "Request Support" and "Check
// for Updates" are off while a measurement runs or while their dialog is not part of
// the program.

#include <functional>
#include <string>

#include "dialog.h"

struct AboutTexts;

class CAboutDlg : public CDialog {
  public:
    struct Actions {
        std::function<void()> requestSupport;   // null: the button is disabled
        std::function<void()> checkForUpdates;  // null: the button is disabled
        std::function<void()> visitWebsite;
        std::function<bool()> measurementRunning;  // null: none runs
    };

    CAboutDlg(const AboutTexts& texts, Actions actions, CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;

  private:
    void Run(const std::function<void()>& action);

    const AboutTexts& m_texts;
    Actions m_actions;
};
