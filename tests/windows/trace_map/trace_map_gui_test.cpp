// The trace map dialog with a host in the main view's place: the range check of the
// block fields, presets, the reset of a SEQ run, clearing a block, the read-outs and
// the disabled row buttons while a measurement runs.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "fake_environment.h"
#include "framework.h"
#include "gui_harness.h"
#include "mouse_input.h"
#include "resource.h"
#include "trace_map_dlg.h"
#include "trace_map_ids.h"

namespace {

namespace ids = trace_map_ids;

// The main view's part: the model, the read-out texts and what follows a change.
class ViewHost : public TraceMapOwner {
  public:
    // Maps each display trace k to block k, shown, and gives only block 0 data at resolution 4.
    ViewHost() {
        CHistogram::SetFirstResetPending(true);
        model = std::make_unique<CHistogram>(TestServices(profile, environment));
        for (int k = 0; k < kDisplayTraces; ++k) model->m_display.traceMap[k] = TraceMapEntry{k, 1};
        model->m_meas.resolution = 4;
        uint32_t* counts = model->AllocateCountBuffer(0);
        // Bins 1000 to 1009 hold 500 and the other 4086 bins hold 10. The total is 40860 + 5000 =
        // 45860, shown as 4.59e4, and the maximum is 500. The peak starts at 1000 × 4 = 4000 and
        // is 10 × 4 = 40 wide, shown as 4.000 and 0.040.
        for (int i = 0; i < 4096; ++i) counts[i] = i >= 1000 && i < 1010 ? 500 : 10;
        model->m_curves[0].numberOfBins = 4096;
        model->m_curves[0].resolution = 4;
        // Only block 0 is marked valid, so only row 0's details and clear buttons start enabled.
        model->m_blockValid[0] = 1;
        // Window positions go to this host's profile, not the registry.
        CPersPosDialog::SetProfileStore(&profile);
    }
    ~ViewHost() override { CPersPosDialog::SetProfileStore(nullptr); }
    CHistogram& TraceMapModel() override { return *model; }
    bool IsMeasuring() const override { return measuring; }
    // Pushes colours, mapping and read-outs to the dialog, and does nothing once the dialog has
    // closed. readouts is a member, so the pointer handed to SetReadouts lives as long as the
    // host.
    void RefreshTraceMap() override {
        if (!dialog) return;
        readouts = ComputeTraceMapReadouts(*model);
        dialog->SetTraceColors(model->m_display.traceColors);
        TraceMapState state;
        ReadTraceMap(*model, &state);
        dialog->SetMapping(state);
        dialog->SetReadouts(&readouts);
    }
    // Counts every call, even after the dialog has gone, then writes the dialog's mapping into the
    // model and refreshes the block list.
    void TakeTraceMapFromDialog() override {
        ++takes;
        if (!dialog) return;
        ApplyTraceMap(dialog->GetMapping(), *model);
        dialog->UpdateBlockList(true);
    }
    void UpdateControlPanelTraceStatus() override {}
    void RedrawAllViews() override { ++redraws; }
    void RepaintPlotArea() override { ++plotRepaints; }
    void OpenCurveDetails(int trace, int block) override { details.push_back({trace, block}); }
    // Clearing the pointer stops later refreshes, and TearDown, from touching a destroyed dialog.
    void TraceMapClosed() override { dialog = nullptr; }

    // The view's command: create, fill, show.
    void Open() {
        // The dialog is filled before Create, so its first showing already holds the model's
        // values.
        dialog = new CTraceMap(this);
        RefreshTraceMap();
        ASSERT_TRUE(dialog->Create());
    }

    MemoryProfileStore profile;
    FakeEnvironment environment;
    std::unique_ptr<CHistogram> model;
    CTraceMap* dialog = nullptr;
    TraceMapReadouts readouts;
    bool measuring = false;
    int takes = 0, redraws = 0, plotRepaints = 0;
    std::vector<std::pair<int, int>> details;
};

// Routes keyboard messages through the active window's dialog handling, as a modeless dialog's
// loop must.
void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageA(::GetActiveWindow(), &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

// Answers the next message box of this process from another thread (the dialog's own
// thread is inside the box's loop meanwhile) and keeps its text.
class BoxAnswerer {
  public:
    // The thread starts as soon as the object is built, so it must be built before the action that
    // shows the box, because that action blocks this thread. m_thread is declared last, so the
    // fields it writes exist before it runs. Wait returns an empty text if no box appears within
    // 10000 ms.
    explicit BoxAnswerer(int button)
        : m_thread([this, button] {
              gui::MessageBoxSeen box = gui::WaitForMessageBox(10000, ::GetCurrentProcessId());
              if (box.window) {
                  m_text = box.text;
                  gui::AnswerMessageBox(box, button);
              }
              m_done = true;
          }) {}
    ~BoxAnswerer() { Wait(); }
    const std::string& Wait() {
        if (m_thread.joinable()) m_thread.join();
        return m_text;
    }

  private:
    std::string m_text;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

class TraceMapGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(120);
        AfxInitControls();
    }
    // Pumping after opening lets the dialog process its start-up messages before a test reads its
    // controls.
    void SetUp() override {
        host.Open();
        ASSERT_NE(host.dialog, nullptr);
        hwnd = host.dialog->m_hWnd;
        Pump();
    }
    void TearDown() override {
        if (host.dialog) host.dialog->Close();
        Pump();
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(hwnd, id)) != FALSE; }
    bool Checked(int id) { return ::IsDlgButtonChecked(hwnd, id) == BST_CHECKED; }
    void Click(int id) {
        gui::ClickButton(hwnd, id);
        Pump();
    }
    ViewHost host;
    HWND hwnd = nullptr;
};

TEST_F(TraceMapGuiTest, OpensWithTheReadoutsOfRowZero) {
    EXPECT_EQ(gui::WindowText(hwnd), "Tessarin 770 Trace Mapping");
    EXPECT_EQ(gui::ControlText(hwnd, ids::kResolution[0]), "4");
    EXPECT_EQ(gui::ControlText(hwnd, ids::kTotal[0]), "4.59e4");
    EXPECT_EQ(gui::ControlText(hwnd, ids::kMaximum[0]), "       500");
    EXPECT_EQ(gui::ControlText(hwnd, ids::kTime[0]), "  4.000");
    EXPECT_EQ(gui::ControlText(hwnd, ids::kWidth[0]), "  0.040");
    EXPECT_EQ(gui::ControlText(hwnd, ids::kResolution[1]), "");
    EXPECT_TRUE(Enabled(ids::kDetails[0]) && Enabled(ids::kClear[0]));
    EXPECT_FALSE(Enabled(ids::kDetails[1]) || Enabled(ids::kClear[1]));
    for (int k = 0; k < kDisplayTraces; ++k) {
        EXPECT_EQ(gui::ControlText(hwnd, ids::kBlock[k]), std::to_string(k));
        EXPECT_TRUE(Checked(ids::kShow[k]));
    }
    gui::SaveScreenshot(hwnd, gui::ArtifactPath("trace_map.png"));
    Click(ids::kDetails[0]);
    EXPECT_EQ(host.details, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(TraceMapGuiTest, BlockOutsideTheRangeIsRefusedAndTheMappingStays) {
    {
        BoxAnswerer answer(IDOK);
        // 600 is above 511, so the dialog shows its box while SetControlText is still inside the
        // change handling.
        gui::SetControlText(hwnd, ids::kBlock[0], "600");
        EXPECT_EQ(answer.Wait(), "Enter an integer between 0 and 511.");
    }
    EXPECT_EQ(host.model->m_display.traceMap[0].block, 0);
    gui::SetControlText(hwnd, ids::kBlock[0], "x");  // not a number: ignored
    Pump();
    EXPECT_EQ(host.model->m_display.traceMap[0].block, 0);
    gui::SetControlText(hwnd, ids::kBlock[0], "37");
    Pump();
    EXPECT_EQ(host.model->m_display.traceMap[0].block, 37);
    // After the change the row shows block 37, which holds no data, so its clear button is
    // disabled.
    EXPECT_FALSE(Enabled(ids::kClear[0]));  // block 37 holds nothing
}

// A block field applies at every change and every field is written back then. Typed
// one after the other, "1" and "2" must map trace 2 to block 12 (not 21).
TEST_F(TraceMapGuiTest, DigitsTypedIntoABlockFieldLandInTheirOrder) {
    // Real mouse and key input is used, so the edit control gets each keystroke the way it would
    // from a user, with its change handling in between.
    HWND field = ::GetDlgItem(hwnd, ids::kBlock[2]);
    ASSERT_EQ(gui::ControlText(hwnd, ids::kBlock[2]), "2");
    RECT r{};
    ::GetWindowRect(field, &r);
    input::MoveTo({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    input::LeftDown();
    input::LeftUp();
    ASSERT_TRUE(input::PumpUntil([&] { return ::GetFocus() == field; }));
    auto type = [](WORD key) {
        input::Key(key, true);
        input::Key(key, false);
    };
    // End then Backspace removes the single digit "2" and leaves the field empty.
    type(VK_END);
    type(VK_BACK);
    ASSERT_TRUE(input::PumpUntil([&] { return gui::ControlText(hwnd, ids::kBlock[2]).empty(); }));
    type('1');
    // Waiting until the model holds block 1 means the write-back after the first digit has
    // happened before the second digit is typed.
    ASSERT_TRUE(input::PumpUntil([&] { return host.model->m_display.traceMap[2].block == 1; }));
    type('2');
    // The result of this wait is not asserted; the checks below report any failure.
    input::PumpUntil([&] { return gui::ControlText(hwnd, ids::kBlock[2]).size() == 2; });
    Pump();
    EXPECT_EQ(gui::ControlText(hwnd, ids::kBlock[2]), "12");
    EXPECT_EQ(host.model->m_display.traceMap[2].block, 12);
    gui::SaveScreenshot(hwnd, gui::ArtifactPath("trace_map_typed_12.png"));
}

TEST_F(TraceMapGuiTest, PresetsKeepTheShownFlagsAndTheSeqResetHidesTracesEightOn) {
    // Unticking trace 2 hides it, and the preset that follows must keep that flag.
    Click(ids::kShow[2]);
    EXPECT_EQ(host.model->m_display.traceMap[2].shown, 0);
    Click(IDC_TRACEMAP_PRESET16);
    for (int k = 0; k < kDisplayTraces; ++k) {
        EXPECT_EQ(host.model->m_display.traceMap[k].block, 16 + k);
        EXPECT_EQ(host.model->m_display.traceMap[k].shown, k == 2 ? 0 : 1);
        EXPECT_EQ(gui::ControlText(hwnd, ids::kBlock[k]), std::to_string(16 + k));
    }
    // ResetMapping(1) shows only trace 0. ResetMapping(255) restores block k for trace k with only
    // traces 0 to 7 shown, in both the model and the check boxes.
    host.dialog->ResetMapping(1);  // a SEQ run starts
    for (int k = 0; k < kDisplayTraces; ++k) {
        EXPECT_EQ(host.model->m_display.traceMap[k].shown, k == 0 ? 1 : 0);
    }
    host.dialog->ResetMapping(255);  // and ends
    for (int k = 0; k < kDisplayTraces; ++k) {
        EXPECT_EQ(host.model->m_display.traceMap[k].block, k);
        EXPECT_EQ(host.model->m_display.traceMap[k].shown, k < 8 ? 1 : 0) << k;
        EXPECT_EQ(Checked(ids::kShow[k]), k < 8) << k;
    }
    Click(IDC_TRACEMAP_NONE);
    EXPECT_EQ(host.model->m_display.traceMap[0].shown, 0);
    Click(IDC_TRACEMAP_ALL);
    EXPECT_EQ(host.model->m_display.traceMap[15].shown, 1);
    EXPECT_GT(host.redraws, 0);
}

TEST_F(TraceMapGuiTest, ClearAsksFirstAndEmptiesTheBlock) {
    {
        // Cancel leaves the block valid. OK empties it: the count at bin 1000 becomes 0, the host
        // takes the mapping once and repaints the plot once, and the row's read-outs and buttons
        // go blank and disabled.
        BoxAnswerer answer(IDCANCEL);
        Click(ids::kClear[0]);
        EXPECT_EQ(answer.Wait(), "Really delete block 0?");
    }
    EXPECT_EQ(host.model->m_blockValid[0], 1);
    {
        BoxAnswerer answer(IDOK);
        Click(ids::kClear[0]);
        EXPECT_EQ(answer.Wait(), "Really delete block 0?");
    }
    EXPECT_EQ(host.model->m_blockValid[0], 0);
    EXPECT_EQ(host.model->CountBuffer(0)[1000], 0u);
    EXPECT_EQ(host.takes, 1);
    EXPECT_EQ(host.plotRepaints, 1);
    EXPECT_EQ(gui::ControlText(hwnd, ids::kMaximum[0]), "");
    EXPECT_FALSE(Enabled(ids::kClear[0]) || Enabled(ids::kDetails[0]));
}

TEST_F(TraceMapGuiTest, RowButtonsAreDisabledWhileMeasuringAndCloseEndsTheDialog) {
    // UpdateBlockList reads the flag through IsMeasuring, so every row's buttons turn off while it
    // is set.
    host.measuring = true;
    host.dialog->UpdateBlockList(false);
    for (int k = 0; k < kDisplayTraces; ++k) {
        EXPECT_FALSE(Enabled(ids::kDetails[k]) || Enabled(ids::kClear[k])) << k;
    }
    // Cancel destroys the dialog, and its closing callback clears host.dialog.
    Click(IDCANCEL);
    EXPECT_EQ(host.dialog, nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(TraceMapGuiTest, CaptionNamesTheKindOfData) {
    // A SEQ data set adds the file-kind suffix to the caption when the list is updated.
    host.model->m_dataSet.seqData = 1;
    host.dialog->UpdateBlockList(false);
    EXPECT_EQ(gui::WindowText(hwnd), "Tessarin 770 Trace Mapping - (this is a SEQ mode file)");
}

}  // namespace
