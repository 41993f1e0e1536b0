// The chart control in a test window under real mouse input: what the parent is told,
// what its refusals undo, the tooltip, and how the control looks.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <cmath>
#include <thread>
#include <vector>

#include "curve_ctrl.h"
#include "framework.h"
#include "gui_harness.h"
#include "mouse_input.h"

namespace {

// The control id that NotifyHost checks against the notification's sender.
constexpr UINT kChartId = 1234;

// The control's parent: records the notifications and answers with `reply`.
class NotifyHost : public CWnd {
  public:
    // One notification as the parent saw it: its code, and the curve, point index and values the
    // control sent.
    struct Seen {
        int code;
        CCurve* curve;
        int index;
        float x, y;
    };
    std::vector<Seen> seen;
    // Returned to the control as the notification's result. A reply of 1 refuses a selection or a
    // drag and keeps a point that was to be deleted; a reply of 0 lets the delete happen.
    LRESULT reply = 0;

  protected:
    bool OnNotify(const NMHDR& header, LRESULT* result) override {
        // Notifications from other ids go to the base class unchanged.
        if (header.idFrom != kChartId) return CWnd::OnNotify(header, result);
        // The header starts an NMCURVE, so the curve fields follow it in the same message.
        const auto& nm = reinterpret_cast<const NMCURVE&>(header);
        seen.push_back({static_cast<int>(header.code), nm.curve, nm.index, nm.x, nm.y});
        *result = reply;
        return true;
    }
};

class CurveCtrlGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(120);
        // Common controls are registered once for the suite, before any control is created.
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
    }
    void SetUp() override {
        // A fresh visible host and chart for each test, so no selection or curve change carries
        // over.
        ASSERT_TRUE(host.CreateEx(
            0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)),
            "Chart control", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 680, 460, nullptr, nullptr));
        RECT client{};
        host.GetClientRect(&client);
        ASSERT_TRUE(chart.Create(client, &host, kChartId));
        chart.SetTitle("Decay and reference");
        chart.SetXAxisLabel("Time [ns]");
        chart.SetYAxisLabel("Counts");
        std::vector<float> xs, ys;
        for (int i = 0; i <= 20; ++i) {
            xs.push_back(5.0f * i);
            // Decay samples at x = 0, 5, ..., 100; e.g. i = 4 gives x = 20 and y = 40 + 350 × e^-1
            // ≈ 168.8.
            ys.push_back(40.0f + 350.0f * std::exp(-0.05f * 5 * i));
        }
        ASSERT_EQ(chart.AddData("decay", xs, ys), 1);
        chart.GetCurve("decay")->m_colour = RGB(200, 0, 0);
        chart.GetCurve("decay")->m_penWidth = 2;
        ASSERT_EQ(chart.AddCurve("reference", RGB(0, 0, 200), PS_SOLID, 1), 1);
        // The reference line y = 300 - 2x at x = 0, 30, 60, 100, so point 2 is (60, 180), as the
        // tooltip test expects.
        for (float x : {0.0f, 30.0f, 60.0f, 100.0f}) chart.AddPoint("reference", x, 300 - 2 * x);
        ::SetForegroundWindow(host.m_hWnd);
        // The window is brought forward and painted before any input, so screen points and pixel
        // probes are current.
        Repaint();
    }
    void TearDown() override {
        // The cursor is parked near the screen corner, so the next window does not start under it.
        input::MoveTo(POINT{5, 5});  // away from the next window
        host.DestroyWindow();
        input::PumpPending();
    }
    void Repaint() {
        // Paints now instead of waiting for the queue, so screenshots and pixel probes see the
        // latest state.
        chart.Invalidate(FALSE);
        chart.UpdateWindow();
        input::PumpPending();
    }
    POINT ScreenOf(const char* curve, int index) {
        // m_screenPoints holds where the last paint put each point in client coordinates, so it is
        // current only after a repaint.
        ChartPoint p = chart.GetCurve(curve)->m_screenPoints[static_cast<size_t>(index)];
        POINT s{p.x, p.y};
        ::ClientToScreen(chart.m_hWnd, &s);
        return s;
    }
    POINT ScreenOfClient(int x, int y) {
        POINT s{x, y};
        ::ClientToScreen(chart.m_hWnd, &s);
        return s;
    }
    // Moves there, lets the control see the move, then presses and releases.
    void Click(POINT at, bool right = false) {
        const size_t before = host.seen.size();
        MoveTo(at);
        right ? input::RightDown() : input::LeftDown();
        right ? input::RightUp() : input::LeftUp();
        // Waits up to 3000 ms for a new notification; a click that sends none just lets the wait
        // run out.
        input::PumpUntil([&] { return host.seen.size() > before; }, 3000);
        input::PumpPending();
    }
    void MoveTo(POINT at) {
        input::MoveTo(at);
        POINT client = at;
        ::ScreenToClient(chart.m_hWnd, &client);
        // A move counts only once the control's own mouse point matches, so the next press lands
        // where the control thinks the mouse is.
        ASSERT_TRUE(input::PumpUntil([&] {
            const ChartPoint m = chart.GetMousePoint();
            return m.x == client.x && m.y == client.y;
        })) << "the control never saw the mouse at "
            << client.x << "," << client.y;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& s : host.seen) codes.push_back(s.code);
        return codes;
    }
    std::string ToolTipText() {
        // TTM_GETTEXTA fills this buffer through lpszText; the tool is named by the chart window's
        // handle.
        char text[256] = {};
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = chart.m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(chart.m_hWnd);
        tool.lpszText = text;
        ::SendMessageA(chart.GetToolTip(), TTM_GETTEXTA, sizeof text,
                       reinterpret_cast<LPARAM>(&tool));
        return text;
    }
    COLORREF ScreenPixel(POINT at) {
        // Reads from the screen, not the window, so the host must be on top and freshly painted.
        HDC screen = ::GetDC(nullptr);
        const COLORREF c = ::GetPixel(screen, at.x, at.y);
        ::ReleaseDC(nullptr, screen);
        return c;
    }
    NotifyHost host;
    CCurveCtrl chart;
};

TEST_F(CurveCtrlGuiTest, ShowsTwoCurvesGridAndCrosshair) {
    EXPECT_EQ(gui::ClassName(chart.m_hWnd), "MFCCurveCtrl");
    chart.EnableCrossHair(1);
    Click(ScreenOf("reference", 1));  // selected: circles at its points
    const ChartRect plot = chart.GetPlotRect();
    const POINT mouse = ScreenOfClient(plot.left + 300, plot.top + 120);
    MoveTo(mouse);
    Repaint();
    EXPECT_TRUE(chart.MouseInPlot());
    gui::SaveScreenshot(host.m_hWnd, gui::ArtifactPath("curve_ctrl.png"));
    // Probes: the crosshair through the mouse, a point of each curve, the grid, the frame.
    EXPECT_EQ(ScreenPixel(ScreenOfClient(plot.left + 300, plot.top + 3)), RGB(0, 0, 0));
    EXPECT_EQ(ScreenPixel(ScreenOfClient(plot.left + 3, plot.top + 120)), RGB(0, 0, 0));
    EXPECT_EQ(ScreenPixel(ScreenOf("decay", 4)), RGB(200, 0, 0));
    EXPECT_EQ(ScreenPixel(ScreenOf("reference", 2)), RGB(0, 0, 200));
    EXPECT_EQ(ScreenPixel(ScreenOfClient(plot.left - 1, plot.top + 200)), RGB(0, 0, 0));
    bool gridSeen = false;
    // The first vertical grid line is looked for a tenth of the way across, in a 10-pixel band
    // above the plot's bottom.
    const int gridX = plot.left + (plot.right - plot.left) / 10;
    for (int y = plot.bottom - 40; y < plot.bottom - 30; ++y) {
        gridSeen = gridSeen || ScreenPixel(ScreenOfClient(gridX, y)) == RGB(0xC0, 0xC0, 0xC0);
    }
    EXPECT_TRUE(gridSeen);
}

TEST_F(CurveCtrlGuiTest, ClicksTellTheParentAndARefusalUndoesTheSelection) {
    CCurve* decay = chart.GetCurve("decay");
    Click(ScreenOf("decay", 3));
    // A plain click on a point sends one notification with code -104 and selects its curve.
    ASSERT_EQ(Codes(), (std::vector<int>{-104}));
    EXPECT_EQ(host.seen[0].curve, decay);
    EXPECT_EQ(host.seen[0].index, 3);
    EXPECT_EQ(decay->m_selected, 1);

    input::Key(VK_CONTROL, true);
    // A control-click on the same point sends -105 and clears the selection.
    Click(ScreenOf("decay", 3));
    input::Key(VK_CONTROL, false);
    EXPECT_EQ(Codes(), (std::vector<int>{-104, -105}));
    EXPECT_EQ(decay->m_selected, 0);

    const ChartRect plot = chart.GetPlotRect();
    // A click near the plot's top right corner sends -106.
    Click(ScreenOfClient(plot.right - 20, plot.top + 10));
    EXPECT_EQ(Codes(), (std::vector<int>{-104, -105, -106}));

    // With a reply of 1 the parent refuses: the click still notifies with -104 but leaves nothing
    // selected.
    host.reply = 1;
    Click(ScreenOf("decay", 6));
    EXPECT_EQ(Codes(), (std::vector<int>{-104, -105, -106, -104}));
    EXPECT_EQ(decay->m_selected, 0);
    EXPECT_EQ(chart.GetSelectedCount(), 0);
}

TEST_F(CurveCtrlGuiTest, EditModeDragReportsTheReleaseAndARefusalPutsThePointBack) {
    CCurve* decay = chart.GetCurve("decay");
    Click(ScreenOf("decay", 10));
    // Edit mode is entered while the decay curve is selected by the click before.
    ASSERT_EQ(chart.SetEditMode(1), 1);
    // Each pass drags point 10 upward; reply 1 must put its y back, reply 0 must keep the dropped
    // value.
    for (LRESULT reply : {LRESULT{1}, LRESULT{0}}) {
        host.seen.clear();
        host.reply = reply;
        const float before = decay->m_y[10];
        const POINT from = ScreenOf("decay", 10);
        MoveTo(from);
        input::LeftDown();
        ASSERT_TRUE(input::PumpUntil([&] { return chart.IsDragging(); }));
        MoveTo(POINT{from.x + 7, from.y - 60});  // only the y follows
        // The y grows while the button is still down, before any notification.
        EXPECT_GT(decay->m_y[10], before);
        input::LeftUp();
        ASSERT_TRUE(input::PumpUntil([&] { return !host.seen.empty(); }));
        // Only the release notifies, with code -102; the press and the moves send nothing.
        ASSERT_EQ(Codes(), (std::vector<int>{-102}));
        EXPECT_EQ(host.seen[0].index, 10);
        EXPECT_GT(host.seen[0].y, before);
        EXPECT_FALSE(chart.IsDragging());
        EXPECT_EQ(::GetCapture(), nullptr);
        // x stays at 5 × 10 = 50, since only y follows the drag.
        EXPECT_EQ(decay->m_x[10], 50.0f);
        if (reply) {
            EXPECT_EQ(decay->m_y[10], before);
        } else {
            EXPECT_FLOAT_EQ(decay->m_y[10], host.seen[0].y);
        }
        Repaint();
    }
}

TEST_F(CurveCtrlGuiTest, RightClickAsksAndDeletesWithReplyZero) {
    CCurve* reference = chart.GetCurve("reference");
    Click(ScreenOf("reference", 2));
    ASSERT_EQ(chart.SetEditMode(1), 1);
    host.seen.clear();
    host.reply = 1;
    // A right click on a point in edit mode sends -103, and a reply of 1 keeps the point.
    Click(ScreenOf("reference", 2), true);
    ASSERT_EQ(Codes(), (std::vector<int>{-103}));
    EXPECT_EQ(host.seen[0].index, 2);
    EXPECT_EQ(reference->GetPointCount(), 4);
    host.reply = 0;
    Click(ScreenOf("reference", 2), true);
    EXPECT_EQ(Codes(), (std::vector<int>{-103, -103}));
    // Reply 0 removes point 2 (x = 60), leaving the other three in order.
    EXPECT_EQ(reference->m_x, (std::vector<float>{0, 30, 100}));
}

TEST_F(CurveCtrlGuiTest, TooltipShowsTheValuesOfAPointOfASelectedCurve) {
    // Before any selection the tooltip holds the control's default text.
    EXPECT_EQ(ToolTipText(), "Control ToolTips");
    Click(ScreenOf("reference", 1));
    MoveTo(ScreenOf("reference", 2));
    // The text names the curve and index and gives x and y to one decimal: point 2 is (60, 180).
    EXPECT_EQ(ToolTipText(), "reference[2]: 60.0,180.0");
}

// A thread whose COM apartment cannot take OLE: the control says so.
TEST(CurveCtrlOleTest, FailedOleInitialisationIsReported) {
    gui::StartWatchdog(60);
    // The thread enters a multithreaded apartment first, so the control's own OLE initialisation
    // fails there and it shows its message box.
    std::thread worker([] {
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CCurveCtrl control;
        ::CoUninitialize();
    });
    // The box is modal on the worker thread, so the test thread finds and answers it before
    // joining.
    const gui::MessageBoxSeen box = gui::WaitForMessageBox(10000, ::GetCurrentProcessId());
    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.text,
              "OLE initialization failed. Make sure that the OLE libraries are the correct "
              "version");
    EXPECT_TRUE(gui::AnswerMessageBox(box, IDOK));
    worker.join();
}

}  // namespace
