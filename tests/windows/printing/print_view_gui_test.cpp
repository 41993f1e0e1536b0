// The framework's print loop through a view onto the CUPS-PDF printer: a direct job
// (57608, the default printer) and one through the print dialog (57607, answered here),
// each of three pages drawn at the printer's resolution. The test writes each job's
// title, its page count and the text lines to expect to the file TS770_PRINT_RESULT
// names; run-print-test.sh finds the PDFs by title and checks them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "framework.h"
#include "gui_harness.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr int kPages = 3;

class PagesView : public CView {
  public:
    int begun = 0;
    int ended = 0;
    std::vector<UINT> printedPages;
    std::vector<int> printerDpi;  // LOGPIXELSY of the context each page was drawn on

    PagesView() { AddPrintCommands(); }

  protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        info->SetMaxPage(kPages);
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(CDC& dc, CPrintInfo&) override { begun += dc.IsPrinting() ? 1 : 100; }
    void OnEndPrinting(CDC&, CPrintInfo&) override { ++ended; }
    void OnPrint(CDC& dc, CPrintInfo& info) override {
        printedPages.push_back(info.m_nCurPage);
        printerDpi.push_back(dc.GetDeviceCaps(LOGPIXELSY));
        m_page = info.m_nCurPage;
        CView::OnPrint(dc, info);
    }
    void OnDraw(CDC& dc) override {
        if (!dc.IsPrinting()) return;
        // A 12-point font and a one-inch margin, from the printer's own resolution.
        const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
        CFont font;
        font.CreatePointFont(120, "Arial", dc);
        HGDIOBJ old = dc.SelectObject(&font);
        char text[64];
        std::snprintf(text, sizeof text, "Printed page %u of %d", m_page, kPages);
        dc.TextOut(dpi, dpi, text);
        dc.SelectObject(old);
    }

  private:
    UINT m_page = 0;
};

class PrintViewGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(200);
        AfxInitControls();
    }
};

}  // namespace

TEST_F(PrintViewGuiTest, DirectAndDialogJobsPrintEveryPageAtPrinterResolution) {
    std::string lines;
    for (const bool direct : {true, false}) {
        CDocument document;
        const std::string title = std::string("ts770-view-print-") +
                                  (direct ? "direct-" : "dialog-") +
                                  std::to_string(::GetTickCount());
        document.SetTitle(title);
        CFrameWnd frame;
        ASSERT_TRUE(frame.Create("Print test frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 RECT{20, 20, 520, 420}));
        PagesView view;
        ASSERT_TRUE(view.Create(&frame, &document));

        auto driver = std::async(std::launch::async, [&frame, direct] {
            if (direct) return std::string();
            HWND dialog = gui::WaitForWindow(
                [&frame](HWND w) {
                    return ::GetWindow(w, GW_OWNER) == frame.m_hWnd &&
                           gui::ClassName(w) == "#32770" && ::IsWindowVisible(w);
                },
                kWaitMs);
            if (dialog == nullptr) return std::string("no print dialog");
            gui::ClickButton(dialog, IDOK);
            return gui::WaitForWindowGone(dialog, kWaitMs) ? std::string() : "dialog stayed";
        });
        view.SendMessage(WM_COMMAND, direct ? 57608 : 57607, 0);
        EXPECT_EQ(driver.get(), "") << title;
        EXPECT_EQ(view.begun, 1) << title;
        EXPECT_EQ(view.ended, 1) << title;
        EXPECT_EQ(view.printedPages, (std::vector<UINT>{1, 2, 3})) << title;
        for (int dpi : view.printerDpi) EXPECT_GE(dpi, 300) << title;  // never the screen's
        EXPECT_TRUE(::IsWindowEnabled(frame.m_hWnd)) << title;
        lines +=
            title + " " + std::to_string(kPages) + " " + std::to_string(kPages) + " Printed page\n";
        frame.DestroyWindow();
    }
    const char* result = std::getenv("TS770_PRINT_RESULT");
    ASSERT_NE(result, nullptr);
    FILE* out = std::fopen(result, "w");
    ASSERT_NE(out, nullptr);
    std::fputs(lines.c_str(), out);
    std::fclose(out);
}
