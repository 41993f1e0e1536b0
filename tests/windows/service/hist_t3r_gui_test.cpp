// Loading a T3 file asks for the record range through the real "Load TTTR Mode File"
// dialog: it shows the file's record count, its spins stop at their limits, it refuses
// To below From with the range message, and OK or Cancel decide what is loaded.
#include <gtest/gtest.h>
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <cstring>
#include <future>
#include <string>

#include "dialog_driving.h"
#include "gui_harness.h"
#include "hist_t3r.h"
#include "load_progress_box.h"
#include "measfile_fixture.h"
#include "program_main_window.h"
#include "resource.h"

namespace measfile {
namespace {

constexpr DWORD kWaitMs = 10000;
constexpr const char* kCaption = "Load TTTR Mode File";

uint32_t Event(uint32_t channel, uint32_t dtime, uint32_t nsync) {
    return (channel << 25) | (dtime << 10) | nsync;
}

// One step of a spin button, clicked on its upper or lower arrow.
void ClickSpin(HWND dialog, int id, bool up) {
    HWND spin = ::GetDlgItem(dialog, id);
    RECT r{};
    ::GetClientRect(spin, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_NORMAL, kWaitMs, &ignored);
    ::SendMessageTimeoutA(spin, WM_LBUTTONUP, 0, at, SMTO_NORMAL, kWaitMs, &ignored);
}

class HistT3RGuiTest : public MeasFileTest {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
    void SetUp() override {
        MeasFileTest::SetUp();
        rangeDialog = &ChooseT3RangeWithDialog;
    }
    // A model that records in T3 with two channels.
    std::unique_ptr<CHistogram> T3Model() {
        auto m = FilledModel(2);
        m->m_tttr.mode = 3;
        m->m_tttr.syncRate = 10000000;
        return m;
    }
    // A T3 file of two channels as the recording engine leaves it; record k has dtime k.
    std::vector<uint8_t> T3File(int records) {
        auto m = T3Model();
        tfftest::TempFile temp("tttr");
        m->m_tttr.dataFile = temp.Open("wb+");
        EXPECT_TRUE(WriteTTTRHeader(*m));
        m->m_tttr.dataFile = nullptr;
        temp.Close();
        std::vector<uint8_t> bytes = temp.ReadAll();
        for (int k = 0; k < records; ++k) {
            const uint32_t r = Event(static_cast<uint32_t>(k % 2), static_cast<uint32_t>(k), 1);
            const auto* b = reinterpret_cast<const uint8_t*>(&r);
            bytes.insert(bytes.end(), b, b + 4);
        }
        SetTagInt(bytes, "TTResult_NumberOfRecords", -1, records);
        Resign(bytes);
        return bytes;
    }
};

// What the driver found wrong with the dialog; empty when all was as expected.
using Driver = std::function<std::string(HWND dialog)>;

std::future<std::string> Drive(Driver work) {
    return std::async(std::launch::async, [work] {
        HWND dialog = gui::WaitForCaption(kCaption, kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        std::string problems = work(dialog);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
}

std::string Expect(HWND dialog, const char* from, const char* to, const char* when) {
    const std::string f = gui::ControlText(dialog, IDC_HIST_T3R_FROM);
    const std::string t = gui::ControlText(dialog, IDC_HIST_T3R_TO);
    if (f == from && t == to) return "";
    return std::string(when) + ": From " + f + " To " + t + "; ";
}

TEST_F(HistT3RGuiTest, SpinsStopAtTheirLimitsAndTheChosenRangeIsLoaded) {
    auto driver = Drive([](HWND dialog) {
        std::string problems;
        if (gui::ControlText(dialog, IDC_HIST_T3R_RECORDS) != "6") problems += "record count; ";
        problems += Expect(dialog, "0", "5", "at first");
        ClickSpin(dialog, IDC_HIST_T3R_FROM_SPIN, false);
        problems += Expect(dialog, "0", "5", "From down at 0");
        ClickSpin(dialog, IDC_HIST_T3R_TO_SPIN, true);
        problems += Expect(dialog, "0", "5", "To up at the last record");
        ClickSpin(dialog, IDC_HIST_T3R_TO_SPIN, false);
        problems += Expect(dialog, "0", "4", "To down");
        for (int i = 0; i < 5; ++i) ClickSpin(dialog, IDC_HIST_T3R_FROM_SPIN, true);
        problems += Expect(dialog, "3", "4", "From up to To - 1");
        ClickSpin(dialog, IDC_HIST_T3R_FROM_SPIN, false);
        problems += Expect(dialog, "2", "4", "From down");
        service_gui::Screenshot(dialog, "hist_t3r.png");

        // To below From: the range message, and the dialog stays.
        gui::SetControlText(dialog, IDC_HIST_T3R_TO, "1");
        gui::ClickButton(dialog, IDOK);
        gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs, ::GetCurrentProcessId());
        if (!box.window) return problems + "no range message; ";
        if (box.text != "Enter a number between 2 and 5.") problems += box.text + "; ";
        service_gui::Screenshot(box.window, "hist_t3r_range_message.png");
        gui::AnswerMessageBox(box, IDOK);
        if (!::IsWindowVisible(dialog)) return problems + "closed on a refused range; ";

        gui::SetControlText(dialog, IDC_HIST_T3R_TO, "3");
        gui::ClickButton(dialog, IDOK);
        return problems;
    });
    auto m = NewModel();
    EXPECT_TRUE(Load(*m, T3File(6), 1));
    EXPECT_EQ("", driver.get());
    EXPECT_EQ(6, rangeOffered);
    // Records 2 and 3: dtime 2 on channel 0, dtime 3 on channel 1.
    ASSERT_TRUE(m->m_blockValid[0] && m->m_blockValid[1]);
    EXPECT_EQ(1, m->m_curves[0].integralCount);
    EXPECT_EQ(1u, m->CountBuffer(0)[2]);
    EXPECT_EQ(1, m->m_curves[1].integralCount);
    EXPECT_EQ(1u, m->CountBuffer(1)[3]);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(HistT3RGuiTest, CancelLoadsTheSettingsWithoutCurves) {
    auto driver = Drive([](HWND dialog) {
        std::string problems;
        if (gui::ControlText(dialog, IDC_HIST_T3R_RECORDS) != "1") problems += "record count; ";
        problems += Expect(dialog, "0", "0", "one record");
        ClickSpin(dialog, IDC_HIST_T3R_TO_SPIN, true);
        problems += Expect(dialog, "0", "0", "To up with both 0");
        ClickSpin(dialog, IDC_HIST_T3R_FROM_SPIN, true);
        problems += Expect(dialog, "0", "0", "From up with both 0");
        gui::ClickButton(dialog, IDCANCEL);
        return problems;
    });
    auto m = NewModel();
    EXPECT_TRUE(Load(*m, T3File(1), 1));
    EXPECT_EQ("", driver.get());
    EXPECT_FALSE(m->m_blockValid[0] || m->m_blockValid[1]);
    EXPECT_EQ(10000000, m->m_tttr.syncRate.load()) << "the file's settings are loaded";
}

// A 32 GiB recording (sparse: its records read as events of channel 0 at dtime 0).
// Histogramming it takes long: the progress box comes up and its bar moves; Cancel
// ends the load at once with the file's settings and no curves.
TEST_F(HistT3RGuiTest, ALongLoadShowsItsProgressAndCancelStopsIt) {
    constexpr int64_t kRecords = int64_t{8} << 30;
    tfftest::TempFile temp("huge");
    ASSERT_TRUE(WriteSparseT3File(*T3Model(), temp, kRecords, {Event(1, 5, 1)}));

    loadProgress = &BeginLoadProgressBox;
    auto driver = std::async(std::launch::async, [] {
        std::string problems;
        HWND range = gui::WaitForCaption(kCaption, kWaitMs);
        if (!range) return std::string("range dialog did not appear");
        gui::ClickButton(range, IDOK);  // every record
        HWND box = gui::WaitForCaption("Loading TTTR Mode File", kWaitMs);
        if (!box) return problems + "no progress box; ";
        HWND bar = ::FindWindowExA(box, nullptr, PROGRESS_CLASSA, nullptr);
        if (!gui::WaitUntil([bar] { return ::SendMessageA(bar, PBM_GETPOS, 0, 0) > 0; }, kWaitMs))
            problems += "the bar does not move; ";
        if (gui::WindowText(::GetDlgItem(box, 100)).rfind("Histogramming records: ", 0) != 0)
            problems += "text '" + gui::WindowText(::GetDlgItem(box, 100)) + "'; ";
        // The picture at the next step of the text: by then the load's thread has run its
        // messages and painted the box (a capture sent at once comes before its first paint).
        const std::string firstText = gui::WindowText(::GetDlgItem(box, 100));
        gui::WaitUntil([&] { return gui::WindowText(::GetDlgItem(box, 100)) != firstText; },
                       kWaitMs);
        service_gui::Screenshot(box, "load_progress.png");
        gui::ClickButton(box, IDCANCEL);
        if (!gui::WaitForWindowGone(box, kWaitMs)) problems += "box stayed; ";
        return problems;
    });
    auto loaded = NewModel();
    FILE* f = temp.Open("rb");
    ASSERT_NE(f, nullptr);
    loaded->m_docState.fileKind = 1;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_TRUE(ReadFile(*loaded, f));
    const ULONGLONG took = ::GetTickCount64() - start;
    temp.Close();
    EXPECT_EQ("", driver.get());
    EXPECT_EQ(static_cast<double>(kRecords), rangeOffered);
    EXPECT_FALSE(loaded->m_blockValid[0] || loaded->m_blockValid[1]);
    EXPECT_EQ(10000000, loaded->m_tttr.syncRate.load()) << "the file's settings are loaded";
    EXPECT_TRUE(messages.empty()) << messages.front();
    std::printf("cancelled load took %llu ms\n", static_cast<unsigned long long>(took));
}

}  // namespace
}  // namespace measfile
