// How a window gets its messages: each common message reaches its typed handler with
// its values decoded, and private messages carry payloads whose ownership is the
// framework's once posted (freed after the handler, or with the window).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "box_answerer.h"
#include "framework.h"
#include "gui_harness.h"

namespace {

// Upper bound for each PumpUntil wait.
constexpr DWORD kWaitMs = 10000;
// OnCommand throws for this id, so the exception test can check what the framework shows.
constexpr int kThrowingCommand = 77;  // its handler throws

// Atomic because payloads are made on the sender and poster threads but freed on the window's
// thread.
std::atomic<int> g_payloadsAlive{0};
// Raises and lowers g_payloadsAlive in its constructor and destructor, so a test can see exactly
// when the framework frees a payload.
struct CountedPayload : CTextPayload {
    explicit CountedPayload(std::string t) : CTextPayload(std::move(t)) { ++g_payloadsAlive; }
    ~CountedPayload() override { --g_payloadsAlive; }
};

// Each handler appends one line to log, so a test can compare log against exactly the one call it
// expects.
class RecordingWnd : public CWnd {
  public:
    std::vector<std::string> log;
    BOOL Create() {
        return CreateEx(0, AfxRegisterWndClass(0), "Messages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                        20, 300, 200, nullptr, nullptr);
    }

  protected:
    // OnCreate runs inside CreateEx, so "create Messages" is already in log when SetUp returns.
    int OnCreate(CREATESTRUCTA& cs) override {
        log.push_back(std::string("create ") + cs.lpszName);
        return CWnd::OnCreate(cs);
    }
    void OnSize(UINT type, int cx, int cy) override {
        log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" +
                      std::to_string(cy));
    }
    void OnDraw(CDC&) override { log.push_back("draw"); }
    void OnTimer(UINT_PTR id) override { log.push_back("timer " + std::to_string(id)); }
    // code is the high word of wParam: 0 in the menu case and 1 in the accelerator case. control
    // is non-null only when lParam names a control.
    bool OnCommand(int id, int code, HWND control) override {
        if (id == kThrowingCommand) throw std::runtime_error("the disk went away");
        log.push_back("command " + std::to_string(id) + " " + std::to_string(code) +
                      (control ? " control" : ""));
        return true;
    }
    // The test expects SendMessage to return 9, so the value written to *result becomes the
    // message's return value.
    bool OnNotify(const NMHDR& header, LRESULT* result) override {
        log.push_back("notify " + std::to_string(header.idFrom) + " " +
                      std::to_string(static_cast<int>(header.code)));
        *result = 9;
        return true;
    }
    // The test expects this brush handle back as SendMessage's result.
    HBRUSH OnCtlColor(HDC, HWND, UINT type) override {
        log.push_back("colour " + std::to_string(type));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    void OnContextMenu(HWND, POINT point) override {
        log.push_back("context " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    void OnClose() override { log.push_back("close"); }  // kept open: no default
    void OnDestroy() override { log.push_back("destroy"); }
    // Writing "answered" into the payload is what the sent case reads back on the sender thread
    // after SendPayload returns.
    void OnPayload(UINT id, CPayload& payload) override {
        auto* text = payload.As<CTextPayload>();
        log.push_back("payload " + std::to_string(id) + " " + (text ? text->text : "?"));
        if (text) text->text = "answered";
    }
};

class WindowMessagesGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { gui::StartWatchdog(100); }
    void SetUp() override { ASSERT_TRUE(wnd.Create()); }
    void TearDown() override { wnd.DestroyWindow(); }

    // Handles this thread's messages until done() or the time is up.
    static bool PumpUntil(const std::function<bool()>& done) {
        const DWORD start = ::GetTickCount();
        MSG msg;
        while (!done()) {
            if (::GetTickCount() - start > kWaitMs) return false;
            // With the queue empty, it waits up to 50 ms for input instead of spinning, then
            // checks done() and the time again.
            if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        return true;
    }

    RecordingWnd wnd;
};

TEST_F(WindowMessagesGuiTest, EachMessageReachesItsTypedHandler) {
    EXPECT_EQ(wnd.log.front(), "create Messages");
    // The code -2 is stored as a UINT. OnNotify casts it back to int, so the log shows "notify 5
    // -2".
    NMHDR header{nullptr, 5, static_cast<UINT>(-2)};
    // The device context travels as WM_CTLCOLORSTATIC's wParam and is released after the loop.
    HDC dc = ::GetDC(wnd.m_hWnd);
    const struct {
        const char* what;
        std::function<LRESULT()> send;
        std::string expected;
        LRESULT result;
    } cases[] = {
        {"size", [&] { return wnd.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(120, 80)); },
         "size 2 120x80", 0},
        {"timer", [&] { return wnd.SendMessage(WM_TIMER, 7); }, "timer 7", 0},
        {"menu command", [&] { return wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3001, 0)); },
         "command 3001 0", 0},
        {"accelerator", [&] { return wnd.SendMessage(WM_COMMAND, MAKEWPARAM(3002, 1)); },
         "command 3002 1", 0},
        {"notify", [&] { return wnd.SendMessage(WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header)); },
         "notify 5 -2", 9},
        {"colour", [&] { return wnd.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc)); },
         "colour " + std::to_string(CTLCOLOR_STATIC),
         reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH))},
        {"context menu",
         [&] {
             // MAKELPARAM(-10, 20) stores -10 as the low word 0xFFF6. The expected "context
             // -10,20" needs the framework to read the coordinates as signed.
             return wnd.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.m_hWnd),
                                    MAKELPARAM(-10, 20));
         },
         "context -10,20", 0},
        {"paint",
         [&] {
             // Invalidate followed by UpdateWindow delivers WM_PAINT before the lambda returns, so
             // "draw" is logged in time.
             wnd.Invalidate();
             wnd.UpdateWindow();
             return LRESULT{0};
         },
         "draw", 0},
        {"close", [&] { return wnd.SendMessage(WM_CLOSE); }, "close", 0},
    };
    for (const auto& c : cases) {
        // Clearing log first means each case sees only the line from its own message.
        wnd.log.clear();
        EXPECT_EQ(c.send(), c.result) << c.what;
        EXPECT_EQ(wnd.log, std::vector<std::string>{c.expected}) << c.what;
    }
    ::ReleaseDC(wnd.m_hWnd, dc);
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));  // OnClose without its default kept it open
    wnd.log.clear();
    HWND hwnd = wnd.m_hWnd;
    // OnDestroy runs inside DestroyWindow, and m_hWnd is reset to nullptr afterwards.
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.log, std::vector<std::string>{"destroy"});
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(WindowMessagesGuiTest, PayloadsFromAnotherThreadFollowTheOwnershipRule) {
    // Sent: the sender's payload, answered in place.
    std::string answer;
    // SendPayload blocks the sender until the window's thread handles the message. answer is
    // therefore set only after the main thread has pumped it.
    std::thread sender([&] {
        CountedPayload payload("sent");
        SendPayload(wnd.m_hWnd, 1, payload);
        answer = payload.text;
    });
    // The main thread must pump before joining. Joining first would wait forever on a sender that
    // is itself waiting.
    ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
    sender.join();
    EXPECT_EQ(answer, "answered");

    // Posted: freed after the handler ran.
    wnd.log.clear();
    std::thread poster(
        [&] { PostPayload(wnd.m_hWnd, 2, std::make_unique<CountedPayload>("posted")); });
    // Joined before pumping because posting does not wait for the handler.
    poster.join();
    ASSERT_TRUE(PumpUntil([&] { return !wnd.log.empty(); }));
    EXPECT_EQ(wnd.log, std::vector<std::string>{"payload 2 posted"});
    EXPECT_EQ(g_payloadsAlive.load(), 0);

    // Posted to a window that ends before handling it: freed with the window.
    EXPECT_TRUE(PostPayload(wnd.m_hWnd, 3, std::make_unique<CountedPayload>("never read")));
    EXPECT_EQ(g_payloadsAlive.load(), 1);
    HWND gone = wnd.m_hWnd;
    wnd.DestroyWindow();
    // Destroying the window frees the payload still queued for it.
    EXPECT_EQ(g_payloadsAlive.load(), 0);
    // Posted to no window: freed at once.
    EXPECT_FALSE(PostPayload(gone, 4, std::make_unique<CountedPayload>("no window")));
    EXPECT_EQ(g_payloadsAlive.load(), 0);
}

TEST_F(WindowMessagesGuiTest, AnExceptionOfAHandlerEndsThatActionWithAMessageOnly) {
    wnd.log.clear();
    BoxAnswerer boxes;
    // BoxAnswerer collects the message box the framework shows for the exception. The command's
    // result is 0.
    EXPECT_EQ(::SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(kThrowingCommand, 0), 0), 0);
    EXPECT_EQ(boxes.Take(),
              std::vector<std::string>{"The action could not be completed:\nthe disk went away"});
    // The window goes on handling its messages (a repaint after the box may come too).
    ::SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(5, 0), 0);
    ASSERT_FALSE(wnd.log.empty());
    EXPECT_EQ(wnd.log.back(), "command 5 0");
}

}  // namespace
