// The main window in-process, on a histogram file with five shown traces: printed onto
// the CUPS-PDF printer directly (one page: header, comment, plot) and through the
// answered print dialog with curve details (three pages, five detail blocks), and shown
// in the print preview: its bar, paging, Page Setup from the preview (OK changes the
// view's options and the page count, Cancel nothing), and the frame's close ending only
// the preview; its Print button ends the preview and prints through the dialog. Print
// Setup's choice of paper serves the preview and the next print.
// Neither paper nor preview touches the screen's display buffers.
// run-print-test.sh finds the PDFs by job title and checks them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "box_answerer.h"
#include "doc_template.h"
#include "framework.h"
#include "gui_harness.h"
#include "histogram.h"
#include "main_frame.h"
#include "measfile_fixture.h"
#include "mouse_input.h"
#include "new_preview.h"
#include "process_globals.h"
#include "program_doc_template.h"
#include "program_main_window.h"
#include "resource.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "view_printing.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr int kShownTraces = 5;

void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

std::string TempFolder() {
    char path[MAX_PATH] = {};
    ::GetTempPathA(sizeof path, path);
    return path;
}

// The window of the open dialog with this caption owned by the frame, or null.
HWND WaitForOwnedDialog(HWND frame) {
    return gui::WaitForWindow(
        [frame](HWND w) {
            return ::GetWindow(w, GW_OWNER) == frame && gui::ClassName(w) == "#32770" &&
                   ::IsWindowVisible(w);
        },
        kWaitMs);
}

bool Checked(HWND dialog, int id) {
    return ::SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class MainViewPrintTest : public measfile::MeasFileTest {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(300);
        AfxInitControls();
    }
    void SetUp() override {
        MeasFileTest::SetUp();
        m_template = gui::ProgramDocTemplate(profile, environment);
        ASSERT_NE(m_template->OpenDocumentFile("", SW_SHOWNORMAL), nullptr);
        m_frame = dynamic_cast<CMainFrame*>(m_template->GetFrame());
        ASSERT_NE(m_frame, nullptr);
        m_app.m_pMainWnd = m_frame;
        m_view = m_frame->TessarinView();
        ASSERT_NE(m_view, nullptr);
        m_doc = m_view->GetDocument();
        ASSERT_NO_FATAL_FAILURE(OpenFixture());
    }
    void TearDown() override {
        m_app.m_pMainWnd = nullptr;
        m_template.reset();
        if (!m_path.empty()) ::DeleteFileA(m_path.c_str());
    }

    // A file of five valid curves, each shown in its own display trace.
    void OpenFixture() {
        auto m = FilledModel();
        for (int b = 0; b < kShownTraces; ++b) ASSERT_NO_FATAL_FAILURE(AddCurve(*m, b, 800, b + 1));
        CopyFixedText(m->m_header.comment, "Printed-page comment of the fixture");
        const std::vector<uint8_t> bytes = Save(*m);
        // The job title is the file's path, so the PDF is found by this name; cups-pdf
        // keeps only the first 64 characters of a title.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_name = "ts770-" + test.substr(0, 10) + "-" + std::to_string(::GetTickCount());
        m_path = TempFolder() + m_name + ".bhu";
        FILE* f = std::fopen(m_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_TRUE(m_doc->OnOpenDocument(m_path));
        m_doc->SetPathName(m_path, FALSE);
        CHistogram& model = m_doc->Model();
        for (int k = 0; k < kDisplayTraces; ++k) {
            model.m_display.traceMap[k] =
                TraceMapEntry{k < kShownTraces ? k : 100 + k, k < kShownTraces};
            model.m_blockValid[100 + k] = 0;
        }
        ASSERT_EQ(model.CountVisibleCurves(), kShownTraces);
        // The curves fill the plot (800 bins of 20 ps).
        model.m_display.timeAxisFrom = 0;
        model.m_display.timeAxisTo = 16;
        // What the screen drew last: paper must leave it as it is.
        for (int k = 0; k < kDisplayTraces; ++k) {
            model.DisplayBuffer(k).first = 1000 + k;
            model.DisplayBuffer(k).count = 7 + k;
        }
        model.m_display.plotRefresh = 1;
    }
    void ExpectScreenStateKept() {
        CHistogram& model = m_doc->Model();
        for (int k = 0; k < kDisplayTraces; ++k) {
            EXPECT_EQ(model.DisplayBuffer(k).first, 1000 + k) << "trace " << k;
            EXPECT_EQ(model.DisplayBuffer(k).count, 7 + k) << "trace " << k;
        }
        EXPECT_EQ(model.m_display.plotRefresh, 1);
    }
    void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
    // Clicks a button of the preview bar as the user would (on this thread).
    void ClickBar(UINT id) {
        CDialogBar* bar = m_frame->GetPreview()->GetToolBar();
        HWND button = ::GetDlgItem(bar->m_hWnd, static_cast<int>(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(::IsWindowEnabled(button)) << id;
        ::SendMessageA(button, BM_CLICK, 0, 0);
    }
    std::string BarText(UINT id) {
        return gui::ControlText(m_frame->GetPreview()->GetToolBar()->m_hWnd, static_cast<int>(id));
    }
    bool BarEnabled(UINT id) {
        return ::IsWindowEnabled(::GetDlgItem(m_frame->GetPreview()->GetToolBar()->m_hWnd,
                                              static_cast<int>(id))) != FALSE;
    }
    void Screenshot(const std::string& name) {
        ::RedrawWindow(m_frame->m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        gui::SaveScreenshot(m_frame->m_hWnd, gui::ArtifactPath(name));
    }
    // Runs Page Setup from the preview; the driver clicks Curve Details, then OK or Cancel.
    std::string PageSetupFromPreview(bool ok, bool* detailsWasChecked) {
        auto driver = std::async(std::launch::async, [this, ok, detailsWasChecked] {
            HWND d = gui::WaitForCaption("Page Setup", kWaitMs);
            if (d == nullptr) return std::string("no Page Setup");
            *detailsWasChecked = Checked(d, IDC_PRINT_CURVE_DETAILS);
            ::SendMessageA(::GetDlgItem(d, IDC_PRINT_CURVE_DETAILS), BM_CLICK, 0, 0);
            gui::ClickButton(d, ok ? IDOK : IDCANCEL);
            return gui::WaitForWindowGone(d, kWaitMs) ? std::string() : "Page Setup stayed";
        });
        ClickBar(ID_FILE_PAGE_SETUP);
        return driver.get();
    }

    CWinApp m_app{"Tessarin 770"};
    std::unique_ptr<CSingleDocTemplate> m_template;
    CMainFrame* m_frame = nullptr;
    CTessarinView* m_view = nullptr;
    CTessarinDoc* m_doc = nullptr;
    std::string m_name;
    std::string m_path;
};

void AppendResult(const std::string& line) {
    const char* result = std::getenv("TS770_PRINT_RESULT");
    ASSERT_NE(result, nullptr);
    FILE* out = std::fopen(result, "a");
    ASSERT_NE(out, nullptr);
    std::fputs((line + "\n").c_str(), out);
    std::fclose(out);
}

TEST_F(MainViewPrintTest, DirectPrintIsOnePageWithHeaderAndPlot) {
    BoxAnswerer boxes;
    EXPECT_EQ(m_view->Printing().GetPrintPageCount(), 1);  // details off after start-up
    Command(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
    EXPECT_TRUE(::IsWindowEnabled(m_frame->m_hWnd));
    ExpectScreenStateKept();
    AppendResult(m_name + " 1 1 Brondvale - Tessarin 770");
}

TEST_F(MainViewPrintTest, DialogPrintWithCurveDetailsHasThreePages) {
    BoxAnswerer boxes;
    m_view->Printing().m_print.printCurveDetails = 1;
    m_view->Printing().m_print.printLegend = 1;
    EXPECT_EQ(m_view->Printing().GetPrintPageCount(), 3);
    const HWND frame = m_frame->m_hWnd;
    auto driver = std::async(std::launch::async, [frame] {
        HWND dialog = WaitForOwnedDialog(frame);
        if (dialog == nullptr) return std::string("no print dialog");
        gui::ClickButton(dialog, IDOK);
        return gui::WaitForWindowGone(dialog, kWaitMs) ? std::string() : "dialog stayed";
    });
    Command(ID_FILE_PRINT);
    EXPECT_EQ(driver.get(), "");
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
    ExpectScreenStateKept();
    // The text of two slots side by side is one line: traces 0 and 1, 2 and 3, then 4.
    AppendResult(m_name + " 3 3 Display Trace");
}

TEST_F(MainViewPrintTest, PreviewPagesPageSetupAndClose) {
    BoxAnswerer boxes;
    m_view->Printing().m_print.printCurveDetails = 1;
    HMENU menu = ::GetMenu(m_frame->m_hWnd);
    ASSERT_NE(menu, nullptr);
    m_frame->OnIdleUpdateCmdUI();
    Command(ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(m_frame->IsInPrintPreview()) << ::testing::PrintToString(boxes.Take());
    m_frame->OnIdleUpdateCmdUI();
    CPreviewView* preview = m_frame->GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(dynamic_cast<CNewPreview*>(preview), nullptr);
    EXPECT_EQ(m_frame->PreviewFlag(), 1);
    EXPECT_EQ(m_frame->PreviewActiveView(), m_view);
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), nullptr);
    EXPECT_FALSE(m_frame->ToolBar().IsWindowVisible());
    EXPECT_FALSE(m_view->IsWindowVisible());
    EXPECT_EQ(preview->GetPageCount(), 3u);
    EXPECT_EQ(preview->GetCurrentPage(), 1u);

    // The bar as the user sees it: page 1 of 3.
    EXPECT_EQ(BarText(IDC_PREVIEW_NUMPAGE), "&Two Page");
    EXPECT_EQ(BarText(ID_FILE_PAGE_SETUP), "Page Set&up");
    EXPECT_FALSE(BarEnabled(IDC_PREVIEW_PREV));
    EXPECT_TRUE(BarEnabled(IDC_PREVIEW_NEXT));
    EXPECT_FALSE(BarEnabled(IDC_PREVIEW_ZOOMOUT));
    Screenshot("preview_page1.png");
    ClickBar(IDC_PREVIEW_NEXT);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    Screenshot("preview_page2.png");
    ClickBar(IDC_PREVIEW_NEXT);
    EXPECT_EQ(preview->GetCurrentPage(), 3u);
    EXPECT_FALSE(BarEnabled(IDC_PREVIEW_NEXT));
    ClickBar(IDC_PREVIEW_PREV);
    ClickBar(IDC_PREVIEW_NUMPAGE);
    EXPECT_EQ(preview->GetPagesShown(), 2);
    EXPECT_EQ(BarText(IDC_PREVIEW_NUMPAGE), "&One Page");
    EXPECT_FALSE(BarEnabled(IDC_PREVIEW_NEXT));  // pages 2 and 3 show
    Screenshot("preview_two_pages.png");
    ClickBar(IDC_PREVIEW_NUMPAGE);
    ClickBar(IDC_PREVIEW_ZOOMIN);
    EXPECT_EQ(preview->GetZoom(), 1);
    ClickBar(IDC_PREVIEW_ZOOMOUT);
    EXPECT_EQ(preview->GetZoom(), 0);

    // Page Setup from the preview: Cancel changes nothing.
    bool detailsWasChecked = false;
    EXPECT_EQ(PageSetupFromPreview(false, &detailsWasChecked), "");
    EXPECT_TRUE(detailsWasChecked);
    EXPECT_EQ(m_view->Printing().m_print.printCurveDetails, 1);
    EXPECT_EQ(preview->GetPageCount(), 3u);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    // OK without Curve Details: the view's option changes and the preview has one page.
    EXPECT_EQ(PageSetupFromPreview(true, &detailsWasChecked), "");
    EXPECT_TRUE(detailsWasChecked);
    EXPECT_EQ(m_view->Printing().m_print.printCurveDetails, 0);
    EXPECT_EQ(m_view->Printing().GetPrintPageCount(), 1);
    EXPECT_EQ(preview->GetPageCount(), 1u);
    EXPECT_EQ(preview->GetCurrentPage(), 1u);
    EXPECT_FALSE(BarEnabled(IDC_PREVIEW_NEXT));
    Screenshot("preview_after_page_setup.png");
    ExpectScreenStateKept();

    // Closing the frame in preview only ends the preview.
    m_frame->SendMessage(WM_CLOSE);
    Pump();
    ASSERT_TRUE(::IsWindow(m_frame->m_hWnd));
    EXPECT_FALSE(m_frame->IsInPrintPreview());
    EXPECT_EQ(m_frame->PreviewFlag(), 0);
    EXPECT_EQ(m_frame->GetActiveView(), m_view);
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), menu);
    EXPECT_TRUE(m_frame->ToolBar().IsWindowVisible());
    EXPECT_TRUE(m_view->IsWindowVisible());
    EXPECT_EQ(m_doc->GetViews(), std::vector<CView*>{m_view});
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
    // The status text is back: its pane was greyed (text hidden) while the preview had
    // no handler for it.
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(m_frame->StatusBar().GetPaneStyle(1) & SBPS_DISABLED, 0u);
    EXPECT_EQ(m_frame->StatusBar().GetPaneText(1),
              "      No hardware access, file viewing only.  ");
    Screenshot("preview_closed.png");
}

TEST_F(MainViewPrintTest, PrintFromThePreviewEndsItAndPrintsThroughTheDialog) {
    BoxAnswerer boxes;
    Command(ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(m_frame->IsInPrintPreview()) << ::testing::PrintToString(boxes.Take());
    const HWND frame = m_frame->m_hWnd;
    auto driver = std::async(std::launch::async, [frame] {
        HWND dialog = WaitForOwnedDialog(frame);
        if (dialog == nullptr) return std::string("no print dialog");
        gui::ClickButton(dialog, IDOK);
        return gui::WaitForWindowGone(dialog, kWaitMs) ? std::string() : "dialog stayed";
    });
    ClickBar(IDC_PREVIEW_PRINT);
    EXPECT_FALSE(m_frame->IsInPrintPreview());
    Pump();  // the print command reaches the view
    EXPECT_EQ(driver.get(), "");
    EXPECT_EQ(m_frame->GetActiveView(), m_view);
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
    AppendResult(m_name + " 1 1 Printed-page comment of the fixture");
}

// File > Print Setup: the system's dialog, clicked as the user does (Landscape, OK);
// the preview then shows a landscape sheet and the printed PDF is landscape.
TEST_F(MainViewPrintTest, PrintSetupLandscapeServesPreviewAndPrint) {
    BoxAnswerer boxes;
    HMENU file = ::GetSubMenu(::GetMenu(m_frame->m_hWnd), 0);
    ::SendMessageA(m_frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(::GetMenuState(file, ID_FILE_PRINT_SETUP, MF_BYCOMMAND) & MF_GRAYED, 0u);

    Command(ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(m_frame->IsInPrintPreview()) << ::testing::PrintToString(boxes.Take());
    const SIZE before = m_frame->GetPreview()->PaperPixels();
    EXPECT_LT(before.cx, before.cy) << "the default paper is portrait";
    m_frame->SendMessage(WM_CLOSE);  // ends the preview
    Pump();
    ASSERT_FALSE(m_frame->IsInPrintPreview());

    const HWND frame = m_frame->m_hWnd;
    auto driver = std::async(std::launch::async, [frame] {
        HWND dialog = WaitForOwnedDialog(frame);
        if (dialog == nullptr) return std::string("no print setup dialog");
        constexpr int kLandscape = 0x421;  // the dialog's orientation radios: 0x420, 0x421
        HWND radio = ::GetDlgItem(dialog, kLandscape);
        if (radio == nullptr) return std::string("no Landscape button");
        RECT r{};
        ::GetWindowRect(radio, &r);
        input::MoveTo(POINT{r.left + 6, (r.top + r.bottom) / 2});
        input::LeftDown();
        input::LeftUp();
        if (!gui::WaitUntil([&] { return ::SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; },
                            kWaitMs))
            return std::string("Landscape not checked by the click");
        gui::SaveScreenshot(dialog, gui::ArtifactPath("print_setup_landscape.png"));
        gui::ClickButton(dialog, IDOK);
        return gui::WaitForWindowGone(dialog, kWaitMs) ? std::string() : "dialog stayed";
    });
    Command(ID_FILE_PRINT_SETUP);
    EXPECT_EQ(driver.get(), "");

    Command(ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(m_frame->IsInPrintPreview()) << ::testing::PrintToString(boxes.Take());
    const SIZE after = m_frame->GetPreview()->PaperPixels();
    EXPECT_GT(after.cx, after.cy) << "the preview shows the chosen paper";
    Screenshot("preview_landscape.png");
    m_frame->SendMessage(WM_CLOSE);
    Pump();

    Command(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
    AppendResult(m_name + " 1/landscape 1 Brondvale - Tessarin 770");
}

}  // namespace

// With no printer at all (its own ctest: run-no-printer-test.sh gives Wine a spooler
// without queues), printing directly and the preview end in the program's one message;
// the print dialog first says in the system's words that a printer is missing. The
// window stays usable.
TEST_F(MainViewPrintTest, NoPrinterCommandFailed) {
    if (std::getenv("TS770_NO_PRINTER") == nullptr) GTEST_SKIP() << "a printer is installed";
    BoxAnswerer boxes;
    for (UINT command : {ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
        Command(command);
        EXPECT_FALSE(m_frame->IsInPrintPreview());
        EXPECT_EQ(boxes.Take(), std::vector<std::string>{"Command failed."}) << command;
        EXPECT_TRUE(::IsWindowEnabled(m_frame->m_hWnd)) << command;
    }
    Command(ID_FILE_PRINT);
    const std::vector<std::string> seen = boxes.Take();
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_NE(seen[0].find("install a printer"), std::string::npos) << seen[0];
    EXPECT_EQ(seen[1], "Command failed.");
    EXPECT_TRUE(::IsWindowEnabled(m_frame->m_hWnd));
    ExpectScreenStateKept();
}
