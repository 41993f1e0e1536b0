#pragma once
// CNewPreview: the print preview of the main view, with a Page Setup button on its bar.
// Made only by the framework's preview (through the factory the view hands it, which
// names the print options the preview's Page Setup edits).

#include "framework.h"
#include "page_setup_dlg.h"
#include "preview_view.h"
#include "print_layout.h"

// Keeps the print options that the preview's Page Setup edits (the main view's printing).
class PrintOptionsView {
  public:
    virtual ~PrintOptionsView() = default;
    virtual PrintOptions GetPrintOptions() const = 0;
    virtual void SetPrintOptions(const PrintOptions& options) = 0;
};

class CNewPreview : public CPreviewView, public PageSetupOwner {
  public:
    explicit CNewPreview(PrintOptionsView& printed);

    // Page Setup (button 1177): the previewed view's options into the dialog and, on
    // OK, back into the view; then every view of the document updates.
    void OnPageSetup();

    // The dialog's owner: the copies taken when Page Setup opened.
    PrintOptions GetPageSetupOptions() const override { return m_options; }
    // File Comment of the preview's document.
    void EditDocumentComment() override;

  protected:
    int OnCreate(CREATESTRUCTA& cs) override;

  private:
    PrintOptionsView& m_printed;
    PrintOptions m_options;  // the view's six options while Page Setup runs
};
