// The frame, view and document skeleton: the route of a command (view, document,
// frame, application), update handlers on menu items, tool-bar buttons and status
// panes, a command nobody handles shown disabled and never run, an accelerator in the
// message loop, notifications reflected to the control, and the one drawing path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework.h"
#include "gui_harness.h"

namespace {

// Resource identifiers for the frame's menu and accelerator table.
constexpr UINT kMenu = 910;
constexpr UINT kAccelerators = 911;
// Each id is named for which targets handle it; ID_EVERYONE has a handler in all four targets, so
// its logged entry shows which one the route reaches first.
enum : UINT {
    ID_VIEW_ONLY = 2001,
    ID_DOC_ONLY,
    ID_FRAME_ONLY,
    ID_APP_ONLY,
    ID_EVERYONE,
    ID_NOBODY,
    ID_CHECKED_OFF,  // has a command handler, but its update handler disables it
    ID_ACCELERATOR,
    ID_PANE,
    ID_BUTTON,
};
constexpr DWORD kWaitMs = 10000;

// Each handler appends its target's name; tests clear the log before acting and compare it
// afterwards.
std::vector<std::string> g_log;

class TestApp : public CWinApp {
  public:
    TestApp() : CWinApp("Routing test") {
        AddCommand(ID_APP_ONLY, [] { g_log.push_back("app"); });
        AddCommand(ID_EVERYONE, [] { g_log.push_back("app"); });
    }
};

class TestDocument : public CDocument {
  public:
    TestDocument() {
        AddCommand(ID_DOC_ONLY, [] { g_log.push_back("document"); });
        AddCommand(ID_EVERYONE, [] { g_log.push_back("document"); });
        AddCommand(ID_CHECKED_OFF, [] { g_log.push_back("document"); });
        // Runs on menu popup and at idle; the disabled state keeps the document's command handler
        // for this id from running.
        AddUpdate(ID_CHECKED_OFF, [](CCmdUI& ui) {
            ui.Enable(FALSE);
            ui.SetCheck(1);
            ui.SetText("Checked off by the document");
        });
        // Reads paneText when the update runs, not when it is registered, so a later change to
        // paneText shows after the next idle update.
        AddUpdate(ID_PANE, [this](CCmdUI& ui) { ui.SetText(paneText); });
    }
    std::string paneText = "pane text";
};

class TestView : public CView {
  public:
    TestView() {
        AddCommand(ID_VIEW_ONLY, [] { g_log.push_back("view"); });
        AddCommand(ID_EVERYONE, [] { g_log.push_back("view"); });
        AddCommand(ID_BUTTON, [] { g_log.push_back("view"); });  // the button's parent
    }
    // The first entry comes from a screen paint and later ones from printing.
    std::vector<bool> drawnPrinting;  // IsPrinting() of each OnDraw

  protected:
    // The 8x8 red square covers pixel (4, 4), which the printing test reads back.
    void OnDraw(CDC& dc) override {
        drawnPrinting.push_back(dc.IsPrinting() != FALSE);
        dc.FillSolidRect(RECT{0, 0, 8, 8}, RGB(255, 0, 0));
    }
};

class TestFrame : public CFrameWnd {
  public:
    TestFrame() {
        AddCommand(ID_FRAME_ONLY, [] { g_log.push_back("frame"); });
        AddCommand(ID_EVERYONE, [] { g_log.push_back("frame"); });
        AddCommand(ID_ACCELERATOR, [] { g_log.push_back("frame"); });
    }
    // The first popup of the frame's menu holds the items whose states are checked.
    HMENU TestMenu() const { return ::GetSubMenu(::GetMenu(m_hWnd), 0); }
};

// A control that handles its own notifications.
class ReflectingButton : public CButton {
  protected:
    // Returning true marks the click as handled, so the view's own ID_BUTTON handler does not run.
    bool OnReflectCommand(int code) override {
        g_log.push_back("button command " + std::to_string(code));
        return true;
    }
    bool OnReflectNotify(const NMHDR& header, LRESULT* result) override {
        g_log.push_back("button notify " + std::to_string(static_cast<int>(header.code)));
        *result = 5;
        return true;
    }
    HBRUSH OnReflectCtlColor(HDC, UINT type) override {
        g_log.push_back("button colour " + std::to_string(type));
        return static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    }
};

class CommandRoutingGuiTest : public ::testing::Test {
  protected:
    // Order matters: the frame exists before its tool bar and status bar are created as its
    // children, and the view is created after the bars with the document it shows. The button is a
    // child of the view.
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
        app = new TestApp;
        document = new TestDocument;
        frame = new TestFrame;
        ASSERT_TRUE(frame->Create("Routing test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  RECT{10, 10, 510, 410}, kMenu));
        ASSERT_TRUE(frame->LoadAccelTable(kAccelerators));
        // Cleared first in TearDownTestSuite, before the frame is destroyed.
        app->m_pMainWnd = frame;
        ASSERT_TRUE(toolBar.Create(frame));
        // The separator counts among the 4 entries passed to SetButtons.
        const UINT buttons[] = {ID_VIEW_ONLY, ID_SEPARATOR, ID_NOBODY, ID_CHECKED_OFF};
        ASSERT_TRUE(toolBar.SetButtons(buttons, 4));
        frame->SetToolBar(&toolBar);
        ASSERT_TRUE(statusBar.Create(frame));
        // Pane 0 is a separator; pane 1 belongs to ID_PANE and is read back by index 1.
        const UINT panes[] = {ID_SEPARATOR, ID_PANE};
        ASSERT_TRUE(statusBar.SetIndicators(panes, 2));
        frame->SetStatusBar(&statusBar);
        view = new TestView;
        ASSERT_TRUE(view->Create(frame, document));
        ASSERT_TRUE(button.Create("Reflect", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  RECT{300, 100, 400, 130}, view, ID_BUTTON));
    }
    // Windows are destroyed before the C++ objects are deleted, and the view is deleted before the
    // frame that contains it.
    static void TearDownTestSuite() {
        app->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        delete view;
        delete frame;
        delete document;
        delete app;
    }
    void SetUp() override { g_log.clear(); }

    // SendMessage is synchronous, so the log is complete on return; lParam 0 marks a command that
    // does not come from a control.
    static std::vector<std::string> Command(UINT id) {
        g_log.clear();
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return g_log;
    }

    static TestApp* app;
    static TestDocument* document;
    static TestFrame* frame;
    static TestView* view;
    static CToolBar toolBar;
    static CStatusBar statusBar;
    static ReflectingButton button;
};
TestApp* CommandRoutingGuiTest::app = nullptr;
TestDocument* CommandRoutingGuiTest::document = nullptr;
TestFrame* CommandRoutingGuiTest::frame = nullptr;
TestView* CommandRoutingGuiTest::view = nullptr;
CToolBar CommandRoutingGuiTest::toolBar;
CStatusBar CommandRoutingGuiTest::statusBar;
ReflectingButton CommandRoutingGuiTest::button;

using Log = std::vector<std::string>;

// Only the first target on the route runs. ID_NOBODY logs nothing, and ID_CHECKED_OFF logs nothing
// even though the document has a handler for it.
TEST_F(CommandRoutingGuiTest, ACommandGoesToTheFirstTargetOfTheRoute) {
    const struct {
        UINT id;
        Log expected;
    } cases[] = {
        {ID_VIEW_ONLY, {"view"}}, {ID_DOC_ONLY, {"document"}}, {ID_FRAME_ONLY, {"frame"}},
        {ID_APP_ONLY, {"app"}},   {ID_EVERYONE, {"view"}},     {ID_NOBODY, {}},
        {ID_CHECKED_OFF, {}},  // disabled by its update handler: never runs
    };
    for (const auto& c : cases) EXPECT_EQ(Command(c.id), c.expected) << c.id;
    // A click on a tool-bar button is routed the same way.
    g_log.clear();
    // The tool bar's window as lParam makes this a control notification, yet it reaches the
    // document just as a plain command does.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_DOC_ONLY, BN_CLICKED),
                       reinterpret_cast<LPARAM>(toolBar.m_hWnd));
    EXPECT_EQ(g_log, Log{"document"});
}

TEST_F(CommandRoutingGuiTest, MenuItemsAreUpdatedWhenTheMenuPopsUp) {
    HMENU menu = frame->TestMenu();
    ASSERT_NE(menu, nullptr);
    // The popup message is what runs the update handlers for every item in the menu.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    const struct {
        UINT id;
        bool grayed, checked;
    } cases[] = {
        {ID_VIEW_ONLY, false, false}, {ID_DOC_ONLY, false, false}, {ID_FRAME_ONLY, false, false},
        {ID_APP_ONLY, false, false},  {ID_EVERYONE, false, false}, {ID_NOBODY, true, false},
        {ID_CHECKED_OFF, true, true},
    };
    for (const auto& c : cases) {
        const UINT state = ::GetMenuState(menu, c.id, MF_BYCOMMAND);
        EXPECT_EQ((state & MF_GRAYED) != 0, c.grayed) << c.id;
        EXPECT_EQ((state & MF_CHECKED) != 0, c.checked) << c.id;
    }
    char text[64] = {};
    ::GetMenuStringA(menu, ID_CHECKED_OFF, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Checked off by the document");
}

// paneText is changed before OnIdle, so the pane shows "idle text" only if the idle update ran.
TEST_F(CommandRoutingGuiTest, ToolBarAndStatusPanesAreUpdatedAtIdleTime) {
    document->paneText = "idle text";
    app->OnIdle(0);
    const struct {
        UINT id;
        bool enabled, checked;
    } cases[] = {
        {ID_VIEW_ONLY, true, false},
        {ID_NOBODY, false, false},
        {ID_CHECKED_OFF, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toolBar.IsButtonEnabled(c.id), c.enabled) << c.id;
        EXPECT_EQ(toolBar.IsButtonChecked(c.id), c.checked) << c.id;
    }
    EXPECT_EQ(statusBar.GetPaneText(1), "idle text");
    EXPECT_TRUE(gui::SaveScreenshot(frame->m_hWnd, gui::ArtifactPath("routing_frame.png")));
}

TEST_F(CommandRoutingGuiTest, AnAcceleratorReachesItsHandlerThroughTheLoop) {
    // The key goes to the view; the loop offers it to the view and then the frame,
    // whose accelerator table turns it into the command.
    view->PostMessage(WM_KEYDOWN, VK_F7, 1);
    // A hand-written loop, because the accelerator only becomes a command when the message passes
    // through app->PreTranslateMessage. The loop stops at the first log entry or after kWaitMs.
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (g_log.empty() && ::GetTickCount() - start < kWaitMs) {
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        // True means the message was consumed, for example turned into WM_COMMAND, so it must not
        // be dispatched as well.
        if (app->PreTranslateMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    EXPECT_EQ(g_log, Log{"frame"});
}

TEST_F(CommandRoutingGuiTest, TheControlHandlesItsOwnNotifications) {
    // A click: the button's own class takes it; the parent's handler for the id does not run.
    // The click's notification as the button sends it to its parent.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_BUTTON, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button.m_hWnd));
    Log commands;  // a repaint of the button meanwhile asks for its colours
    for (const std::string& entry : g_log) {
        // rfind at position 0 is a prefix test.
        if (entry.rfind("button colour", 0) != 0) commands.push_back(entry);
    }
    EXPECT_EQ(commands, Log{"button command " + std::to_string(BN_CLICKED)});

    g_log.clear();
    // The fields are, in order, the sender window, its id and the notification code.
    NMHDR header{button.m_hWnd, ID_BUTTON, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(view->SendMessage(WM_NOTIFY, ID_BUTTON, reinterpret_cast<LPARAM>(&header)), 5);
    EXPECT_EQ(g_log, Log{"button notify " + std::to_string(static_cast<int>(NM_CLICK))});

    g_log.clear();
    // The button's DC goes in wParam and the button in lParam, as a control sends them to its
    // parent.
    HDC dc = ::GetDC(button.m_hWnd);
    LRESULT brush = view->SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(button.m_hWnd));
    ::ReleaseDC(button.m_hWnd, dc);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), ::GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(g_log, Log{"button colour " + std::to_string(CTLCOLOR_BTN)});
}

TEST_F(CommandRoutingGuiTest, ScreenAndPrinterShareOneDrawingPath) {
    view->drawnPrinting.clear();
    // UpdateWindow paints at once, so this screen draw is logged before printing and becomes the
    // false entry.
    view->Invalidate();
    view->UpdateWindow();
    // A "printer": a memory device context marked as printing.
    CDC screen;
    // Detach hands the handle back before ReleaseDC, so screen no longer holds it once it is
    // released.
    screen.Attach(::GetDC(nullptr));
    CDC printer;
    ASSERT_TRUE(printer.CreateCompatibleDC(screen));
    // A new memory DC holds only a 1x1 monochrome bitmap; selecting this colour bitmap lets
    // GetPixel read back red.
    HBITMAP page = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = printer.SelectObject(page);
    printer.m_bPrinting = TRUE;
    CPrintInfo info;
    // Expected to draw through the same OnDraw, which adds the true entry.
    view->OnPrint(printer, info);
    EXPECT_EQ(::GetPixel(printer, 4, 4), RGB(255, 0, 0));
    // The old bitmap is restored so the page bitmap is no longer selected into a DC when it is
    // deleted.
    printer.SelectObject(old);
    ::DeleteObject(page);
    ::ReleaseDC(nullptr, screen.Detach());
    EXPECT_EQ(view->drawnPrinting, (std::vector<bool>{false, true}));
}

}  // namespace
