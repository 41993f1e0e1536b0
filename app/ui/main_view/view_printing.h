#pragma once
// The main view's printed page and its print options: the page count, one page drawn
// with the printer's own metrics (header, logo, comment, plot, curve details), and Page
// Setup. Print and preview go through the view's OnPrint, which draws here, on the
// printer's context or on a metafile whose reference is the printer.

#include <string>

#include "new_preview.h"

class CBitmap;
class CDC;
class CPalette;
class MainViewParts;

class ViewPrinting : public PageSetupOwner, public PrintOptionsView {
  public:
    explicit ViewPrinting(MainViewParts& view) : m_view(view) {}
    ViewPrinting(const ViewPrinting&) = delete;
    ViewPrinting& operator=(const ViewPrinting&) = delete;

    PrintOptions m_print;  // printDate ... printCurveDetails

    int GetPrintPageCount() const;
    // One page of the job (its page count taken again first).
    void Print(CDC& dc, CPrintInfo& info);
    std::string FormatCollectionDetails(int block) const;
    // Width and height of bitmap resource id, with a palette of its colours; 0, 0 when
    // it cannot be loaded.
    static SIZE LoadPrintLogo(UINT id, CBitmap& bitmap, CPalette& palette);
    // The Page Setup command of the view.
    void OnPageSetup();

    PrintOptions GetPageSetupOptions() const override { return m_print; }
    void EditDocumentComment() override;
    PrintOptions GetPrintOptions() const override { return m_print; }
    void SetPrintOptions(const PrintOptions& options) override { m_print = options; }

  private:
    void PrintHeader(CDC& dc, const PageGeometry& g);
    void PrintPlot(CDC& dc, const PageGeometry& g);
    void PrintCurveDetails(CDC& dc, const PageGeometry& g, int page);

    MainViewParts& m_view;
};
