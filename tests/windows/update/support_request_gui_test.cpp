// "Support Info" driven through its real window: the text shown, the notices, and the
// clipboard holding exactly the support text once the dialog is open (also when it
// is closed at once). The "Open Support Page" button is never pressed here: it would
// start a browser.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <future>

#include "framework.h"
#include "gui_harness.h"
#include "resource.h"
#include "support_request.h"

namespace {

// Every wait for the dialog to appear or to go gives up after ten seconds, so a window that never
// shows or never closes becomes a reported problem instead of a hang.
constexpr DWORD kWaitMs = 10000;
constexpr char kCaption[] = "Support Info";

// The lines already end in CR LF, so the clipboard is expected to hold this text unchanged; it is
// also the text Run passes to the dialog unless a test gives its own.
const char kSupportText[] =
    "Tessarin 770 support information\r\n"
    "Software Version 1.0.0.0\r\n"
    "Serial Number 1234567\r\n"
    "Library Version 1.0\r\n"
    "Running in Wine";

// Puts text on the clipboard as CF_TEXT, as another program would.
bool CopyTextToClipboard(HWND owner, const std::string& text) {
    // OpenClipboard ties the clipboard to the owner window; if another program holds it, nothing
    // is copied and SetUp's assertion stops the test.
    if (!::OpenClipboard(owner)) return false;
    bool done = false;
    ::EmptyClipboard();
    // The block holds the text and its terminating zero, as CF_TEXT requires; a moveable block has
    // to be locked to get a pointer to write through.
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* bytes = ::GlobalLock(memory)) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            ::GlobalUnlock(memory);
            // Once SetClipboardData succeeds the system owns the block; only when locking or
            // setting failed is it still ours, and it is freed below.
            done = ::SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!done) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return done;
}

// Returns the clipboard's CF_TEXT, or a placeholder in parentheses, so that a failed comparison
// shows in the test output why no text was read.
std::string ClipboardText() {
    std::string text = "(clipboard not readable)";
    // Tries to open the clipboard up to 100 times, 10 ms apart (about a second), because the
    // dialog's thread may hold it while it copies; the loop stops at the first open that succeeds,
    // and after the last failure the read is tried anyway.
    for (int attempt = 0; attempt < 100 && !::OpenClipboard(nullptr); ++attempt) ::Sleep(10);
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
            text = bytes;
            ::GlobalUnlock(data);
        }
    } else {
        text = "(no text)";
    }
    ::CloseClipboard();
    return text;
}

// Each test gets a visible owner window for the dialog and a clipboard that already holds
// unrelated text, so a match can only come from the dialog's own copy.
class SupportRequestGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Support test owner",
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                                   nullptr));
        // Text different from any support text; finding the support text later proves the dialog
        // replaced it, not an earlier test.
        ASSERT_TRUE(CopyTextToClipboard(owner.m_hWnd, "something the user copied before"));
    }
    void TearDown() override { owner.DestroyWindow(); }

    // The driver thread waits for the caption, runs drive, then closes with OK for VK_RETURN or by
    // pressing closeKey otherwise; DoModal blocks this thread until the dialog ends, and
    // driver.get() then returns the problems gathered.
    std::string Run(const std::function<std::string(HWND)>& drive, WPARAM closeKey,
                    const std::string& text = kSupportText) {
        auto driver = std::async(std::launch::async, [&] {
            HWND dialog = gui::WaitForCaption(kCaption, kWaitMs);
            if (dialog == nullptr) return std::string("dialog did not appear; ");
            std::string problems = drive(dialog);
            if (closeKey == VK_RETURN) {
                gui::ClickButton(dialog, IDOK);
            } else {
                gui::PressKey(dialog, closeKey);
            }
            if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
            return problems;
        });
        // The dialog is created here after the driver has started; the driver's wait for the
        // caption orders the two threads.
        CSupportRequest dialog(text, &owner);
        dialog.DoModal();
        return driver.get();
    }

    CWnd owner;
};

}  // namespace

TEST_F(SupportRequestGuiTest, ShowsTheTextAndPutsItOnTheClipboard) {
    const std::string problems = Run(
        [](HWND d) {
            std::string p;
            // Checked while the dialog is open: the copy has to be made by the time its window can
            // be found.
            if (ClipboardText() != kSupportText) p += "clipboard '" + ClipboardText() + "'; ";
            const std::string shown = gui::ControlText(d, IDC_SUPPORT_TEXT);
            if (shown.find("Serial Number 1234567") == std::string::npos ||
                shown.find("Running in Wine") == std::string::npos)
                p += "shown text '" + shown + "'; ";
            // Nothing stays selected once the dialog shows.
            DWORD start = 1, end = 1;
            ::SendMessageA(::GetDlgItem(d, IDC_SUPPORT_TEXT), EM_GETSEL,
                           reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // Both positions start at 1, so unequal values can only have been written by
            // EM_GETSEL.
            if (start != end) p += "text still selected; ";
            if (gui::ControlText(d, IDC_SUPPORT_NOTICE) !=
                "The information above is required for all support enquiries. It has been "
                "copied to the clipboard.  You can immediately paste it (Ctrl-V) into the "
                "support form at www.brondvale.example/support .  ")
                p += "notice '" + gui::ControlText(d, IDC_SUPPORT_NOTICE) + "'; ";
            if (gui::ControlText(d, IDC_SUPPORT_BUTTON_NOTICE) !=
                "The button on the right will  open the support page in your browser. ")
                p += "button notice; ";
            if (!gui::ControlVisible(d, IDC_OPEN_SUPPORT_PAGE) ||
                gui::ControlText(d, IDC_OPEN_SUPPORT_PAGE) != "Open Support Page")
                p += "no support page button; ";
            ::RedrawWindow(d, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            gui::SaveScreenshot(d, gui::ArtifactPath("support_request.png"));
            return p;
        },
        VK_RETURN);
    EXPECT_EQ(problems, "");
    // Read after DoModal has returned: closing with OK must leave the text on the clipboard.
    EXPECT_EQ(ClipboardText(), kSupportText);
}

TEST_F(SupportRequestGuiTest, ClosedAtOnceTheClipboardStillHoldsTheText) {
    // The driver does nothing and presses Escape at once, so the copy must already be done as the
    // dialog opens.
    EXPECT_EQ(Run([](HWND) { return std::string(); }, VK_ESCAPE), "");
    EXPECT_EQ(ClipboardText(), kSupportText);
}

// The program assembles its support text with bare line feeds; the clipboard gets it as
// the dialog's control copies it: every line ending in CR LF, so that a Windows program
// (the support form in a browser, Notepad) shows the lines apart.
TEST_F(SupportRequestGuiTest, TheProgramsLineFeedsReachTheClipboardAsCrLf) {
    const std::string programText =
        "Tessarin 770 \nTime Correlated Photon Counting System\n"
        "Software version 1.0.0.0    Dec 15 2026\nBuild  test\n\n"
        "Device # 0    Serial #  1234567\n"
        "\nPlatform: 64 bit\nRunning in Wine";
    // A CR goes before each LF of the program's text: "a\nb" becomes "a\r\nb", and the blank line
    // "\n\n" becomes "\r\n\r\n".
    std::string expected;
    for (char c : programText) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    std::string seen;
    EXPECT_EQ(Run(
                  [&](HWND) {
                      // Captured while the dialog is open, then compared again after it has
                      // closed.
                      seen = ClipboardText();
                      return std::string();
                  },
                  VK_ESCAPE, programText),
              "");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ClipboardText(), expected);
}
