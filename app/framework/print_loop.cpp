// The print loop of a view: the print dialog or the default printer, then every page
// of the range through the view's own printing virtuals, with the abort box up.
#include <string>

#include "app_object.h"
#include "document.h"
#include "gdi.h"
#include "print_abort.h"
#include "view.h"

namespace {

constexpr UINT kIdsCommandFailed = 61705;
constexpr std::size_t kMaxDocumentName = 324;

void ReportCommandFailed() {
    std::string text = AfxLoadString(kIdsCommandFailed);
    if (text.empty()) text = "Command failed.";
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void FreeDeviceSettings(PRINTDLGA& pd) {
    if (pd.hDevMode != nullptr) ::GlobalFree(pd.hDevMode);
    if (pd.hDevNames != nullptr) ::GlobalFree(pd.hDevNames);
    pd.hDevMode = nullptr;
    pd.hDevNames = nullptr;
}

}  // namespace

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
    PRINTDLGA& pd = info->m_pd;
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = ::GetAncestor(m_hWnd, GA_ROOT);
    pd.Flags |= PD_RETURNDC | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
    // The preview reports its own failure once.
    const bool report = !info->m_bPreview;
    CWinApp* app = AfxGetApp();
    // A direct job and the preview take the chosen printer (Print Setup) without
    // asking; before any choice, the system's default printer.
    if (info->m_bDirect || info->m_bPreview) {
        if (app != nullptr && app->m_hDevNames != nullptr) {
            pd.hDC = app->CreatePrinterDC();
            if (pd.hDC == nullptr && report) ReportCommandFailed();
            return pd.hDC != nullptr;
        }
        pd.Flags |= PD_RETURNDEFAULT;
    } else if (app != nullptr) {
        pd.hDevMode = app->m_hDevMode;
        pd.hDevNames = app->m_hDevNames;
    }
    if (pd.nMaxPage < pd.nMinPage) pd.nMaxPage = pd.nMinPage;
    pd.nFromPage = pd.nMinPage;
    pd.nToPage = pd.nMaxPage;
    const BOOL chosen = ::PrintDlgA(&pd);
    // Zero without an error: the user cancelled; else no printer or no memory.
    const DWORD error = chosen ? 0 : ::CommDlgExtendedError();
    // The printer and paper of this dialog serve the next print and preview too (the
    // dialog hands back the settings it was given, or their replacement).
    if (app != nullptr) {
        app->KeepPrinterSettings(pd.hDevMode, pd.hDevNames);
    } else {
        FreeDeviceSettings(pd);
    }
    pd.hDevMode = nullptr;
    pd.hDevNames = nullptr;
    if (!chosen) {
        if (report && error != 0) ReportCommandFailed();
        return FALSE;
    }
    if (pd.hDC == nullptr) {
        if (report) ReportCommandFailed();
        return FALSE;
    }
    return TRUE;
}

void CView::OnFilePrint(bool direct) {
    CPrintInfo info;
    info.m_bDirect = direct ? TRUE : FALSE;
    if (!OnPreparePrinting(&info) || info.m_pd.hDC == nullptr) return;
    CDC printer;
    printer.Attach(info.m_pd.hDC);
    printer.m_bPrinting = TRUE;
    const HWND owner = ::GetAncestor(m_hWnd, GA_ROOT);

    OnBeginPrinting(printer, info);
    std::string name = GetDocument() != nullptr ? GetDocument()->GetTitle() : std::string();
    if (name.empty()) name = GetWindowText();
    if (name.size() > kMaxDocumentName) name.resize(kMaxDocumentName);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name.c_str();

    bool ok = false;
    {
        PrintAbortBox abortBox(owner, printer);
        ok = ::StartDoc(printer, &doc) > 0;
        const UINT last = info.GetToPage();
        for (info.m_nCurPage = info.GetFromPage();
             ok && info.m_nCurPage <= last && info.m_nCurPage <= info.GetMaxPage() &&
             !PrintAbortBox::UserAborted();
             ++info.m_nCurPage) {
            OnPrepareDC(printer, &info);
            if (!info.m_bContinuePrinting) break;
            info.m_rectDraw = {0, 0, printer.GetDeviceCaps(HORZRES),
                               printer.GetDeviceCaps(VERTRES)};
            ok = ::StartPage(printer) > 0;
            if (!ok) break;
            // The page's own context state: OnPrint selects fonts and mapping freely.
            const int saved = ::SaveDC(printer);
            OnPrint(printer, info);
            ::RestoreDC(printer, saved);
            ok = ::EndPage(printer) > 0;
        }
        if (ok && !PrintAbortBox::UserAborted()) {
            ::EndDoc(printer);
        } else {
            ::AbortDoc(printer);
        }
    }
    OnEndPrinting(printer, info);
    ::DeleteDC(printer.Detach());
    if (!ok && !PrintAbortBox::UserAborted()) ReportCommandFailed();
}

void CView::AddPrintCommands() {
    AddCommand(kIdFilePrint, [this] { OnFilePrint(false); });
    AddCommand(kIdFilePrintDirect, [this] { OnFilePrint(true); });
}
