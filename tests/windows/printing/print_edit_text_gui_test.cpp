// PrintEditText through the real print dialog onto the CUPS-PDF printer: 200 lines of
// an edit control, printed with the page count the printer's metrics give. The test
// writes the job title, that count and the line count to the file TS770_PRINT_RESULT
// names; the script around it (run-print-test.sh) finds the PDF by its title and
// counts its pages and the lines on them (none may fall off the paper).
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "framework.h"
#include "gui_harness.h"
#include "print_edit_text.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr int kLines = 200;

// Pages of lineCount lines at the default printer's text metrics.
int ExpectedPages(int lineCount) {
    char name[512] = {};
    DWORD size = sizeof name;
    if (!::GetDefaultPrinterA(name, &size)) return -1;
    HDC printer = ::CreateDCA(nullptr, name, nullptr, nullptr);
    if (printer == nullptr) return -1;
    TEXTMETRICA tm{};
    ::GetTextMetricsA(printer, &tm);
    // Below the 250-pixel top margin.
    const int linesPerPage =
        (::GetDeviceCaps(printer, VERTRES) - 250) / (tm.tmHeight + tm.tmExternalLeading);
    ::DeleteDC(printer);
    return (lineCount + linesPerPage - 1) / linesPerPage;
}

}  // namespace

// True while the window or one of its shown children still has a part to paint.
static bool PaintPending(HWND window) {
    if (::GetUpdateRect(window, nullptr, FALSE)) return true;
    for (HWND c = ::GetWindow(window, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (::IsWindowVisible(c) && ::GetUpdateRect(c, nullptr, FALSE)) return true;
    }
    return false;
}

TEST(PrintEditTextGuiTest, TwoHundredLinesPrintOnTheExpectedPages) {
    gui::StartWatchdog(150);
    const std::string title = "ts770-edit-print-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(::GetTickCount());
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), title.c_str(),
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 500, 400, nullptr,
                               nullptr));
    HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL,
                                  0, 0, 480, 360, owner.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    std::string text;
    for (int i = 1; i <= kLines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "Line %03d of the text printing check%s", i,
                      i < kLines ? "\r\n" : "");
        text += line;
    }
    ::SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    ::SetWindowTextA(edit, text.c_str());
    ASSERT_EQ(::SendMessageA(edit, EM_GETLINECOUNT, 0, 0), kLines);

    auto driver = std::async(std::launch::async, [&owner] {
        HWND dialog = gui::WaitForWindow(
            [&owner](HWND w) {
                return ::GetWindow(w, GW_OWNER) == owner.m_hWnd && gui::ClassName(w) == "#32770" &&
                       ::IsWindowVisible(w);
            },
            kWaitMs);
        if (dialog == nullptr) return std::string("no print dialog");
        // The picture waits (a second at most) until the dialog's thread has painted
        // the dialog and its controls.
        const DWORD shown = ::GetTickCount();
        while (PaintPending(dialog) && ::GetTickCount() - shown < 1000) ::Sleep(10);
        gui::SaveScreenshot(dialog, gui::ArtifactPath("print_edit_text_dialog.png"));
        gui::ClickButton(dialog, IDOK);
        return gui::WaitForWindowGone(dialog, kWaitMs) ? std::string() : "print dialog stayed";
    });
    EXPECT_EQ(PrintEditText(owner.m_hWnd, edit), TRUE);
    EXPECT_EQ(driver.get(), "");
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));

    const int pages = ExpectedPages(kLines);
    EXPECT_GT(pages, 1);
    const char* result = std::getenv("TS770_PRINT_RESULT");
    ASSERT_NE(result, nullptr);
    FILE* out = std::fopen(result, "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%s %d %d Line [0-9]\n", title.c_str(), pages, kLines);
    std::fclose(out);
    owner.DestroyWindow();
}
