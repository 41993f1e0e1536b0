// A position-remembering dialog closed somewhere reopens there, through the registry
// profile; minimised it stores nothing.
#include <gtest/gtest.h>

#include "framework.h"
#include "gui_harness.h"
#include "pers_pos_dialog.h"
#include "registry_profile_store.h"

namespace {

constexpr UINT kTemplate = 950;
// The profile section where the panel's WindowPosX and WindowPosY are stored and where the tests
// read them.
constexpr const char* kSection = "TestPanel";

// A modeless panel as the program's panels are: it stores its position when closed.
class TestPanel : public CPersPosDialog {
  public:
    TestPanel() : CPersPosDialog(kSection, nullptr) {}
    // Saves before the window is destroyed; saveResult stays -1 unless SaveWindowPos ran, and the
    // tests expect a nonzero result.
    void OnCancel() override {
        saveResult = SaveWindowPos();
        DestroyWindow();
    }
    int saveResult = -1;
};

// The returned rectangle is taken right after creation, so it shows any position read from the
// store.
RECT OpenAt(TestPanel& panel) {
    EXPECT_TRUE(panel.Create(kTemplate));
    RECT r{};
    ::GetWindowRect(panel.m_hWnd, &r);
    return r;
}

// SendMessage returns only after OnCancel has run, so the position is already stored when this
// returns.
void CloseByButton(TestPanel& panel) {
    ::SendMessageA(panel.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(panel.m_hWnd, IDCANCEL)));
}

class PersPosGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
    // The application key is deleted before and after each test, so every test starts with no
    // stored position.
    void SetUp() override {
        store.DeleteApplicationKey();
        CPersPosDialog::SetProfileStore(&store);
    }
    void TearDown() override {
        CPersPosDialog::SetProfileStore(nullptr);
        store.DeleteApplicationKey();
    }
    RegistryProfileStore store{"Brondvale Tests", "Remembering panel"};
};

TEST_F(PersPosGuiTest, ReopensWhereItWasClosed) {
    RECT first;
    {
        TestPanel panel;
        first = OpenAt(panel);  // nothing stored: where the system put it
        ::SetWindowPos(panel.m_hWnd, nullptr, 321, 234, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        CloseByButton(panel);
        EXPECT_NE(0, panel.saveResult);
    }
    EXPECT_EQ(321, store.GetProfileInt(kSection, "WindowPosX", -1));
    EXPECT_EQ(234, store.GetProfileInt(kSection, "WindowPosY", -1));

    // A second panel of the same section, so it opens at the stored position.
    TestPanel again;
    RECT second = OpenAt(again);
    ::RedrawWindow(again.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    gui::SaveScreenshot(nullptr, gui::ArtifactPath("pers_pos_reopened.png"));
    EXPECT_EQ(321, second.left);
    EXPECT_EQ(234, second.top);
    // Only the position is restored; width and height stay as the template made them.
    EXPECT_EQ(first.right - first.left, second.right - second.left);
    EXPECT_EQ(first.bottom - first.top, second.bottom - second.top);

    // Dragged partly off the top-left corner: stored as 0, 0, and reopened there.
    ::SetWindowPos(again.m_hWnd, nullptr, -40, -10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CloseByButton(again);
    // Both negative coordinates, -40 and -10, are stored as 0.
    EXPECT_EQ(0, store.GetProfileInt(kSection, "WindowPosX", -1));
    EXPECT_EQ(0, store.GetProfileInt(kSection, "WindowPosY", -1));
}

TEST_F(PersPosGuiTest, MinimisedClosingStoresNothing) {
    store.WriteProfileInt(kSection, "WindowPosX", 100);
    store.WriteProfileInt(kSection, "WindowPosY", 120);
    TestPanel panel;
    RECT r = OpenAt(panel);
    EXPECT_EQ(100, r.left);
    EXPECT_EQ(120, r.top);
    ::ShowWindow(panel.m_hWnd, SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(panel.m_hWnd));
    CloseByButton(panel);
    // Closing while minimised still reports a nonzero result, yet the stored 100 and 120 stay as
    // they were.
    EXPECT_NE(0, panel.saveResult);
    EXPECT_EQ(100, store.GetProfileInt(kSection, "WindowPosX", -1));
    EXPECT_EQ(120, store.GetProfileInt(kSection, "WindowPosY", -1));
}

}  // namespace
