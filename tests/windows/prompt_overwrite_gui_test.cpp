// The "Overwrite file data" prompt, driven through its real window: the texts the
// document passes, the Discard button shown or hidden, and the four results.
#include <gtest/gtest.h>

#include <future>

#include "gui_harness.h"
#include "prompt_overwrite.h"
#include "resource.h"

namespace {

// Bounds both the wait for the dialog to appear and the wait for it to close; when either runs
// out, the driver returns a problem string instead of waiting on.
constexpr DWORD kWaitMs = 10000;

// One row of the parameter table; its name also makes the screenshot file name and the generated
// test name, so each row's name must be unique and fit in a file name.
struct PromptCase {
    const char* name;
    // Given unchanged to the prompt's constructor; the driver expects Discard visible exactly when
    // this is non-zero.
    int showDiscard;
    // What the driver does once the dialog is up.
    enum Action { kClickSaveAs, kClickCancel, kClickOverwrite, kClickDiscard, kEscape } action;
    // The value DoModal must return; in the table Save As gives 1, Cancel and Escape give 2,
    // Overwrite 3 and Discard 4.
    INT_PTR expected;
};

class PromptOverwriteGuiTest : public ::testing::TestWithParam<PromptCase> {
  protected:
    // Runs once for the whole suite, before any case creates a dialog.
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
};

TEST_P(PromptOverwriteGuiTest, ReturnsTheChosenResult) {
    const PromptCase& c = GetParam();
    // The driver thread works the dialog while this thread runs it modally.
    auto driver = std::async(std::launch::async, [&c] {
        HWND dialog = gui::WaitForCaption("Overwrite file data", kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        // Every mismatch is appended rather than returned at once, so a single failed comparison
        // of the returned string reports them all; an empty string means every check passed.
        std::string problems;
        if (gui::ControlText(dialog, IDC_PROMPT_MESSAGE) != "The data were loaded from a file.")
            problems += "message text; ";
        if (gui::ControlText(dialog, IDC_PROMPT_QUESTION) != "Save the changes?")
            problems += "question text; ";
        if (gui::ControlVisible(dialog, IDC_DISCARD) != (c.showDiscard != 0))
            problems += "Discard visibility; ";
        if (!gui::ControlVisible(dialog, IDOK) || !gui::ControlVisible(dialog, IDC_OVERWRITE) ||
            !gui::ControlVisible(dialog, IDCANCEL))
            problems += "a button is missing; ";
        // Taken before the action, so the picture shows the dialog as it first appeared.
        gui::SaveScreenshot(dialog,
                            gui::ArtifactPath(std::string("prompt_overwrite_") + c.name + ".png"));
        switch (c.action) {
            case PromptCase::kClickSaveAs:
                gui::ClickButton(dialog, IDOK);
                break;
            case PromptCase::kClickCancel:
                gui::ClickButton(dialog, IDCANCEL);
                break;
            case PromptCase::kClickOverwrite:
                gui::ClickButton(dialog, IDC_OVERWRITE);
                break;
            case PromptCase::kClickDiscard:
                gui::ClickButton(dialog, IDC_DISCARD);
                break;
            case PromptCase::kEscape:
                gui::PressKey(dialog, VK_ESCAPE);
                break;
        }
        // A dialog that stays open would keep DoModal on the main thread from returning.
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    CPromptOverwrite prompt(nullptr, "The data were loaded from a file.", "Save the changes?",
                            c.showDiscard);
    INT_PTR result = prompt.DoModal();
    // get() blocks until the driver has finished, so its reference to this test's parameter never
    // outlives the test.
    EXPECT_EQ(driver.get(), "");
    EXPECT_EQ(result, c.expected);
}

// The two no_discard rows check that Escape and Overwrite still give 2 and 3 while Discard is
// hidden.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PromptOverwriteGuiTest,
    ::testing::Values(PromptCase{"save_as", 1, PromptCase::kClickSaveAs, 1},
                      PromptCase{"cancel", 1, PromptCase::kClickCancel, 2},
                      PromptCase{"overwrite", 1, PromptCase::kClickOverwrite, 3},
                      PromptCase{"discard", 1, PromptCase::kClickDiscard, 4},
                      PromptCase{"escape", 1, PromptCase::kEscape, 2},
                      PromptCase{"no_discard_escape", 0, PromptCase::kEscape, 2},
                      PromptCase{"no_discard_overwrite", 0, PromptCase::kClickOverwrite, 3}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

}  // namespace
