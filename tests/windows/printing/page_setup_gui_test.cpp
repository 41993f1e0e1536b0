// "Page Setup" driven through its real window: the boxes show the owner's options,
// OK hands back the boxes' final states, Cancel hands back nothing, and Edit Comment
// reaches the owner's document.
#include <gtest/gtest.h>
#include <windows.h>

#include <future>

#include "framework.h"
#include "gui_harness.h"
#include "page_setup_dlg.h"
#include "resource.h"

namespace {

// How long the driver thread waits for the dialog to appear or to close before it reports a
// problem.
constexpr DWORD kWaitMs = 10000;

// Stands in for the view: it hands the dialog fixed options and counts Edit Comment calls, so the
// test sees whether that button reached the owner.
class FakeOwner : public PageSetupOwner {
  public:
    PrintOptions options;
    int commentEdits = 0;
    PrintOptions GetPageSetupOptions() const override { return options; }
    void EditDocumentComment() override { ++commentEdits; }
};

bool Checked(HWND dialog, int id) {
    return ::SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

struct SetupCase {
    const char* name;
    bool ok;  // OK, else Cancel
};

// Each SetupCase runs the same test once, closing the dialog with OK or with Cancel.
class PageSetupGuiTest : public ::testing::TestWithParam<SetupCase> {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
};

TEST_P(PageSetupGuiTest, TogglesCurveDetailsAndLegend) {
    const SetupCase& c = GetParam();
    FakeOwner view;  // the defaults: header lines and comment on, legend and details off
    // DoModal blocks this thread until the dialog closes, so the clicks come from another thread;
    // the returned text collects every mismatch, and empty means all checks passed.
    auto driver = std::async(std::launch::async, [&c] {
        HWND d = gui::WaitForCaption("Page Setup", kWaitMs);
        if (d == nullptr) return std::string("dialog did not appear");
        std::string p;
        for (int id : {IDC_PRINT_DATE, IDC_PRINT_FILE_NAME, IDC_PRINT_FILE_DATE, IDC_PRINT_COMMENT})
            if (!Checked(d, id)) p += "box " + std::to_string(id) + " unchecked; ";
        for (int id : {IDC_PRINT_LEGEND, IDC_PRINT_CURVE_DETAILS})
            if (Checked(d, id)) p += "box " + std::to_string(id) + " checked; ";
        // Each click flips one box: details and legend go from off to on, and date goes from on to
        // off, which gives the 1, 1, 0 expected after OK.
        gui::ClickButton(d, IDC_PRINT_CURVE_DETAILS);
        gui::ClickButton(d, IDC_PRINT_LEGEND);
        gui::ClickButton(d, IDC_PRINT_DATE);
        // Edit Comment is clicked in both cases, so the owner sees exactly one edit even when the
        // dialog is cancelled.
        gui::ClickButton(d, IDC_EDIT_COMMENT);
        ::RedrawWindow(d, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        gui::SaveScreenshot(d, gui::ArtifactPath(std::string("page_setup_") + c.name + ".png"));
        gui::ClickButton(d, c.ok ? IDOK : IDCANCEL);
        if (!gui::WaitForWindowGone(d, kWaitMs)) p += "dialog stayed open; ";
        return p;
    });
    CPageSetupDlg dialog(nullptr);
    dialog.m_pView = &view;
    dialog.SetOptions(view.options);
    const INT_PTR result = dialog.DoModal();
    // Joins the driver first, so its checks are done before the dialog's result is examined.
    EXPECT_EQ(driver.get(), "");
    EXPECT_EQ(view.commentEdits, 1);
    // A fatal check, so a wrong button result skips the option checks.
    ASSERT_EQ(result, c.ok ? IDOK : IDCANCEL);
    if (c.ok) {
        const PrintOptions o = dialog.GetOptions();
        EXPECT_EQ(o.printCurveDetails, 1);
        EXPECT_EQ(o.printLegend, 1);
        EXPECT_EQ(o.printDate, 0);
        EXPECT_EQ(o.printFileName, 1);
        EXPECT_EQ(o.printComment, 1);
    }
}

// The names "ok" and "cancel" become the suffixes of the test names and of the screenshot files.
INSTANTIATE_TEST_SUITE_P(Buttons, PageSetupGuiTest,
                         ::testing::Values(SetupCase{"ok", true}, SetupCase{"cancel", false}),
                         [](const ::testing::TestParamInfo<SetupCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
