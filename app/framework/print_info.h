#pragma once
// CPrintInfo: one print job or preview as the view sees it. The view's printing
// virtuals (view.h) read and fill it: the page range offered in the print dialog, the
// page being printed, the printable area, and whether to go on.

#include <windows.h>
// (needs windows.h first)
#include <commdlg.h>

struct CPrintInfo {
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;  // the default printer, no print dialog
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    RECT m_rectDraw{};  // the printable area in device units
    // The print dialog's data; after DoPreparePrinting hDC is the printer's context
    // (owned by the print loop).
    PRINTDLGA m_pd{};

    CPrintInfo() {
        m_pd.lStructSize = sizeof m_pd;
        m_pd.nMinPage = 1;
        m_pd.nMaxPage = 0xFFFF;
        m_pd.nFromPage = 1;
        m_pd.nToPage = 0xFFFF;
        m_pd.nCopies = 1;
    }
    void SetMinPage(UINT page) { m_pd.nMinPage = static_cast<WORD>(page); }
    void SetMaxPage(UINT page) { m_pd.nMaxPage = static_cast<WORD>(page); }
    UINT GetMinPage() const { return m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pd.nMaxPage; }
    // The range the user asked for (all pages unless the dialog said otherwise).
    UINT GetFromPage() const { return (m_pd.Flags & PD_PAGENUMS) ? m_pd.nFromPage : GetMinPage(); }
    UINT GetToPage() const { return (m_pd.Flags & PD_PAGENUMS) ? m_pd.nToPage : GetMaxPage(); }
};
