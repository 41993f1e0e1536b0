// The real program on an emulated two-input instrument without a sync (ts770-emulate,
// the Wine host module and the real libusb; TS770_EMULATE_ARGS in CMakeLists.txt), so
// the photons of both inputs are independent Poisson streams:
// - the filtered TTTR dialog's filter test shows the total rates before and after the
//   instrument's coincidence filter as the emulated filter decides them, and a filtered
//   T2 recording holds the filtered photons and the filter rows in its header;
// - the correlator dialog correlates a T2 recording of these uncorrelated photons to
//   G = 0 within counting statistics, in its read-outs and in its ".cor" export.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <vector>

// The program session brings the Windows headers, before the fixtures' headers.
#include "program_session.h"
// The recorded files read back.
#include "measfile_fixture.h"
#include "recorder_fixture.h"

namespace {

using program::kWaitMs;

// The emulated inputs (TS770_EMULATE_ARGS): photons per second on inputs 1 and 2.
constexpr double kInputHz[2] = {2e6, 1e6};
constexpr double kTotalHz = kInputHz[0] + kInputHz[1];
constexpr double kSigmas = 5;

// The filter the test applies: both inputs used, none passed without a match, a range
// of 100 ns (a whole number of base-resolution units), match count 2, not inverted.
constexpr double kRangeS = 100e-9;
constexpr int kMatchCount = 2;

// The emulated filter: a used-channel event passes when the used-channel events within
// +-range of it, itself included, number at least the match count. For Poisson photons
// of total rate R the others within the 2 x range window are Poisson with mean
// lambda = 2 R range, so the pass fraction is P(others >= match count - 1).
double Lambda() {
    return 2 * kTotalHz * kRangeS;
}
double PassFraction() {
    double below = 0;  // P(others < match count - 1)
    double term = std::exp(-Lambda());
    for (int k = 0; k < kMatchCount - 1; ++k) {
        below += term;
        term *= Lambda() / (k + 1);
    }
    return 1 - below;
}
// The variance of the passed count per event taken in: passing events come in groups
// (two events within range of each other both pass), which adds up to 2 lambda to the
// binomial p (1 - p); bounded above by p + 2 lambda.
double PassedVariancePerEvent() {
    return PassFraction() + 2 * Lambda();
}

// A read-out of the filter test ("%3.2e" with a short exponent: three digits).
struct RateReadout {
    double value = -1;
    double halfDigit = 0;  // half a unit of its last digit
};
RateReadout ParseRate(const std::string& text) {
    RateReadout r;
    char* end = nullptr;
    r.value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str()) return {};
    const size_t e = text.find('e');
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    r.halfDigit = 0.005 * std::pow(10.0, exponent);
    return r;
}

// Photons of a T2 recording and the counting time their tags span.
struct T2Summary {
    uint64_t photons = 0;
    double spanSeconds = 0;
};
T2Summary SummariseT2(const std::vector<uint32_t>& records, double resolutionS) {
    T2Summary s;
    uint64_t base = 0;
    uint64_t last = 0;
    for (uint32_t r : records) {
        if ((r & 0x80000000u) != 0) {
            if (((r >> 25) & 0x3Fu) == 63) {
                const uint32_t count = r & 0x1FFFFFFu;
                base += (uint64_t{1} << 25) * (count == 0 ? 1 : count);
            }
            continue;
        }
        ++s.photons;
        last = base + (r & 0x1FFFFFFu);
    }
    s.spanSeconds = static_cast<double>(last) * resolutionS;
    return s;
}

// A header tag's value; a missing tag fails the test.
int64_t HeaderInt(const std::vector<uint8_t>& bytes, const char* ident, int32_t index = -1) {
    const int64_t head = measfile::TagOffset(bytes, ident, index);
    if (head < 0) {
        ADD_FAILURE() << ident << "[" << index << "] not in the header";
        return -12345;
    }
    return measfile::TagInt(bytes, head);
}

class FilteredProgramTest : public program::ProgramTest {};

TEST_F(FilteredProgramTest, FilterTestAndFilteredRecordingFollowTheInstrumentsFilter) {
    HWND dialog = OpenDialog(ID_FILTERED_TTTR, program::kFiltCaption);
    ASSERT_NE(dialog, nullptr);
    program::SetMode(dialog, 2);
    ASSERT_TRUE(WaitReady(dialog));
    for (int id : {IDC_FILT_USE_SYNC, IDC_FILT_PASS_SYNC, IDC_FILT_PASS_CH1, IDC_FILT_PASS_CH2,
                   IDC_FILT_INVERSE}) {
        program::SetCheck(dialog, id, false);
    }
    for (int id : {IDC_FILT_USE_CH1, IDC_FILT_USE_CH2, IDC_FILT_ENABLE}) {
        program::SetCheck(dialog, id, true);
    }
    gui::SetControlText(dialog, IDC_FILT_RANGE, "100");
    gui::SetControlText(dialog, IDC_FILT_MATCH, std::to_string(kMatchCount));

    // The filter test: the read-outs average over the test's counting time, which is
    // at least the time since "Stop" came on.
    gui::ClickButton(dialog, IDC_FILT_TEST_RUN);
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_FILT_TEST_STOP, true));
    const DWORD started = ::GetTickCount();
    EXPECT_FALSE(program::IsEnabled(dialog, IDC_TTTR_START));
    constexpr DWORD kTestMs = 1500;
    std::string inText, outText;
    // The read-outs come every idle tick (500 ms): wait for one made after kTestMs.
    ASSERT_TRUE(gui::WaitUntil(
        [&] {
            inText = gui::ControlText(dialog, IDC_FILT_INPUT_RATE);
            outText = gui::ControlText(dialog, IDC_FILT_OUTPUT_RATE);
            return ::GetTickCount() - started > kTestMs + 600 && !inText.empty() &&
                   !outText.empty();
        },
        kWaitMs));
    program::Snapshot(dialog, "tttr_filt_program_test.png");
    gui::ClickButton(dialog, IDC_FILT_TEST_STOP);
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_FILT_TEST_RUN, true));
    EXPECT_EQ(gui::ControlText(dialog, IDC_FILT_INPUT_RATE), "");
    EXPECT_TRUE(program::IsEnabled(dialog, IDC_TTTR_START));

    const double seconds = kTestMs / 1000.0;
    const RateReadout in = ParseRate(inText);
    const RateReadout out = ParseRate(outText);
    std::printf("filter test: in %s out %s, expected %.4g and %.4g (pass fraction %.4f)\n",
                inText.c_str(), outText.c_str(), kTotalHz, kTotalHz * PassFraction(),
                PassFraction());
    EXPECT_NEAR(in.value, kTotalHz, kSigmas * std::sqrt(kTotalHz / seconds) + in.halfDigit)
        << inText;
    EXPECT_NEAR(out.value, kTotalHz * PassFraction(),
                kSigmas * std::sqrt(kTotalHz * PassedVariancePerEvent() / seconds) + out.halfDigit)
        << outText;

    // A filtered recording of one second: the filtered photons, the filter's rows.
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "1");
    program::SetCheck(dialog, IDC_TTTR_WARNOVERWRITE, false);
    program::SetCheck(dialog, IDC_TTTR_APPENDNUMBERS, false);
    ASSERT_TRUE(gui::WaitUntil(
        [&] {
            return gui::ControlText(dialog, IDC_TTTR_FILENAME).find("default.btu") !=
                   std::string::npos;
        },
        kWaitMs));
    const DWORD start = ::GetTickCount();
    gui::ClickButton(dialog, IDC_TTTR_START);
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_TTTR_START, false));
    EXPECT_FALSE(program::IsEnabled(dialog, IDC_FILT_TEST_RUN));
    EXPECT_FALSE(program::IsEnabled(dialog, IDC_FILT_USE_CH1));
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_TTTR_START, true));
    std::printf("filtered recording of 1 s: %lu ms from START to its end\n",
                ::GetTickCount() - start);
    EXPECT_TRUE(program::IsEnabled(dialog, IDC_FILT_TEST_RUN));
    program::Snapshot(dialog, "tttr_filt_program_recorded.png");
    ExpectNoBox();
    EXPECT_TRUE(Exit(dialog));

    const RecordedFile f = ReadRecordedFile(File("default.btu"));
    ASSERT_GT(f.headerLength, 0);
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(f.records.size()));
    EXPECT_NE(HeaderInt(f.bytes, "HW_MainFilt_Enabled"), 0);
    EXPECT_EQ(HeaderInt(f.bytes, "HW_MainFilt_Inverse"), 0);
    EXPECT_EQ(HeaderInt(f.bytes, "HW_MainFilt_MatchCount"), kMatchCount);
    EXPECT_EQ(HeaderInt(f.bytes, "HW_MainFilt_TimeRange"), 100000);
    EXPECT_EQ(HeaderInt(f.bytes, "HW_MainFiltSync_Used"), 0);
    EXPECT_EQ(HeaderInt(f.bytes, "HW_MainFiltSync_Pass"), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(HeaderInt(f.bytes, "HW_MainFiltChan_Used", i), 0) << i;
        EXPECT_EQ(HeaderInt(f.bytes, "HW_MainFiltChan_Pass", i), 0) << i;
    }
    const T2Summary s = SummariseT2(f.records, f.globalResolution);
    EXPECT_NEAR(s.spanSeconds, 1.0, 0.05);
    const double taken = kTotalHz * s.spanSeconds;
    std::printf("filtered recording: %llu photons in %.4f s, expected %.0f\n",
                static_cast<unsigned long long>(s.photons), s.spanSeconds, taken * PassFraction());
    EXPECT_NEAR(static_cast<double>(s.photons), taken * PassFraction(),
                kSigmas * std::sqrt(taken * PassedVariancePerEvent()));
}

// A ".cor" export: its counts and time span, and its rows.
struct CorRow {
    long step = 0;
    double tau = 0, g[3] = {};  // G(A,A), G(B,B), G(A,B)
};
struct CorExport {
    std::string maskA, maskB;
    double timeSpan = 0, resolution = 0, counts[2] = {};
    std::vector<CorRow> rows;
    int badRows = 0;  // rows that do not read as numbers with decimal points
};

CorExport ParseCor(const std::string& text) {
    CorExport c;
    std::istringstream in(text);
    std::string line;
    bool rows = false;
    auto value = [&line](const char* key, double* v) {
        if (line.rfind(key, 0) != 0) return false;
        *v = std::strtod(line.c_str() + std::strlen(key), nullptr);
        return true;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (rows) {
            std::istringstream fields(line);
            fields.imbue(std::locale::classic());
            CorRow r;
            if (line.find(',') != std::string::npos ||
                !(fields >> r.step >> r.tau >> r.g[0] >> r.g[1] >> r.g[2])) {
                ++c.badRows;
            } else {
                c.rows.push_back(r);
            }
        } else if (line.rfind("Routing Mask A: ", 0) == 0) {
            c.maskA = line.substr(16);
        } else if (line.rfind("Routing Mask B: ", 0) == 0) {
            c.maskB = line.substr(16);
        } else if (line.find("G(A,B)") != std::string::npos) {
            rows = true;
        } else {
            value("Time span [s]: ", &c.timeSpan) || value("Counts A: ", &c.counts[0]) ||
                value("Counts B: ", &c.counts[1]) || value("Tau resolution [s]: ", &c.resolution);
        }
    }
    return c;
}

// The standard deviation of G in a lag bin of width w for uncorrelated photons of rates
// rX and rY over a time span T. The bin's pair count has the mean mu = rX rY T w; it
// varies like a Poisson count, plus the pairs that share a photon (a start photon has
// about rY w partners in the bin, a partner about rX w starts): Var = mu (1 + (rX + rY) w)
// between two groups, mu (1 + 4 r w) within one. G is the count over mu, less 1.
double GSigma(double nX, double nY, double width, double timeSpan) {
    const double rX = nX / timeSpan, rY = nY / timeSpan;
    return std::sqrt((1 + 2 * (rX + rY) * width) / (rX * rY * timeSpan * width));
}

// The bin width of each row: the lag spacing, the narrower of the two beside the row
// (the grid doubles its spacing from one octave group to the next).
std::vector<double> BinWidths(const CorExport& c) {
    std::vector<double> widths(c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        long step = 0;
        if (i > 0) step = c.rows[i].step - c.rows[i - 1].step;
        if (i + 1 < c.rows.size()) {
            const long next = c.rows[i + 1].step - c.rows[i].step;
            step = step > 0 ? std::min(step, next) : next;
        }
        widths[i] = static_cast<double>(step) * c.resolution;
    }
    return widths;
}

// The plot's read-outs as its window text has them: per curve, G(0) and brightness.
struct Readout {
    std::string label;
    double g0 = NAN, brightness = NAN;
};
std::vector<Readout> ParseReadouts(std::string text) {
    for (char& ch : text) {
        if (ch == ',') ch = '.';  // the user's decimal separator
    }
    std::vector<Readout> readouts;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the column heads
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        Readout r;
        if (fields >> r.label >> r.g0 >> r.brightness) readouts.push_back(r);
    }
    return readouts;
}

// Runs after the filtered test, on the same emulated instrument: the filtered dialog
// switched the instrument's filter off as it closed, or these photons would come
// filtered, bunched within the filter's range (G(150 ns) about 0.24).
class CorrelatorProgramTest : public program::ProgramTest {};

TEST_F(CorrelatorProgramTest, UncorrelatedPhotonsCorrelateToZeroInReadoutsAndExport) {
    HWND dialog = OpenDialog(ID_TTTR_CORRELATION, program::kCorrCaption);
    ASSERT_NE(dialog, nullptr);
    program::SetMode(dialog, 2);
    ASSERT_TRUE(WaitReady(dialog));
    // A: input 1, B: input 2.
    program::ClickCheckTo(dialog, IDC_CORR_A1, true);
    program::ClickCheckTo(dialog, IDC_CORR_A2, false);
    program::ClickCheckTo(dialog, IDC_CORR_B1, false);
    program::ClickCheckTo(dialog, IDC_CORR_B2, true);
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, "2");
    program::SetCheck(dialog, IDC_TTTR_WARNOVERWRITE, false);
    program::SetCheck(dialog, IDC_TTTR_APPENDNUMBERS, false);
    program::Snapshot(dialog, "tttr_corr_program_idle.png");

    const DWORD start = ::GetTickCount();
    gui::ClickButton(dialog, IDC_TTTR_START);
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_TTTR_START, false));
    EXPECT_FALSE(program::IsEnabled(dialog, IDC_CORR_A1));
    ASSERT_TRUE(program::WaitForEnabled(dialog, IDC_TTTR_START, true));
    std::printf("correlating recording of 2 s: %lu ms from START to its end\n",
                ::GetTickCount() - start);
    // Apply shows the results of the whole run.
    HWND plot = ::GetDlgItem(dialog, 0x5301);
    ASSERT_NE(plot, nullptr);
    gui::ClickButton(dialog, IDOK);
    ASSERT_TRUE(
        gui::WaitUntil([&] { return ParseReadouts(gui::WindowText(plot)).size() == 3; }, kWaitMs))
        << gui::WindowText(plot);
    const std::vector<Readout> readouts = ParseReadouts(gui::WindowText(plot));
    program::Snapshot(dialog, "tttr_corr_program_results.png");
    // Every start photon counted at this rate: no share under the read-outs, in the text
    // or on the screen (the plot's warning red).
    EXPECT_EQ(gui::WindowText(plot).find("counted"), std::string::npos) << gui::WindowText(plot);
    EXPECT_EQ(gui::CaptureScreenPixels(plot).CountOf(RGB(230, 0, 0)), 0u);
    const std::string cor = File("result.cor");
    gui::ClickButton(dialog, IDC_CORR_SAVE);
    EXPECT_EQ(program::AnswerFileDialog(dialog, cor), "");
    ExpectNoBox();
    EXPECT_TRUE(Exit(dialog));  // saved: no prompt

    std::ifstream file(cor, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    ASSERT_EQ(text.rfind("TTTR Correlator Export\r\n", 0), 0u) << text.substr(0, 200);
    const CorExport c = ParseCor(text);
    EXPECT_EQ(c.maskA, "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(c.maskB, "0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(c.badRows, 0);
    ASSERT_GT(c.rows.size(), 50u);
    EXPECT_GE(c.rows.front().tau, 1.5e-7);
    // The time the correlator counted: a block that comes while a compute pass runs is
    // not correlated (the feed never holds up the read-out), so it may be less than the
    // run's; the counts are those of that time.
    std::printf("time span %.4f s, counts %.0f and %.0f\n", c.timeSpan, c.counts[0], c.counts[1]);
    EXPECT_GT(c.timeSpan, 0.2);
    EXPECT_LE(c.timeSpan, 2.0 + 1e-3);
    for (int k = 0; k < 2; ++k) {
        const double expected = kInputHz[k] * c.timeSpan;
        EXPECT_NEAR(c.counts[k], expected, kSigmas * std::sqrt(expected)) << k;
    }

    // Every row: G = 0 within its counting statistics (and the export's rounding).
    const double n[3][2] = {
        {c.counts[0], c.counts[0]}, {c.counts[1], c.counts[1]}, {c.counts[0], c.counts[1]}};
    const std::vector<double> widths = BinWidths(c);
    double worst = 0;
    double windowSigmaSum[3] = {};
    double windowSum[3] = {};
    int windowRows = 0;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const CorRow& r = c.rows[i];
        const bool inWindow = r.tau < 1e-6;  // the read-outs' G(0) window
        windowRows += inWindow;
        for (int k = 0; k < 3; ++k) {
            const double sigma = GSigma(n[k][0], n[k][1], widths[i], c.timeSpan);
            worst = std::max(worst, std::fabs(r.g[k]) / sigma);
            EXPECT_LE(std::fabs(r.g[k]), kSigmas * sigma + 1e-4)
                << "tau " << r.tau << " curve " << k;
            if (inWindow) {
                windowSigmaSum[k] += sigma;
                windowSum[k] += r.g[k];
            }
        }
    }
    std::printf("%zu rows, largest |G| / sigma %.2f\n", c.rows.size(), worst);

    // The read-outs: G(0) the mean over 150 ns to 1 us, 0 within statistics (neighbouring
    // rows share photons: the mean's deviation is at most the mean of theirs); the
    // brightness n G(0) / T with it.
    ASSERT_GT(windowRows, 0);
    ASSERT_EQ(readouts.size(), 3u);
    const char* labels[3] = {"AA", "BB", "AB"};
    const double perSecond[3] = {c.counts[0] / c.timeSpan, c.counts[1] / c.timeSpan,
                                 (c.counts[0] + c.counts[1]) / (2 * c.timeSpan)};
    for (int k = 0; k < 3; ++k) {
        const Readout& r = readouts[k];
        EXPECT_EQ(r.label, labels[k]);
        const double sigma = windowSigmaSum[k] / windowRows;
        std::printf("%s: G(0) %.3f (export %.5f, sigma %.5f), brightness %.0f\n", r.label.c_str(),
                    r.g0, windowSum[k] / windowRows, sigma, r.brightness);
        EXPECT_LE(std::fabs(r.g0), kSigmas * sigma + 5e-4) << r.label;
        // The same mean, as rounded in the read-out and in the export's rows.
        EXPECT_NEAR(r.g0, windowSum[k] / windowRows, 5e-4 + 5e-5 + 1e-9) << r.label;
        EXPECT_LE(std::fabs(r.brightness), perSecond[k] * (kSigmas * sigma + 5e-4) + 0.5)
            << r.label;
    }
}

}  // namespace
