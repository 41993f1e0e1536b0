#include "print_edit_text.h"

#include <commdlg.h>

#include <cstring>
#include <vector>

#include "print_abort.h"

namespace {

constexpr int kMargin = 250;  // device pixels left of and above the text

struct PageLayout {
    int lineHeight = 1;
    int charsPerLine = 1;
    int linesPerPage = 1;
};

PageLayout LayoutFor(HDC printer) {
    TEXTMETRICA tm{};
    ::GetTextMetricsA(printer, &tm);
    PageLayout layout;
    layout.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (layout.lineHeight < 1) layout.lineHeight = 1;
    const int average = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
    // The text starts kMargin pixels in and down: what would lie beyond the printable
    // area is kept for the next line or page instead of being lost off the paper.
    layout.charsPerLine = (::GetDeviceCaps(printer, HORZRES) - kMargin) / average;
    if (layout.charsPerLine < 1) layout.charsPerLine = 1;
    if (layout.charsPerLine > 0xFFFF) layout.charsPerLine = 0xFFFF;  // EM_GETLINE's size word
    layout.linesPerPage = (::GetDeviceCaps(printer, VERTRES) - kMargin) / layout.lineHeight;
    if (layout.linesPerPage < 1) layout.linesPerPage = 1;
    return layout;
}

// Prints one page; false on a printer error.
bool PrintPage(HDC printer, HWND edit, const PageLayout& layout, int page, int lineCount,
               std::vector<char>& line) {
    if (::StartPage(printer) < 0) return false;
    const int first = page * layout.linesPerPage;
    for (int i = 0; i < layout.linesPerPage && first + i <= lineCount; ++i) {
        const WORD capacity = static_cast<WORD>(layout.charsPerLine);
        std::memcpy(line.data(), &capacity, sizeof capacity);
        const LRESULT got = ::SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(first + i),
                                           reinterpret_cast<LPARAM>(line.data()));
        // The control does not terminate the text: only its count is meant.
        const int count = got < 0                     ? 0
                          : got > layout.charsPerLine ? layout.charsPerLine
                                                      : static_cast<int>(got);
        line[count] = '\0';
        ::TextOutA(printer, kMargin, kMargin + i * layout.lineHeight, line.data(), count);
    }
    return ::EndPage(printer) >= 0;
}

}  // namespace

BOOL PrintEditText(HWND owner, HWND edit) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_COLLATE;
    pd.nCopies = 1;
    if (!::PrintDlgA(&pd)) return TRUE;
    HDC printer = pd.hDC;
    if (pd.hDevMode) ::GlobalFree(pd.hDevMode);
    if (pd.hDevNames) ::GlobalFree(pd.hDevNames);
    if (printer == nullptr) return FALSE;

    const int lineCount = static_cast<int>(::SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    if (lineCount == 0) {
        ::DeleteDC(printer);
        return TRUE;
    }
    const PageLayout layout = LayoutFor(printer);
    const int pages = (lineCount + layout.linesPerPage - 1) / layout.linesPerPage;
    // The size word of EM_GETLINE needs two bytes even for a one-character line.
    std::vector<char> line(static_cast<std::size_t>(layout.charsPerLine) + 2);

    bool ok = false;
    {
        PrintAbortBox abortBox(owner, printer);
        char title[kPrintDocumentNameChars + 1] = {};
        ::GetWindowTextA(owner, title, sizeof title);  // bounded and terminated
        DOCINFOA doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = title;

        ok = ::StartDoc(printer, &doc) > 0;
        const bool collate = (pd.Flags & PD_COLLATE) != 0;
        const int collatedCopies = collate ? pd.nCopies : 1;
        const int uncollatedCopies = collate ? 1 : pd.nCopies;
        for (int copy = 0; ok && copy < collatedCopies && !PrintAbortBox::UserAborted(); ++copy) {
            for (int page = 0; ok && page < pages && !PrintAbortBox::UserAborted(); ++page) {
                for (int again = 0; again < uncollatedCopies && !PrintAbortBox::UserAborted();
                     ++again) {
                    if (!PrintPage(printer, edit, layout, page, lineCount, line)) {
                        ok = false;
                        break;
                    }
                }
            }
        }
        if (ok) ::EndDoc(printer);
    }
    ::DeleteDC(printer);
    return ok && !PrintAbortBox::UserAborted() ? TRUE : FALSE;
}
