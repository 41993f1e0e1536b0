// The window framework itself: a dialog's data exchange with its range check and the
// framework's messages (the dialog stays open on a refused value), and a modeless
// dialog that deletes nothing it does not own and ends on Escape.
#include <gtest/gtest.h>

#include <future>

#include "framework.h"
#include "gui_harness.h"

namespace {

constexpr UINT kTemplate = 900;
constexpr int kEdit = 1001;
constexpr DWORD kWaitMs = 10000;

class RangeDialog : public CDialog {
  public:
    RangeDialog() : CDialog(kTemplate) {}
    int m_value = 5;
    int m_finalMessages = 0;

  protected:
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, kEdit, m_value);
        DDV_MinMaxInt(dx, m_value, 0, 10);
    }
    void PostNcDestroy() override { ++m_finalMessages; }
};

class FrameworkGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
};

// Types text, presses OK and returns the text of the box that refuses it ("" when none).
std::string EnterAndConfirm(HWND dialog, const std::string& text, bool expectRefusal) {
    gui::SetControlText(dialog, kEdit, text);
    gui::ClickButton(dialog, IDOK);
    if (!expectRefusal) return "";
    gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
    if (!box.window) return "no box";
    gui::AnswerMessageBox(box, IDOK);
    return box.text;
}

TEST_F(FrameworkGuiTest, RangeCheckRefusesAndKeepsTheDialogOpen) {
    RangeDialog dialog;
    auto driver = std::async(std::launch::async, [] {
        std::vector<std::string> seen;
        HWND w = gui::WaitForCaption("Framework exchange", kWaitMs);
        if (!w) return std::vector<std::string>{"no dialog"};
        seen.push_back(gui::ControlText(w, kEdit));  // the member shown at opening
        seen.push_back(EnterAndConfirm(w, "12", true));
        seen.push_back(::IsWindow(w) ? "open" : "closed");
        seen.push_back(EnterAndConfirm(w, "abc", true));
        seen.push_back(EnterAndConfirm(w, "7", false));
        seen.push_back(gui::WaitForWindowGone(w, kWaitMs) ? "closed" : "open");
        return seen;
    });
    INT_PTR rc = dialog.DoModal();
    std::vector<std::string> seen = driver.get();
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "Enter an integer between 0 and 10.",
                                              "open", "Please enter an integer.", "", "closed"}));
    EXPECT_EQ(rc, IDOK);
    EXPECT_EQ(dialog.m_value, 7);
    EXPECT_EQ(dialog.m_finalMessages, 1);
}

TEST_F(FrameworkGuiTest, CancelKeepsTheMember) {
    RangeDialog dialog;
    auto driver = std::async(std::launch::async, [] {
        HWND w = gui::WaitForCaption("Framework exchange", kWaitMs);
        if (!w) return false;
        gui::SetControlText(w, kEdit, "9");
        gui::ClickButton(w, IDCANCEL);
        return gui::WaitForWindowGone(w, kWaitMs);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(driver.get());
    EXPECT_EQ(dialog.m_value, 5);
}

TEST_F(FrameworkGuiTest, ModelessDialogEndsOnEscape) {
    RangeDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    HWND w = dialog.m_hWnd;
    ASSERT_TRUE(::IsWindow(w));
    EXPECT_EQ(gui::ControlText(w, kEdit), "5");  // OnInitDialog showed the member
    gui::PressKey(w, VK_ESCAPE);
    // This thread's loop, as the program's: modeless dialogs get their keys first.
    CWinThread loop;
    DWORD start = ::GetTickCount();
    MSG msg;
    while (::IsWindow(w) && ::GetTickCount() - start < kWaitMs) {
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::Sleep(5);
            continue;
        }
        if (loop.PreTranslateMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    EXPECT_FALSE(::IsWindow(w));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_finalMessages, 1);
}

}  // namespace
