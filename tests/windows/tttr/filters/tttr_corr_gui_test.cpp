// The correlating time-tagged dialog in a test host: a T2 recording of uncorrelated
// photons on both inputs correlates to G = 0 within statistics, and the export writes
// decimal points under a comma-decimal locale; START refusals; the boxes of a
// one-channel instrument.
// First: it settles the Windows profile macros before any profile header.
#include "tttr_variant_fixture.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <future>
#include <random>
#include <sstream>

#include "resource.h"
#include "tttr_corr_dlg.h"

namespace {

using variants::kWaitMs;

// A scripted instrument that delivers a stream of uncorrelated T2 photons on inputs 1
// and 2 in blocks, then reports the acquisition over.
class PhotonDevice : public FakeTTTRDevice {
  public:
    explicit PhotonDevice(const std::vector<uint32_t>& records) : m_records(records) {}
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        ++readCalls;
        const size_t n = std::min<size_t>(kBlock, m_records.size() - m_next);
        std::copy(m_records.begin() + static_cast<std::ptrdiff_t>(m_next),
                  m_records.begin() + static_cast<std::ptrdiff_t>(m_next + n), buffer);
        m_next += n;
        *nactual = static_cast<int>(n);
        if (n > 0) Sleep(2);  // a transfer takes its time
        return 0;
    }
    int CTCStatus(int* over) override {
        *over = m_next >= m_records.size() ? 1 : 0;
        return 0;
    }

  private:
    static constexpr size_t kBlock = 65536;
    std::vector<uint32_t> m_records;
    size_t m_next = 0;
};

// Stationary uncorrelated photons: exponential gaps of meanGap units (T2 tags), the
// channel field 0 or 1 at random, an overflow record at every tag wrap.
std::vector<uint32_t> PoissonT2Records(int photons, double meanGap, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::exponential_distribution<double> gap(1.0 / meanGap);
    constexpr uint64_t kPeriod = 1ull << 25;
    std::vector<uint32_t> records;
    uint64_t raw = 0;
    uint64_t periods = 0;
    for (int i = 0; i < photons; ++i) {
        raw += static_cast<uint64_t>(gap(rng));
        for (; periods < raw / kPeriod; ++periods) records.push_back(0xFE000001u);
        records.push_back(static_cast<uint32_t>(rng() & 1) << 25 |
                          static_cast<uint32_t>(raw % kPeriod));
    }
    return records;
}

// Picks a locale whose decimal separator is a comma; "" when the system has none.
std::string SelectCommaLocale() {
    for (const char* name : {"de-DE", "German_Germany.1252", "fr-FR", "French_France.1252"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',')
            return name;
    }
    std::setlocale(LC_ALL, "C");
    return "";
}

struct CorRow {
    double tau, gAA, gBB, gAB;
};

// The data rows of a ".cor" text; *badRows counts rows that do not read as numbers with
// decimal points.
std::vector<CorRow> ParseCorRows(const std::string& text, int* badRows) {
    std::vector<CorRow> rows;
    const size_t header = text.find("G(A,B)");
    if (header == std::string::npos) return rows;
    std::istringstream in(text.substr(text.find('\n', header) + 1));
    in.imbue(std::locale::classic());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        long step = 0;
        CorRow r{};
        if (line.find(',') != std::string::npos ||
            !(fields >> step >> r.tau >> r.gAA >> r.gBB >> r.gAB)) {
            ++*badRows;
            continue;
        }
        rows.push_back(r);
    }
    return rows;
}

class TTTRCorrGuiTest : public variants::VariantDialogTest {
  protected:
    std::string Run(const std::function<std::string(HWND)>& drive) {
        auto driver = std::async(std::launch::async, [&drive] {
            HWND dialog = gui::WaitForCaption("TTTR Mode Real-Time Correlator", kWaitMs);
            if (!dialog) return std::string("dialog did not appear");
            return drive(dialog);
        });
        CTTTRCorr dialog(nullptr);
        dialog.m_pModel = model.get();
        dialog.m_acquisitionTime = 10;
        dialog.m_mode = mode;
        dialog.m_folder = folder;
        dialog.DoModal();
        return driver.get();
    }
    // Closes the dialog, answering the unsaved prompt with No when it comes.
    static std::string Exit(HWND dialog, bool expectPrompt) {
        std::string p;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        if (expectPrompt) {
            const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
            if (box.text !=
                "The correlation results have not been saved.\nWould you like to "
                "save them now?")
                p += "prompt '" + box.text + "'; ";
            gui::AnswerMessageBox(box, IDNO);
        }
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) p += "dialog stayed open; ";
        return p;
    }
    int mode = 2;
};

TEST_F(TTTRCorrGuiTest, UncorrelatedPhotonsCorrelateToZeroAndExportWithDecimalPoints) {
    // 2 M photons, 100 ns apart on average in units of 5 ps, channel fields 0 and 1.
    device = std::make_unique<PhotonDevice>(PoissonT2Records(2000000, 20000, 7));
    MakeModel(2);
    profile.WriteProfileInt("TTTRCorrelation", "RtMask1", 1);
    profile.WriteProfileInt("TTTRCorrelation", "RtMask2", 2);
    const std::string locale = SelectCommaLocale();
    const std::string cor = folder + "\\result.cor";
    const std::string problems = Run([&cor](HWND dialog) {
        std::string p;
        if (!variants::WaitForText(dialog, IDC_TTTR_STATUS, "ready to start")) p += "not idle; ";
        variants::Snapshot(dialog, "tttr_corr_idle.png");
        if (variants::IsEnabled(dialog, IDC_CORR_SAVE)) p += "save on before a run; ";
        gui::ClickButton(dialog, IDC_TTTR_START);
        if (!variants::WaitForEnabled(dialog, IDC_TTTR_START, false)) p += "no start; ";
        if (variants::IsEnabled(dialog, IDC_CORR_A1)) p += "channel box on in a run; ";
        if (!variants::WaitForEnabled(dialog, IDC_TTTR_START, true, 60000)) p += "no end; ";
        // The last interval's results are shown by Apply.
        gui::ClickButton(dialog, IDOK);
        variants::Snapshot(dialog, "tttr_corr_results.png");
        gui::ClickButton(dialog, IDC_CORR_SAVE);
        p += variants::AnswerFileDialog(dialog, cor);
        p += Exit(dialog, false);  // saved: no prompt
        return p;
    });
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(problems, "");
    if (locale.empty()) std::printf("no comma-decimal locale here: exported under \"C\"\n");
    const std::string text = variants::ReadFileBytes(cor);
    ASSERT_EQ(text.rfind("TTTR Correlator Export\r\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("Routing Mask A: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Routing Mask B: 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Tau resolution [s]: 0.00000002500000\r\n"), std::string::npos);
    int bad = 0;
    const std::vector<CorRow> rows = ParseCorRows(text, &bad);
    EXPECT_EQ(bad, 0);
    ASSERT_GT(rows.size(), 20u);
    EXPECT_GE(rows.front().tau, 1.5e-7);
    // The G(0) window: lags from 150 ns to below 1 us average to 0 within statistics.
    double sum[3] = {};
    int n = 0;
    for (const CorRow& r : rows) {
        if (r.tau >= 1e-6) continue;
        sum[0] += r.gAA, sum[1] += r.gBB, sum[2] += r.gAB;
        ++n;
    }
    ASSERT_GT(n, 0);
    for (double s : sum) EXPECT_NEAR(s / n, 0.0, 0.02);
}

// Idle: Browse shows its folder picture and the elapsed time "00:00:00" shows whole.
TEST_F(TTTRCorrGuiTest, IdleBrowsePictureAndElapsedTimeShowWhole) {
    EXPECT_EQ(Run([](HWND dialog) {
                  variants::Snapshot(dialog, "tttr_corr_idle.png");
                  const std::string seen = variants::BrowseShowsFolder(dialog) +
                                           variants::TextWhole(dialog, IDC_TTTR_ELAPSED);
                  return seen + Exit(dialog, false);
              }),
              "");
}

TEST_F(TTTRCorrGuiTest, StartRefusedWithoutChannelsAndWithABadSync) {
    mode = 3;
    instrument.syncRate = 120000000;  // 120 MHz: outside 1..100 MHz
    profile.WriteProfileInt("TTTRCorrelation", "RtMask1", 0);
    profile.WriteProfileInt("TTTRCorrelation", "RtMask2", 0);
    const std::string problems = Run([](HWND dialog) {
        std::string p;
        gui::ClickButton(dialog, IDC_TTTR_START);
        gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
        if (box.text != "Corr(Ax,Bx) is incomplete.\nYou must tick at least one channel.")
            p += "no-channel text '" + box.text + "'; ";
        gui::AnswerMessageBox(box, IDOK);
        gui::ClickButton(dialog, IDC_CORR_B1);
        gui::ClickButton(dialog, IDC_TTTR_START);
        box = gui::WaitForMessageBox(kWaitMs);
        if (box.text != "Inappropriate sync signal. Must be in range 1..100 MHz")
            p += "sync text '" + box.text + "'; ";
        gui::AnswerMessageBox(box, IDOK);
        if (!variants::IsEnabled(dialog, IDC_TTTR_START)) p += "start stayed off; ";
        p += Exit(dialog, false);  // nothing ran: nothing unsaved
        return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(profile.GetProfileInt("TTTRCorrelation", "RtMask2", -1), 1);
}

TEST_F(TTTRCorrGuiTest, ReversedStoredAxesAndAOneChannelInstrument) {
    MakeModel(1);
    profile.WriteProfileInt("TTTRCorrelation", "CorrXMin", -1);
    profile.WriteProfileInt("TTTRCorrelation", "CorrXMax", -3);
    profile.WriteProfileInt("TTTRCorrelation", "RtMask1", 3);
    const std::string problems = Run([](HWND dialog) {
        std::string p;
        if (gui::ControlText(dialog, IDC_CORR_XMIN) != "-7") p += "x min; ";
        if (gui::ControlText(dialog, IDC_CORR_XMAX) != "-1") p += "x max; ";
        if (gui::ControlText(dialog, IDC_CORR_YMIN) != "-1") p += "y min; ";
        if (gui::ControlText(dialog, IDC_CORR_YMAX) != "5") p += "y max; ";
        for (int id : {IDC_CORR_A2, IDC_CORR_B2}) {
            if (variants::IsEnabled(dialog, id)) p += "channel-2 box on; ";
            if (variants::IsChecked(dialog, id)) p += "channel-2 box ticked; ";
        }
        if (!variants::IsEnabled(dialog, IDC_CORR_A1)) p += "channel-1 box off; ";
        p += Exit(dialog, false);
        return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(profile.GetProfileInt("TTTRCorrelation", "RtMask1", -1), 1);
}

// The instrument lost after a run: the dialog leaves through its cancel path, which
// asks to save the results first, as EXIT does.
TEST_F(TTTRCorrGuiTest, ALostInstrumentAsksToSaveTheResultsBeforeClosing) {
    device = std::make_unique<PhotonDevice>(PoissonT2Records(20000, 20000, 11));
    MakeModel(2);
    FakeInstrument& lost = instrument;
    const std::string problems = Run([&lost](HWND dialog) {
        std::string p;
        gui::ClickButton(dialog, IDC_TTTR_START);
        if (!variants::WaitForEnabled(dialog, IDC_TTTR_START, false)) p += "no start; ";
        if (!variants::WaitForEnabled(dialog, IDC_TTTR_START, true, 60000)) p += "no end; ";
        lost.flags = FLAG_SYSERROR;  // the next idle tick finds the instrument gone
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
        if (box.text !=
            "The correlation results have not been saved.\nWould you like to save them now?")
            p += "closed without asking ('" + box.text + "'); ";
        gui::AnswerMessageBox(box, IDNO);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) p += "dialog stayed open; ";
        return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(host.reports, std::vector<int>{TS770_ERROR_STATUS_FAIL});
    EXPECT_EQ(model->m_instrument.hardwareActive, 0);
}

}  // namespace
