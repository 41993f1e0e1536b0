// The curve details of a block: every field from its record, the edge-trigger labels,
// the hidden parameter rows, and the warnings icon whose click shows the library's
// text with the note and a Help button.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <thread>

#include "curve_detail_dlg.h"
#include "fake_instrument.h"
#include "gui_harness.h"
#include "resource.h"

namespace {

// Filled only by the user thread while the dialog runs and read only after join, so the two
// threads never touch it at the same time.
struct Seen {
    std::map<int, std::string> texts;
    std::map<int, bool> visible;
    std::string caption;
    gui::MessageBoxSeen box;
};

TEST(CurveDetailDialog, FieldsLabelsAndWarningsBox) {
    FakeInstrument lib;
    // The box must show this text first, followed by the dialog's own note about all input
    // channels.
    lib.warningsText = "Input rate is too high.";
    CCurveDetailDlg dialog;
    // Each value set below feeds an expected text in the table after the dialog closes; a changed
    // value needs its expected text changed too.
    CurveRecord& r = dialog.m_record;
    r.hardware.sync.divider = 1;
    r.hardware.sync.input.trigMode = TRGMODE_ETR;
    r.hardware.sync.input.trigEdge = 1;
    // Expected as "-70 mV", under the label "Trigger Level".
    r.hardware.sync.input.trigLevel = -70;
    r.hardware.inputHysteresis = 0;
    r.hardware.numInputChannels = 2;
    r.hardware.serialNumber = 1234567;
    // A CFD input makes the first input row read "CFD Zero Cross", showing cfdZeroCross -5 as "-5
    // mV".
    r.channel.trigMode = TRGMODE_CFD;
    r.channel.cfdZeroCross = -5;
    r.channel.cfdLevel = -120;
    // Zero-based, so with two input channels it is expected as "1 of 2".
    r.channelIndex = 0;
    r.mode = 0;
    r.subMode = 1;
    r.resolution = 10;
    r.acquisitionTime = 2000;
    r.stopAfter = 1500;
    r.stopReason = 1;
    r.syncRate = 10000000;
    r.inputRate = 120000;
    r.integralCount = 500;
    // With these warning bits and the mask below, the warnings icon, label and click prompt are
    // all expected visible.
    r.warnings = 0x12;
    dialog.m_trace = 2;
    dialog.m_block = 40;
    dialog.m_creationTime = "15/12/26 10:11:12";
    dialog.m_warningsMask = 0x02;
    dialog.m_api = &lib;

    Seen seen;
    std::atomic<bool> done{false};
    std::thread user([&] {
        // Must match exactly, leading space and the two spaces around "=" included; otherwise
        // caption stays empty and the test fails after join.
        const std::string caption = " Details for Display Trace 2  =  Curve in Memory Block 40";
        HWND w = gui::WaitForCaption(caption, 10000);
        if (!w) {
            done = true;
            return;
        }
        seen.caption = caption;
        for (int id : {IDC_CD_SYNC_DIVIDER,
                       IDC_CD_SYNC_FIRST_LABEL,
                       IDC_CD_SYNC_LEVEL_LABEL,
                       IDC_CD_SYNC_FIRST,
                       IDC_CD_SYNC_LEVEL,
                       IDC_CD_SYNC_HYST,
                       IDC_CD_INPUT_FIRST_LABEL,
                       IDC_CD_INPUT_FIRST,
                       IDC_CD_INPUT_HYST,
                       IDC_CD_CHANNEL,
                       IDC_CD_RECORDED_ON,
                       IDC_CD_SERIAL,
                       IDC_CD_MODE,
                       IDC_CD_SUBMODE,
                       IDC_CD_RESOLUTION,
                       IDC_CD_ACQ_TIME,
                       IDC_CD_STOP_AFTER,
                       IDC_CD_STOP_REASON,
                       IDC_CD_SYNC_RATE,
                       IDC_CD_INPUT_RATE,
                       IDC_CD_TOTAL_COUNT}) {
            // Only read here; the comparison waits until after join.
            seen.texts[id] = gui::ControlText(w, id);
        }
        for (int id : {IDOK, IDC_CD_PARAM1, IDC_CD_PARAM1_LABEL, IDC_CD_WARNINGS_ICON,
                       IDC_CD_WARNINGS_LABEL, IDC_CD_WARNINGS_CLICK})
            seen.visible[id] = gui::ControlVisible(w, id);
        // Posting STN_CLICKED imitates a click on the icon; posting rather than sending keeps this
        // thread free to find and answer the box the dialog then shows.
        HWND icon = ::GetDlgItem(w, IDC_CD_WARNINGS_ICON);
        ::PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_CD_WARNINGS_ICON, STN_CLICKED),
                       reinterpret_cast<LPARAM>(icon));
        seen.box = gui::WaitForMessageBox(10000, ::GetCurrentProcessId());
        // The box is repainted before its picture is taken, so the screenshot shows its drawn
        // text.
        if (seen.box.window) {
            ::RedrawWindow(seen.box.window, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            gui::SaveScreenshot(seen.box.window, gui::ArtifactPath("curve_warnings_box.png"));
            // Closing the box returns the dialog to its own loop, where the OK click below can end
            // it.
            gui::AnswerMessageBox(seen.box, IDOK);
        }
        ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        gui::SaveScreenshot(w, gui::ArtifactPath("curve_details.png"));
        gui::ClickButton(w, IDOK);
        done = true;
    });
    // Runs the dialog on this thread; it only returns once the user thread has clicked OK.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    user.join();

    ASSERT_FALSE(seen.caption.empty()) << "the dialog did not show";
    // Worked values: resolution 10 is "    10 ps", acquisitionTime 2000 is "2.000 s", stopAfter
    // 1500 is "1.500 s", syncRate 10000000 is "1.00e7/s", inputRate 120000 is "1.20e5/s",
    // integralCount 500 is "5.00e2".
    const std::map<int, std::string> expected = {
        {IDC_CD_SYNC_DIVIDER, "None"},
        {IDC_CD_SYNC_FIRST_LABEL, "Trigger Edge"},
        {IDC_CD_SYNC_LEVEL_LABEL, "Trigger Level"},
        {IDC_CD_SYNC_FIRST, "1"},
        {IDC_CD_SYNC_LEVEL, "-70 mV"},
        {IDC_CD_SYNC_HYST, "ca. 3 mV"},
        {IDC_CD_INPUT_FIRST_LABEL, "CFD Zero Cross"},
        {IDC_CD_INPUT_FIRST, "-5 mV"},
        {IDC_CD_INPUT_HYST, "n.a."},
        {IDC_CD_CHANNEL, "1 of 2"},
        {IDC_CD_RECORDED_ON, "15/12/26 10:11:12"},
        {IDC_CD_SERIAL, "1234567"},
        {IDC_CD_MODE, "Interactive"},
        {IDC_CD_SUBMODE, "Integration"},
        {IDC_CD_RESOLUTION, "    10 ps"},
        {IDC_CD_ACQ_TIME, "2.000 s"},
        {IDC_CD_STOP_AFTER, "1.500 s"},
        {IDC_CD_STOP_REASON, "User stop"},
        {IDC_CD_SYNC_RATE, "1.00e7/s"},
        {IDC_CD_INPUT_RATE, "1.20e5/s"},
        {IDC_CD_TOTAL_COUNT, "5.00e2"},
    };
    // The control id is printed with each mismatch so the failing field can be found.
    for (const auto& [id, text] : expected) EXPECT_EQ(seen.texts[id], text) << id;
    EXPECT_TRUE(seen.visible[IDOK]);
    EXPECT_FALSE(seen.visible[IDC_CD_PARAM1]);  // sub-mode 1: no parameters
    EXPECT_FALSE(seen.visible[IDC_CD_PARAM1_LABEL]);
    EXPECT_TRUE(seen.visible[IDC_CD_WARNINGS_ICON]);
    EXPECT_TRUE(seen.visible[IDC_CD_WARNINGS_LABEL]);
    EXPECT_TRUE(seen.visible[IDC_CD_WARNINGS_CLICK]);
    ASSERT_NE(seen.box.window, nullptr);
    EXPECT_EQ(seen.box.text,
              "Input rate is too high.\nNote that the warnings relate to all input channels used "
              "in this measurement and may not directly relate to this particular curve.");
    // The box must offer a Help button among its buttons.
    EXPECT_NE(std::find(seen.box.buttons.begin(), seen.box.buttons.end(), IDHELP),
              seen.box.buttons.end());
    // The fake records every call; exactly one warnings-text call, with argument 2, is expected.
    EXPECT_EQ(lib.Matching("GetWarningsText"), std::vector<std::string>{"GetWarningsText 2"});
}

}  // namespace
