/*
 * Shows the About box from texts built beforehand and sends its three service buttons to optional
 * callbacks; OnInitDialog enables each button by whether its callback is set and, for support and
 * updates, by whether a measurement runs.
 */
#include "about_dlg.h"

#include "about_texts.h"
#include "resource.h"

CAboutDlg::CAboutDlg(const AboutTexts& texts, Actions actions, CWnd* parent)
    : CDialog(IDD_ABOUTBOX, parent), m_texts(texts), m_actions(std::move(actions)) {
    AddCommand(IDC_ABOUT_REQUEST_SUPPORT, [this] { Run(m_actions.requestSupport); });
    AddCommand(IDC_ABOUT_CHECK_UPDATES, [this] { Run(m_actions.checkForUpdates); });
    AddCommand(IDC_ABOUT_VISIT_WEBSITE, [this] { Run(m_actions.visitWebsite); });
}

// A null action does nothing when its button is pressed.
void CAboutDlg::Run(const std::function<void()>& action) {
    if (action) action();
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_PRODUCT_LINE, m_texts.productLine);
    SetDlgItemText(IDC_ABOUT_LEGAL_NOTICE, m_texts.legalNotice);
    SetDlgItemText(IDC_ABOUT_VERSION_BLOCK, m_texts.versionBlock);
    SetDlgItemText(IDC_ABOUT_DEVICE_TEXT, m_texts.deviceText);
    // An unset measurementRunning counts as no measurement running.
    const bool running = m_actions.measurementRunning && m_actions.measurementRunning();
    auto enable = [this](int id, bool on) {
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(on ? TRUE : FALSE);
    };
    enable(IDC_ABOUT_REQUEST_SUPPORT, !running && m_actions.requestSupport != nullptr);
    enable(IDC_ABOUT_CHECK_UPDATES, !running && m_actions.checkForUpdates != nullptr);
    // The website button stays enabled during a measurement.
    enable(IDC_ABOUT_VISIT_WEBSITE, m_actions.visitWebsite != nullptr);
    return TRUE;
}
