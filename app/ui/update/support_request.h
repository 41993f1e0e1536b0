#pragma once
// CSupportRequest: "Support Info". Shows the device and system information a support
// enquiry needs, puts it on the clipboard as soon as the dialog opens, and offers a
// button that opens the support page in the web browser. The page is the program's
// built-in https address (support_page.h), never one from a setting or the text.

#include <string>

#include "framework.h"

class CSupportRequest : public CDialog {
  public:
    CSupportRequest(const std::string& text, CWnd* parent);

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnShowWindow(BOOL show, UINT status);
    void OnOpenSupportPage();

  private:
    std::string m_text;
    CWnd m_richEdit;
};
