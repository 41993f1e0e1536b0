#pragma once
// CPageSetupDlg: "Page Setup". Edits the main view's six print options and offers the
// comment editor. Its two users are the main view and the print preview; each is a
// PageSetupOwner, so the dialog knows neither class.

#include "framework.h"
#include "print_layout.h"

// What the dialog needs of whoever runs it.
class PageSetupOwner {
  public:
    virtual ~PageSetupOwner() = default;
    // The options the dialog starts from.
    virtual PrintOptions GetPageSetupOptions() const = 0;
    // Runs the File Comment command of the owner's document.
    virtual void EditDocumentComment() = 0;
};

class CPageSetupDlg : public CDialog {
  public:
    // Both owners null; the caller fills the owner and the six options before DoModal.
    explicit CPageSetupDlg(CWnd* parent);

    PageSetupOwner* m_pView = nullptr;
    PageSetupOwner* m_pPreview = nullptr;  // takes precedence over the view

    int m_printDate = 0;
    int m_printFileName = 0;
    int m_printFileDate = 0;
    int m_printComment = 0;
    int m_printLegend = 0;
    int m_printCurveDetails = 0;

    void SetOptions(const PrintOptions& options);
    PrintOptions GetOptions() const;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnEditComment();

  private:
    PageSetupOwner* Owner() const { return m_pPreview != nullptr ? m_pPreview : m_pView; }
};
