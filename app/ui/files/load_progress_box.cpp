/*
 * Shows a progress box with a bar and a Cancel button during a T3 histogramming load. The loader
 * calls Advance for each piece of work. The box is built in memory by TemplateWriter, only after
 * the load has run 400 ms. Repaints and message pumping are throttled by tick counts. Procedure
 * turns Cancel, Esc or close into a flag that the next Advance returns as false. The destructor
 * re-enables the owner window and removes the box.
 */
#include "load_progress_box.h"

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr ULONGLONG kShowAfterMs = 400;    // a load that ends sooner shows no box
constexpr ULONGLONG kRepaintEveryMs = 50;  // the bar follows without slowing the load
constexpr ULONGLONG kPumpEveryMs = 15;     // messages cost a call to the system (under
                                           // Wine to its server): not at every piece
constexpr int kTextId = 100;
constexpr int kBarId = 101;
constexpr int kBarSteps = 1000;

// A dialog template in memory: the box needs no resource of the program's script.
class TemplateWriter {
  public:
    // Writes the DLGTEMPLATE header in its fixed order: style, extended style, item count,
    // position, size, menu, class, caption, then the font size and face that DS_SETFONT requires.
    void Dialog(DWORD style, short cx, short cy, const char* caption, int items) {
        Dword(style);
        Dword(0);  // extended style
        Word(static_cast<WORD>(items));
        Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
        Word(0), Word(0);  // no menu, the dialog class
        Text(caption);
        Word(8);
        Text("MS Shell Dlg");
    }
    void Item(DWORD style, short x, short y, short cx, short cy, int id, const char* windowClass,
              const char* text) {
        while (m_words.size() % 2 != 0) Word(0);  // items start on a DWORD
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
        Word(static_cast<WORD>(id));
        Text(windowClass);
        Text(text);
        Word(0);  // no creation data
    }
    // The pointer stays valid only while this writer lives and nothing more is written.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

  private:
    void Word(WORD w) { m_words.push_back(w); }
    void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
    void Text(const char* text) {
        while (*text != '\0') Word(static_cast<unsigned char>(*text++));
        Word(0);
    }
    std::vector<WORD> m_words;
};

std::string PercentText(uint64_t done, uint64_t total) {
    char text[160];
    std::snprintf(text, sizeof text, "Histogramming records: %llu of %llu (%d %%)",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  total > 0 ? static_cast<int>(done * 100.0 / static_cast<double>(total)) : 100);
    return text;
}

class LoadProgressBox : public LoadProgress {
  public:
    LoadProgressBox() : m_start(::GetTickCount64()) {}
    ~LoadProgressBox() override {
        if (m_box == nullptr) return;
        // The owner first, so that it takes the activation back from the box.
        if (m_owner != nullptr) ::EnableWindow(m_owner, TRUE);
        ::DestroyWindow(m_box);
    }
    LoadProgressBox(const LoadProgressBox&) = delete;
    LoadProgressBox& operator=(const LoadProgressBox&) = delete;

    bool Advance(uint64_t done, uint64_t total) override {
        const ULONGLONG now = ::GetTickCount64();
        if (m_box == nullptr) {
            // A load that finishes within the first 400 ms never creates the box.
            if (now - m_start < kShowAfterMs) return true;
            if (!Show()) return true;  // no box: the load goes on as before
        }
        // Calls within 15 ms of the last pump return at once, reporting any cancel already seen.
        if (now - m_pumped < kPumpEveryMs) return !m_cancelled;
        m_pumped = now;
        if (now - m_shown >= kRepaintEveryMs) {
            m_shown = now;
            // For example, 300 of 1200 done gives 0.25, so the bar sits at 250 of its 1000 steps.
            const double part = total > 0 ? static_cast<double>(done) / total : 1.0;
            ::SendDlgItemMessageA(m_box, kBarId, PBM_SETPOS, static_cast<WPARAM>(part * kBarSteps),
                                  0);
            ::SetDlgItemTextA(m_box, kTextId, PercentText(done, total).c_str());
        }
        RunMessages();
        return !m_cancelled;
    }

  private:
    static INT_PTR CALLBACK Procedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            ::SetWindowLongPtrA(box, DWLP_USER, lParam);
            return TRUE;
        }
        auto* self = reinterpret_cast<LoadProgressBox*>(::GetWindowLongPtrA(box, DWLP_USER));
        // Esc reaches here as IDCANCEL through IsDialogMessageA, and the close box as WM_CLOSE.
        // The box itself stays up until the destructor.
        const bool cancel =
            (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || (message == WM_CLOSE);
        // Messages that arrive before WM_INITDIALOG find no object stored yet and are ignored.
        if (cancel && self != nullptr) {
            self->m_cancelled = true;
            ::EnableWindow(::GetDlgItem(box, IDCANCEL), FALSE);
            ::SetDlgItemTextA(box, kTextId, "Cancelling...");
            return TRUE;
        }
        return FALSE;
    }

    bool Show() {
        TemplateWriter t;
        t.Dialog(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 220,
                 62, "Loading TTTR Mode File", 3);
        t.Item(SS_LEFT, 8, 8, 204, 10, kTextId, "STATIC", "Histogramming records");
        t.Item(0, 8, 22, 204, 12, kBarId, PROGRESS_CLASSA, "");
        t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 85, 40, 50, 14, IDCANCEL, "BUTTON", "Cancel");
        // The active window becomes the box's owner and is disabled below, so the user cannot work
        // in it mid-load, as under a modal dialog.
        HWND active = ::GetActiveWindow();
        m_box = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), t.Get(), active,
                                             Procedure, reinterpret_cast<LPARAM>(this));
        if (m_box == nullptr) return false;
        ::SendDlgItemMessageA(m_box, kBarId, PBM_SETRANGE32, 0, kBarSteps);
        if (active != nullptr) {
            m_owner = active;
            ::EnableWindow(m_owner, FALSE);
        }
        ::ShowWindow(m_box, SW_SHOW);
        return true;
    }

    // The box's messages, and whatever else waits (paint, timers): the load runs on
    // this thread. A quit request cancels the load and is passed on.
    void RunMessages() {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is posted again so that the program's own message loop still sees it and
            // ends.
            if (msg.message == WM_QUIT) {
                m_cancelled = true;
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            // IsDialogMessageA gives the box its keyboard handling, including Tab and Esc.
            if (!::IsDialogMessageA(m_box, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    }

    ULONGLONG m_start;
    // m_shown and m_pumped start at 0, so the first Advance after the box appears pumps and
    // repaints at once.
    ULONGLONG m_shown = 0;
    ULONGLONG m_pumped = 0;
    HWND m_box = nullptr;
    HWND m_owner = nullptr;
    bool m_cancelled = false;
};

}  // namespace

// The 400 ms delay is counted from this call.
std::unique_ptr<LoadProgress> BeginLoadProgressBox() {
    return std::make_unique<LoadProgressBox>();
}
