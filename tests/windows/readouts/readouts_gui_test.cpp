// The axis panel (Alt+A and double clicks on both axis strips, Apply, Enter, Lin/Log,
// a real spin click, the range message, reopening where it was closed), the big
// read-outs (double clicks on group boxes, text and grey of their read-out, placement,
// spring-back) and the data cursor (click, arrows, Shift, empty trace, trace field).
#include "readouts_host.h"
// (the host undoes the profile macros of windows.h first)
#include <cstdio>

#include "axis_pan.h"
#include "big_meter.h"
#include "readout_texts.h"
#include "big_meter_layout.h"
#include "data_pointer.h"
#include "mouse_input.h"
#include "program_doc_template.h"
#include "resource.h"

namespace {

bool RunQueued(MSG& msg) {
    if (AfxPreTranslateWindows(&msg)) return true;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    return true;
}

bool PumpLoop(const std::function<bool()>& done, DWORD timeoutMs, bool paint) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        if (paint) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) RunQueued(msg);
        } else {
            while (::PeekMessageA(&msg, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
                   ::PeekMessageA(&msg, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE)) {
                RunQueued(msg);
            }
        }
        if (done()) return true;
        const DWORD spent = ::GetTickCount() - start;
        if (spent >= timeoutMs) return false;
        const DWORD wake = paint ? QS_ALLINPUT : (QS_ALLINPUT & ~QS_PAINT);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeoutMs - spent, 50),
                                    wake);
    }
}

std::string Text(HWND dialog, int id) {
    return gui::ControlText(dialog, id);
}

RECT ScreenRectOf(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

}  // namespace

bool PumpProgram(const std::function<bool()>& done, DWORD timeoutMs) {
    return PumpLoop(done, timeoutMs, true);
}

bool PumpWithoutPaint(const std::function<bool()>& done, DWORD timeoutMs) {
    return PumpLoop(done, timeoutMs, false);
}

void ReadoutsTest::SetUp() {
    AfxInitControls();
    CPersPosDialog::SetProfileStore(&m_profile);
    m_template = gui::ProgramDocTemplate(m_profile, m_environment);
    ASSERT_NE(m_template->OpenDocumentFile("", SW_SHOWNORMAL), nullptr);
    m_frame = dynamic_cast<CMainFrame*>(m_template->GetFrame());
    ASSERT_NE(m_frame, nullptr);
    m_view = m_frame->TessarinView();
    ASSERT_NE(m_view, nullptr);
    m_model = m_frame->Model();
    ASSERT_NE(m_model, nullptr);
    ::SetWindowPos(m_frame->m_hWnd, HWND_TOP, 10, 10, 900, 640, SWP_SHOWWINDOW);
    ::SetForegroundWindow(m_frame->m_hWnd);
    ::SetFocus(m_view->m_hWnd);
    PumpProgram([] { return false; }, 100);
}

void ReadoutsTest::TearDown() {
    m_template.reset();
    CPersPosDialog::SetProfileStore(nullptr);
    PumpProgram([] { return false; }, 50);
}

POINT ReadoutsTest::ViewToScreen(POINT p) const {
    ::ClientToScreen(m_view->m_hWnd, &p);
    return p;
}

RECT ReadoutsTest::ControlRectInView(int id) const {
    RECT r = ScreenRectOf(::GetDlgItem(m_view->m_hWnd, id));
    ::MapWindowPoints(nullptr, m_view->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ReadoutsTest::ClickAt(POINT screen) {
    input::MoveTo(screen);
    input::LeftDown();
    input::LeftUp();
}

void ReadoutsTest::DoubleClickAt(POINT screen) {
    ClickAt(screen);
    ClickAt(screen);
}

void ReadoutsTest::PressKey(WORD key) {
    input::Key(key, true);
    input::Key(key, false);
}

bool ReadoutsTest::ViewInvalidIn(const RECT& rect) const {
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ::GetUpdateRgn(m_view->m_hWnd, region, FALSE);
    const bool hit = ::RectInRegion(region, &rect) != 0;
    ::DeleteObject(region);
    return hit;
}

namespace {

// Runs first: the axis panel reopens once per program run.
TEST_F(ReadoutsTest, AxisPanelByAltAReopensWhereItWasClosed) {
    input::Key(VK_MENU, true);
    PressKey('A');
    input::Key(VK_MENU, false);
    ASSERT_TRUE(PumpProgram([&] { return m_view->Readouts().AxisPanel() != nullptr; }));
    HWND panel = m_view->Readouts().AxisPanel()->m_hWnd;
    EXPECT_EQ(gui::WindowText(panel), "Tessarin 770 Axis Panel");
    EXPECT_EQ(Text(panel, IDC_AP_TIME_MAX), std::to_string(m_model->m_display.timeAxisTo));
    EXPECT_EQ(Text(panel, IDC_AP_COUNT_MAX), std::to_string(m_model->m_display.countAxisTo));
    ::SetWindowPos(panel, nullptr, 333, 222, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // The frame's close records the open panel and closes it, its position kept.
    m_view->RecordAndClosePanels();
    EXPECT_EQ(m_model->m_profile.axisPanOpen, 1);
    EXPECT_EQ(m_view->Readouts().AxisPanel(), nullptr);
    EXPECT_FALSE(::IsWindow(panel));
    EXPECT_EQ(m_profile.GetProfileInt("AxisPanel", "WindowPosX", -1), 333);

    // The next start's first idle moment opens it again, where it was.
    m_model->m_instrument.openAttemptFinished = 1;
    m_view->UpdateTitleOnIdle();
    ASSERT_NE(m_view->Readouts().AxisPanel(), nullptr);
    const RECT r = ScreenRectOf(m_view->Readouts().AxisPanel()->m_hWnd);
    EXPECT_EQ(r.left, 333);
    EXPECT_EQ(r.top, 222);
    m_view->RecordAndClosePanels();
    EXPECT_EQ(m_model->m_profile.axisPanOpen, 1);
    m_view->RecordAndClosePanels();
    EXPECT_EQ(m_model->m_profile.axisPanOpen, 0);  // recorded closed when it is closed
}

TEST_F(ReadoutsTest, AxisPanelAppliesByButtonEnterScaleAndSpinAndRefusesARange) {
    // Both axis strips of the plot open it.
    const RECT frame = ControlRectInView(IDC_PLOT_FRAME);
    const POINT timeStrip{(frame.left + frame.right) / 2, frame.bottom - 20};
    const POINT countStrip{frame.left + 20, (frame.top + frame.bottom) / 2};
    for (POINT at : {timeStrip, countStrip}) {
        DoubleClickAt(ViewToScreen(at));
        ASSERT_TRUE(PumpProgram([&] { return m_view->Readouts().AxisPanel() != nullptr; }));
        m_view->Readouts().AxisPanel()->OnCancel();
        EXPECT_EQ(m_view->Readouts().AxisPanel(), nullptr);
    }
    DoubleClickAt(ViewToScreen(countStrip));
    ASSERT_TRUE(PumpProgram([&] { return m_view->Readouts().AxisPanel() != nullptr; }));
    HWND panel = m_view->Readouts().AxisPanel()->m_hWnd;
    ::SetWindowPos(panel, HWND_TOP, 950, 100, 0, 0, SWP_NOSIZE);
    m_model->m_display.countAxisLog = 0;
    m_model->m_display.timeAxisFrom = 0;
    m_model->m_display.timeAxisTo = 100;
    m_model->m_display.countAxisFrom = 0;
    m_model->m_display.countAxisTo = 1000;
    m_view->Readouts().SyncAxisPanel();
    EXPECT_EQ(Text(panel, IDC_AP_COUNT_MAX), "1000");
    PumpProgram([] { return false; }, 100);

    // Apply.
    ::ValidateRect(m_view->m_hWnd, nullptr);
    gui::SetControlText(panel, IDC_AP_COUNT_MAX, "5000");
    gui::ClickButton(panel, IDC_AP_APPLY);
    EXPECT_TRUE(PumpWithoutPaint([&] { return m_model->m_display.countAxisTo == 5000u; }));
    EXPECT_TRUE(ViewInvalidIn(frame));
    EXPECT_EQ(m_model->m_display.plotRefresh, 1);

    // Enter in the field.
    PumpProgram([] { return false; }, 50);
    ::ValidateRect(m_view->m_hWnd, nullptr);
    gui::SetControlText(panel, IDC_AP_COUNT_MAX, "7000");
    ::SetForegroundWindow(panel);
    ::SetFocus(::GetDlgItem(panel, IDC_AP_COUNT_MAX));
    PressKey(VK_RETURN);
    EXPECT_TRUE(PumpWithoutPaint([&] { return m_model->m_display.countAxisTo == 7000u; }));
    EXPECT_TRUE(ViewInvalidIn(frame));
    EXPECT_NE(m_view->Readouts().AxisPanel(), nullptr);  // the panel stays

    // Log alone redraws with the old ranges.
    PumpProgram([] { return false; }, 50);
    ::ValidateRect(m_view->m_hWnd, nullptr);
    gui::ClickButton(panel, IDC_AP_LOG);
    EXPECT_TRUE(PumpWithoutPaint([&] { return m_model->m_display.countAxisLog == 1; }));
    EXPECT_TRUE(ViewInvalidIn(frame));
    EXPECT_EQ(m_model->m_display.countAxisTo, 7000u);
    EXPECT_EQ(m_model->m_display.timeAxisTo, 100u);

    // A real click on the upper arrow of the count maximum: the next decade.
    PumpProgram([] { return false; }, 50);
    const RECT spin = ScreenRectOf(::GetDlgItem(panel, IDC_AP_COUNT_MAX_SPIN));
    ClickAt({(spin.left + spin.right) / 2, spin.top + (spin.bottom - spin.top) / 4});
    EXPECT_TRUE(PumpProgram([&] { return m_model->m_display.countAxisTo == 10000u; }));
    EXPECT_EQ(Text(panel, IDC_AP_COUNT_MAX), "10000");
    gui::SaveScreenshot(panel, gui::ArtifactPath("axis_panel.png"));

    // 0 as time maximum: the range message; nothing applied, the panel stays.
    BoxAnswerer boxes;
    gui::SetControlText(panel, IDC_AP_TIME_MAX, "0");
    gui::ClickButton(panel, IDC_AP_APPLY);
    ASSERT_TRUE(PumpProgram([&] { return boxes.Count() == 1; }));
    const std::vector<std::string> seen = boxes.Take();
    EXPECT_EQ(seen[0], "Enter an integer between 1 and 2200000000.");
    EXPECT_EQ(m_model->m_display.timeAxisTo, 100u);
    EXPECT_NE(m_view->Readouts().AxisPanel(), nullptr);
}

bool HasPixel(HWND window, COLORREF colour) {
    RECT client{};
    ::GetClientRect(window, &client);
    HDC dc = ::GetDC(window);
    bool found = false;
    for (int y = 0; y < client.bottom && !found; y += 1) {
        for (int x = 0; x < client.right && !found; x += 1) found = ::GetPixel(dc, x, y) == colour;
    }
    ::ReleaseDC(window, dc);
    return found;
}

TEST_F(ReadoutsTest, BigReadoutsShowTheirReadoutGreyWhenDisabledAndSpringBack) {
    const std::string sync = "1.23e5\r\n ";
    const std::string fwhm = " 0.250\r\n 0.300";
    m_view->SetDlgItemText(IDC_VALUE_SYNC, sync);
    m_view->SetDlgItemText(IDC_VALUE_FWHM, fwhm);  // disabled: no data yet
    for (int index : {0, 6}) {
        const RECT box = ControlRectInView(kReadoutBoxIds[index]);
        DoubleClickAt(ViewToScreen({(box.left + box.right) / 2, box.top + 4}));
        ASSERT_TRUE(PumpProgram([&] {
            return m_view->Readouts().BigMeter(index) && !m_view->Readouts().BigMeter(index)->ShownText().empty();
        })) << index;
    }
    CBigMeter* meter0 = m_view->Readouts().BigMeter(0);
    CBigMeter* meter6 = m_view->Readouts().BigMeter(6);
    EXPECT_EQ(meter0->ShownText(), sync);
    EXPECT_EQ(gui::WindowText(meter0->m_hWnd), "Sync /cps");
    EXPECT_EQ(meter0->ShownColour(), RGB(0, 0, 0));
    EXPECT_EQ(meter6->ShownText(), fwhm);
    EXPECT_EQ(gui::WindowText(meter6->m_hWnd), "FWHM  /ns");
    EXPECT_EQ(meter6->ShownColour(), RGB(0x9B, 0x9B, 0x9B));
    PumpProgram([] { return false; }, 100);
    EXPECT_TRUE(HasPixel(meter0->m_hWnd, RGB(0, 0, 0)));
    EXPECT_TRUE(HasPixel(meter6->m_hWnd, RGB(0x9B, 0x9B, 0x9B)));
    EXPECT_FALSE(HasPixel(meter6->m_hWnd, RGB(0, 0, 0)));
    gui::SaveScreenshot(meter0->m_hWnd, gui::ArtifactPath("big_readout_sync.png"));
    gui::SaveScreenshot(meter6->m_hWnd, gui::ArtifactPath("big_readout_fwhm_disabled.png"));

    // Placed along the right edge of the work area, one slot per read-out.
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r0 = ScreenRectOf(meter0->m_hWnd);
    const RECT r6 = ScreenRectOf(meter6->m_hWnd);
    EXPECT_EQ(r0.right, work.right);
    EXPECT_EQ(r0.top, work.top + 25);
    const MeterPoint slot6 = BigMeterSlot({work.left, work.top, work.right, work.bottom},
                                          r6.right - r6.left, r6.bottom - r6.top, 6);
    EXPECT_EQ(r6.left, slot6.x);
    EXPECT_EQ(r6.top, slot6.y);

    // A double click on an open one activates it; a new text follows on repaint.
    DoubleClickAt(ViewToScreen(
        {(ControlRectInView(IDC_GROUP_SYNC).left + 4), ControlRectInView(IDC_GROUP_SYNC).top + 4}));
    PumpProgram([] { return false; }, 100);
    EXPECT_EQ(m_view->Readouts().BigMeter(0), meter0);
    m_view->SetDlgItemText(IDC_VALUE_SYNC, "9.99e6\r\n ");
    m_view->Readouts().RepaintBigMeters();
    EXPECT_TRUE(PumpProgram([&] { return meter0->ShownText() == "9.99e6\r\n "; }));

    // A display tick repaints a big read-out only when its read-out changed: its text,
    // or here its enabled state.
    ASSERT_TRUE(PumpProgram([&] { return !::GetUpdateRect(meter0->m_hWnd, nullptr, FALSE); }));
    m_view->Readouts().RepaintBigMeters();
    EXPECT_FALSE(::GetUpdateRect(meter0->m_hWnd, nullptr, FALSE));
    ::EnableWindow(::GetDlgItem(m_view->m_hWnd, IDC_VALUE_SYNC), FALSE);
    m_view->Readouts().RepaintBigMeters();
    EXPECT_TRUE(::GetUpdateRect(meter0->m_hWnd, nullptr, FALSE));
    EXPECT_TRUE(PumpProgram([&] { return meter0->ShownColour() == RGB(0x9B, 0x9B, 0x9B); }));

    // Shrunk below 50 pixels of client height: the lower edge goes back to 50 pixels
    // below the client area's top.
    ::SetWindowPos(meter0->m_hWnd, nullptr, 0, 0, r0.right - r0.left, 30,
                   SWP_NOMOVE | SWP_NOZORDER);
    PumpProgram([] { return false; }, 100);
    POINT clientTop{0, 0};
    ::ClientToScreen(meter0->m_hWnd, &clientTop);
    EXPECT_EQ(ScreenRectOf(meter0->m_hWnd).bottom, clientTop.y + 50);

    ::SendMessageA(meter6->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpProgram([&] { return m_view->Readouts().BigMeter(6) == nullptr; }));
}

// Block 0 holds 100 bins of 25 ps counting up by 10 per bin, on axes of 0..3 ns and
// 0..1000 counts, so the plot spreads them about 5 pixels apart.
void FillTrace(CHistogram& model, int block) {
    uint32_t* counts = model.AllocateCountBuffer(block);
    for (int i = 0; i < 100; ++i) counts[i] = static_cast<uint32_t>(i * 10);
    model.m_curves[block].numberOfBins = 100;
    model.m_curves[block].resolution = 25;
    model.m_display.timeAxisFrom = 0;
    model.m_display.timeAxisTo = 3;
    model.m_display.countAxisFrom = 0;
    model.m_display.countAxisTo = 1000;
    model.m_display.countAxisLog = 0;
}

std::string TimeText(float ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%6.3f", ns);
    return text;
}

TEST_F(ReadoutsTest, DataCursorPicksByClickArrowsAndShiftAndRefusesTrace20) {
    for (int k = 0; k < kDisplayTraces; ++k) m_model->m_display.traceMap[k] = TraceMapEntry{k, 1};
    m_model->m_display.traceMap[15].shown = 0;
    m_model->m_meas.curBlock = 0;
    m_model->m_curves[0].resolution = 25;
    FillTrace(*m_model, 0);
    // The plot's drawing fills the display buffer the cursor picks from.
    ::InvalidateRect(m_view->m_hWnd, nullptr, FALSE);
    ASSERT_TRUE(PumpProgram([&] { return m_model->DisplayBuffer(0).count == 100; }));
    // The data cursor reads data: the document holds some (a measurement marks it so).
    m_view->GetDocument()->SetModifiedFlag(TRUE);
    ::SendMessageA(m_frame->m_hWnd, WM_COMMAND, ID_DATA_CURSOR, 0);
    ASSERT_NE(m_view->Readouts().DataCursor(), nullptr);
    CDataPointer* cursor = m_view->Readouts().DataCursor();
    HWND dialog = cursor->m_hWnd;
    ::SetWindowPos(dialog, HWND_TOP, 1000, 600, 0, 0, SWP_NOSIZE);
    EXPECT_EQ(cursor->AppliedTrace(), 0);
    EXPECT_EQ(Text(dialog, IDC_DP_TRACE), "0");
    EXPECT_EQ(Text(dialog, IDC_DP_X1), "----");
    // The swatch shows the trace's colour.
    PumpProgram([] { return false; }, 100);
    const RECT swatch = ScreenRectOf(::GetDlgItem(dialog, IDC_DP_SWATCH));
    POINT middle{(swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2};
    ::ScreenToClient(dialog, &middle);
    HDC dc = ::GetDC(dialog);
    EXPECT_EQ(::GetPixel(dc, middle.x, middle.y),
              static_cast<COLORREF>(m_model->m_display.traceColors[0] & 0xFFFFFF));
    ::ReleaseDC(dialog, dc);
    const DisplayCurveBuffer& b = m_model->DisplayBuffer(0);

    // A click one pixel right of point 10 picks it.
    const RECT frame = ControlRectInView(IDC_PLOT_FRAME);
    const POINT area{frame.left + 2 + 50, frame.top + 2 + 30};
    const DisplayPoint p10 = b.points[10];
    ASSERT_GE(b.points[11].x - p10.x, 3);
    ClickAt(ViewToScreen({area.x + p10.x + 1, area.y + p10.y}));
    ASSERT_TRUE(PumpProgram([&] { return Text(dialog, IDC_DP_Y1) == "100"; }));
    EXPECT_EQ(Text(dialog, IDC_DP_X1), TimeText(b.times[10]));
    EXPECT_EQ(m_view->Readouts().Cursor().currentIndex, 10);

    // Right arrow: one bin on; the previous pick becomes the reference.
    PressKey(VK_RIGHT);
    ASSERT_TRUE(PumpProgram([&] { return Text(dialog, IDC_DP_Y1) == "110"; }));
    EXPECT_EQ(Text(dialog, IDC_DP_X1), TimeText(b.times[11]));
    EXPECT_EQ(Text(dialog, IDC_DP_Y2), "100");
    EXPECT_EQ(Text(dialog, IDC_DP_DY), "10");
    PressKey(VK_LEFT);
    ASSERT_TRUE(PumpProgram([&] { return Text(dialog, IDC_DP_Y1) == "100"; }));
    EXPECT_EQ(Text(dialog, IDC_DP_Y2), "110");

    // Shift held keeps x2/y2 while the picks go on.
    input::Key(VK_SHIFT, true);
    ASSERT_TRUE(PumpProgram([&] { return m_view->Readouts().Cursor().Hold(); }));
    EXPECT_EQ(cursor->HoldFlag(), 1);
    for (const char* expected : {"110", "120"}) {
        PressKey(VK_RIGHT);
        ASSERT_TRUE(PumpProgram([&] { return Text(dialog, IDC_DP_Y1) == expected; }));
        EXPECT_EQ(Text(dialog, IDC_DP_Y2), "100");
        EXPECT_EQ(Text(dialog, IDC_DP_X2), TimeText(b.times[10]));
    }
    input::Key(VK_SHIFT, false);
    ASSERT_TRUE(PumpProgram([&] { return !m_view->Readouts().Cursor().Hold(); }));
    EXPECT_EQ(cursor->HoldFlag(), 0);
    gui::SaveScreenshot(nullptr, gui::ArtifactPath("data_cursor.png"));

    // An empty trace: nothing changes, no bin is read.
    DisplayCurveBuffer& empty = m_model->DisplayBuffer(0);
    empty.count = 0;
    m_view->Readouts().StepCursor(+1);
    EXPECT_EQ(m_view->Readouts().Cursor().currentIndex, 12);
    EXPECT_EQ(Text(dialog, IDC_DP_Y1), "120");
    empty.first = -1;
    empty.count = 100;
    m_view->Readouts().StepCursor(-1);
    EXPECT_EQ(m_view->Readouts().Cursor().currentIndex, 12);

    // 20 in the trace field: the range message, then trace 15; 0 selects trace 0.
    BoxAnswerer boxes;
    gui::SetControlText(dialog, IDC_DP_TRACE, "20");
    ASSERT_TRUE(PumpProgram([&] { return cursor->AppliedTrace() == 15; }));
    EXPECT_EQ(Text(dialog, IDC_DP_TRACE), "15");
    // A click on trace 15, which is not shown: its message, the point stays.
    ClickAt(ViewToScreen({area.x + p10.x + 1, area.y + p10.y}));
    ASSERT_TRUE(PumpProgram([&] { return boxes.Count() == 2; }));
    const std::vector<std::string> seen = boxes.Take();
    EXPECT_EQ(seen[0], "Enter an integer between 0 and 15.");
    EXPECT_EQ(seen[1],
              "The Curve you selected is not enabled!\nUse the Trace Map Dialog \"Show\".");
    EXPECT_EQ(m_view->Readouts().Cursor().currentIndex, 12);
    gui::SetControlText(dialog, IDC_DP_TRACE, "0");
    EXPECT_TRUE(PumpProgram([&] { return cursor->AppliedTrace() == 0; }));

    gui::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(PumpProgram([&] { return m_view->Readouts().DataCursor() == nullptr; }));
}

// The trace field applies at every change. Typed one after the other, "1" and "2" must
// land in that order: the field written back after the "1" keeps its caret.
TEST_F(ReadoutsTest, DataCursorTraceFieldTakesTypedDigitsInTheirOrder) {
    BoxAnswerer boxes;
    m_view->GetDocument()->SetModifiedFlag(TRUE);  // the data cursor opens on data only
    ::SendMessageA(m_frame->m_hWnd, WM_COMMAND, ID_DATA_CURSOR, 0);
    CDataPointer* cursor = m_view->Readouts().DataCursor();
    ASSERT_NE(cursor, nullptr);
    HWND dialog = cursor->m_hWnd;
    HWND field = ::GetDlgItem(dialog, IDC_DP_TRACE);
    ASSERT_EQ(Text(dialog, IDC_DP_TRACE), "0");
    // A click into the field, then End and Backspace take away the "0".
    const RECT r = ScreenRectOf(field);
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(PumpProgram([&] { return ::GetFocus() == field; }));
    PressKey(VK_END);
    PressKey(VK_BACK);
    ASSERT_TRUE(PumpProgram([&] { return Text(dialog, IDC_DP_TRACE).empty(); }));
    PressKey('1');
    ASSERT_TRUE(PumpProgram([&] { return cursor->AppliedTrace() == 1; }));
    PressKey('2');
    PumpProgram([&] { return Text(dialog, IDC_DP_TRACE).size() == 2 || boxes.Count() > 0; });
    PumpProgram([] { return false; }, 200);
    EXPECT_EQ(Text(dialog, IDC_DP_TRACE), "12");
    EXPECT_EQ(cursor->AppliedTrace(), 12);
    const std::vector<std::string> seen = boxes.Take();
    EXPECT_TRUE(seen.empty()) << seen.front();
    gui::SaveScreenshot(dialog, gui::ArtifactPath("data_cursor_typed_12.png"));
    gui::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(PumpProgram([&] { return m_view->Readouts().DataCursor() == nullptr; }));
}

}  // namespace
