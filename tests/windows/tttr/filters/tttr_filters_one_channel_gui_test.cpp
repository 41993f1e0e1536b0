// The real program on an emulated one-input instrument (TS770_EMULATE_ARGS has
// --inputs 1): the filtered dialog's channel-2 use and pass boxes and the correlator's
// channel-2 A and B boxes stay clear and disabled, also after a filter test and a
// correlating recording, which switch the other controls off and on again.
#include <string>

// The program session brings the Windows headers, before the fixtures' headers.
#include "program_session.h"

namespace {

using program::IsChecked;
using program::IsEnabled;
using program::kWaitMs;

// The problems with a channel's boxes: channel 2 off and clear, channel 1 usable.
std::string ChannelBoxProblems(HWND dialog, const int (&one)[2], const int (&two)[2]) {
    std::string p;
    for (int id : two) {
        if (IsEnabled(dialog, id)) p += "box " + std::to_string(id) + " on; ";
        if (IsChecked(dialog, id)) p += "box " + std::to_string(id) + " ticked; ";
    }
    for (int id : one) {
        if (!IsEnabled(dialog, id)) p += "box " + std::to_string(id) + " off; ";
    }
    return p;
}

class OneChannelProgramTest : public program::ProgramTest {};

TEST_F(OneChannelProgramTest, ChannelTwoBoxesStayDisabledInBothDialogs) {
    constexpr int kFiltOne[2] = {IDC_FILT_USE_CH1, IDC_FILT_PASS_CH1};
    constexpr int kFiltTwo[2] = {IDC_FILT_USE_CH2, IDC_FILT_PASS_CH2};
    HWND filt = OpenDialog(ID_FILTERED_TTTR, program::kFiltCaption);
    ASSERT_NE(filt, nullptr);
    program::SetMode(filt, 2);
    ASSERT_TRUE(WaitReady(filt));
    EXPECT_EQ(ChannelBoxProblems(filt, kFiltOne, kFiltTwo), "");
    EXPECT_FALSE(IsEnabled(filt, IDC_FILT_CH2_LABEL));
    gui::ClickButton(filt, IDC_FILT_TEST_RUN);
    ASSERT_TRUE(program::WaitForEnabled(filt, IDC_FILT_TEST_STOP, true));
    ASSERT_TRUE(gui::WaitUntil([&] { return !gui::ControlText(filt, IDC_FILT_INPUT_RATE).empty(); },
                               kWaitMs));
    program::Snapshot(filt, "tttr_filt_program_one_channel.png");
    gui::ClickButton(filt, IDC_FILT_TEST_STOP);
    ASSERT_TRUE(program::WaitForEnabled(filt, IDC_FILT_TEST_RUN, true));
    gui::ClickButton(filt, IDOK);  // Apply enables the filter controls of what exists
    EXPECT_TRUE(program::WaitForEnabled(filt, IDC_FILT_USE_CH1, true));
    EXPECT_EQ(ChannelBoxProblems(filt, kFiltOne, kFiltTwo), "");
    ExpectNoBox();
    EXPECT_TRUE(Exit(filt));

    constexpr int kCorrOne[2] = {IDC_CORR_A1, IDC_CORR_B1};
    constexpr int kCorrTwo[2] = {IDC_CORR_A2, IDC_CORR_B2};
    HWND corr = OpenDialog(ID_TTTR_CORRELATION, program::kCorrCaption);
    ASSERT_NE(corr, nullptr);
    program::SetMode(corr, 2);
    ASSERT_TRUE(WaitReady(corr));
    EXPECT_EQ(ChannelBoxProblems(corr, kCorrOne, kCorrTwo), "");
    program::ClickCheckTo(corr, IDC_CORR_A1, true);
    program::ClickCheckTo(corr, IDC_CORR_B1, true);
    gui::SetControlText(corr, IDC_TTTR_ACQTIME, "1");
    program::SetCheck(corr, IDC_TTTR_WARNOVERWRITE, false);
    gui::ClickButton(corr, IDC_TTTR_START);
    ASSERT_TRUE(program::WaitForEnabled(corr, IDC_TTTR_START, false));
    EXPECT_FALSE(IsEnabled(corr, IDC_CORR_A1));
    ASSERT_TRUE(program::WaitForEnabled(corr, IDC_TTTR_START, true));
    EXPECT_EQ(ChannelBoxProblems(corr, kCorrOne, kCorrTwo), "");
    gui::ClickButton(corr, IDOK);
    program::Snapshot(corr, "tttr_corr_program_one_channel.png");
    ExpectNoBox();
    // The run left results that were not saved: the prompt, answered No.
    ::PostMessageA(corr, WM_COMMAND, IDCANCEL, 0);
    const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, pi.dwProcessId);
    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.text,
              "The correlation results have not been saved.\nWould you like to save them now?");
    gui::AnswerMessageBox(box, IDNO);
    EXPECT_TRUE(gui::WaitForWindowGone(corr, kWaitMs));
}

}  // namespace
