// The real program on an emulated two-input instrument without a sync, at a photon rate
// the correlator's counting threads cannot follow (TS770_EMULATE_ARGS in CMakeLists.txt:
// 10 M photons/s on each input) with 32 points per octave, its most costly grid: the
// correlating recording goes on, and the plot says under its G(0) read-outs, in its
// warning red, which share of the start photons it counted.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

// The program session brings the Windows headers, before the fixtures' headers.
#include "program_session.h"

namespace {

using program::kWaitMs;

constexpr COLORREF kWarningRed = RGB(230, 0, 0);  // the plot's warning text
constexpr int kPointsPerOctave32 = 4;             // the points list: 2, 4, 8, 16, 32

// The share the plot's text gives ("counted 66.5 %"), or -1 when it gives none.
double CountedPercent(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("counted ", 0) != 0) continue;
        char* end = nullptr;
        const double percent = std::strtod(line.c_str() + 8, &end);
        return end != line.c_str() + 8 && std::string(end).find('%') != std::string::npos
                   ? percent
                   : -2;  // present but not a number
    }
    return -1;
}

// The dialog keeps its points per octave in the profile as it closes: the tests after
// this one in the same Wine prefix start from the default again.
class CorrelatorShareTest : public program::ProgramTest {
  protected:
    void TearDown() override {
        program::ProgramTest::TearDown();  // the program has ended: its profile is written
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Brondvale\\Tessarin 770\\TTTRCorrelation",
                             "CorrPointsIdx");
    }
};

TEST_F(CorrelatorShareTest, APhotonRateBeyondTheCountingShowsTheShareCounted) {
    HWND dialog = OpenDialog(ID_TTTR_CORRELATION, program::kCorrCaption);
    ASSERT_NE(dialog, nullptr);
    program::SetMode(dialog, 2);
    ASSERT_TRUE(WaitReady(dialog));
    program::ClickCheckTo(dialog, IDC_CORR_A1, true);
    program::ClickCheckTo(dialog, IDC_CORR_A2, false);
    program::ClickCheckTo(dialog, IDC_CORR_B1, false);
    program::ClickCheckTo(dialog, IDC_CORR_B2, true);
    ::SendDlgItemMessageA(dialog, IDC_CORR_POINTS, CB_SETCURSEL, kPointsPerOctave32, 0);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CORR_POINTS, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_CORR_POINTS)));
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "3");
    program::SetCheck(dialog, IDC_TTTR_WARNOVERWRITE, false);
    program::SetCheck(dialog, IDC_TTTR_APPENDNUMBERS, false);

    gui::ClickButton(dialog, IDC_TTTR_START);
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_TTTR_START, false));
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_TTTR_START, true));
    // The recording itself kept up (the counting threads give way to it).
    EXPECT_EQ(gui::ControlText(dialog, IDC_TTTR_STATUS).find("overrun"), std::string::npos)
        << gui::ControlText(dialog, IDC_TTTR_STATUS);
    ExpectNoBox();
    HWND plot = ::GetDlgItem(dialog, 0x5301);
    ASSERT_NE(plot, nullptr);
    gui::ClickButton(dialog, IDOK);  // Apply: the results of the whole run
    ASSERT_TRUE(gui::WaitUntil([&] { return CountedPercent(gui::WindowText(plot)) != -1; },
                               kWaitMs))
        << gui::WindowText(plot);
    program::Snapshot(dialog, "tttr_corr_program_share.png");
    const std::string text = gui::WindowText(plot);
    const double percent = CountedPercent(text);
    std::printf("plot text:\n%s\n", text.c_str());
    EXPECT_GT(percent, 0.0) << text;
    EXPECT_LT(percent, 100.0) << text;
    // Drawn, not only in the window's text: the warning red is on the screen.
    const gui::ScreenPixels pixels = gui::CaptureScreenPixels(plot);
    ASSERT_FALSE(pixels.rgb.empty());
    EXPECT_GT(pixels.CountOf(kWarningRed), 20u);
    // EXIT asks whether to save the results shown; not this time.
    ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, pi.dwProcessId);
    ASSERT_NE(box.window, nullptr);
    EXPECT_TRUE(gui::AnswerMessageBox(box, IDNO)) << box.text;
    EXPECT_TRUE(gui::WaitForWindowGone(dialog, kWaitMs));
}

}  // namespace
