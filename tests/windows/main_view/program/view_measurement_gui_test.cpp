// The real Tessarin770 on an emulated instrument (launcher options in CMakeLists.txt:
// sync 10 MHz, inputs 400 and 100 kHz, decays of 10 and 5 ns starting 20 ns after the
// sync, 2 % of the photons spread over the sync period): idle rates in the read-outs, an
// integration of 2 s started from the tool bar that ends itself, the decay found in the plot's
// pixels, the read-outs after the run, Export ASCII and Copy, the layout at two window sizes, and a
// cable pulled mid-run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "mouse_input.h"
#include "running_program.h"
#include "view_probe.h"

namespace {

using view_probe::ChildRect;
using view_probe::ReadoutValue;

constexpr const char* kReady = "                                   READY";
constexpr const char* kNoHardware = "      No hardware access, file viewing only.  ";
constexpr const char* kIntegrating = " INTEGRATION - Seconds to go:";
constexpr uint32_t kTrace0 = 0x000064;  // 0xRRGGBB of the first two traces' colours
constexpr uint32_t kTrace1 = 0xE60000;
constexpr double kTimeAxisNs = 328;  // 65,536 bins of 5 ps
constexpr double kDecades = 4;       // count axis 1 .. 10,000, logarithmic
constexpr double kDelayNs = 20;
constexpr double kDecayNs = 10;

bool Near(double value, double expected, double relative) {
    return std::fabs(value - expected) <= relative * expected;
}

std::string Readout(HWND view, int id) {
    return gui::ControlText(view, id);
}

void StartFromToolBar(const view_test::RunningProgram& p) {
    const RECT r = gui::ToolBarButtonScreenRect(p.window.toolBar, 32779);
    ASSERT_LT(r.left, r.right);
    view_probe::ClickAt(p.window.frame, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The first curve in the pixels: zero before the decay and after it, the peak where the
// decay starts and as high as the maximum count, the slope of a 12 ns decay.
void CheckDecayInPixels(const view_test::RunningProgram& p, double maxCount) {
    const view_probe::PlotGeometry g = view_probe::GeometryOf(p.view);
    const view_probe::Pixels pixels = view_probe::Capture(p.view, g.area);
    const std::vector<int> top0 = view_probe::TopRows(pixels, g, kTrace0);
    const std::vector<int> top1 = view_probe::TopRows(pixels, g, kTrace1);
    const double pixelsPerNs = g.width / kTimeAxisNs;
    const int bottom = g.y0 + g.height;
    int peak = -1;
    for (int i = 0; i < g.width; ++i) {
        if (top0[i] >= 0 && (peak < 0 || top0[i] < top0[peak])) peak = i;
    }
    ASSERT_GE(peak, 0) << "no pixel of the first trace's colour in the plot";
    EXPECT_NEAR(peak / pixelsPerNs, kDelayNs, 2.0);
    const double expectedTop = bottom - std::log10(maxCount) / kDecades * g.height;
    EXPECT_NEAR(top0[peak], expectedTop, 4.0);

    // Least squares over the decay from 3 to 25 ns after the peak.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = peak + static_cast<int>(3 * pixelsPerNs); i < peak + 25 * pixelsPerNs; ++i) {
        if (top0[i] < 0) continue;
        n += 1;
        sx += i;
        sy += top0[i];
        sxx += double(i) * i;
        sxy += double(i) * top0[i];
    }
    ASSERT_GT(n, 15);
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double expectedSlope =
        g.height / kDecades * std::log10(std::exp(1.0)) / kDecayNs / pixelsPerNs;
    EXPECT_TRUE(Near(slope, expectedSlope, 0.15)) << slope << " vs " << expectedSlope;

    // Background: the flat 2 % (under one count a bin; a column's highest of about 140
    // bins stays below 12) before the decay and long after it; nothing past the sync
    // period of 100 ns.
    const int backgroundBand = static_cast<int>(std::log10(12.0) / kDecades * g.height) + 1;
    int columns = 0;
    for (int i = 0; i < g.width; ++i) {
        const double t = i / pixelsPerNs;
        const bool background = (t > 2 && t < kDelayNs - 4) || (t > 70 && t < 98);
        const bool empty = t > 104 && t < kTimeAxisNs - 8;
        if (!background && !empty) continue;
        ++columns;
        for (int top : {top0[i], top1[i]}) {
            if (top >= 0) {
                EXPECT_GE(top, bottom - (empty ? 1 : backgroundBand)) << "at " << t << " ns";
            }
        }
    }
    EXPECT_GT(columns, 100);
}

// The warnings box the status bar's icon opens, for a failure message.
std::string WarningsText(const view_test::RunningProgram& p) {
    HWND icon = p.WarningIcon();
    if (!icon) return "(no icon)";
    RECT r{};
    ::GetWindowRect(icon, &r);
    view_probe::ClickAt(p.window.frame, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    gui::MessageBoxSeen box = p.Box(5000);
    if (!box.window) return "(no box)";
    gui::AnswerMessageBox(box, IDOK);
    return box.text;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The export's rows: every line ends in CRLF, 65,536 count rows, the first column holds
// all photons of input 1 with its largest count where the decay starts.
void CheckExport(const std::string& text, double total1) {
    ASSERT_FALSE(text.empty());
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    const size_t counts = text.find("#counts\r\n");
    ASSERT_NE(counts, std::string::npos);
    std::istringstream rows(text.substr(counts + 9));
    std::string row;
    long long sum = 0;
    long long best = -1;
    int bestRow = -1;
    int rowCount = 0;
    while (std::getline(rows, row)) {
        const long long c = std::atoll(row.c_str());
        sum += c;
        if (c > best) {
            best = c;
            bestRow = rowCount;
        }
        ++rowCount;
    }
    EXPECT_EQ(rowCount, 65536);
    EXPECT_TRUE(Near(static_cast<double>(sum), total1, 0.01)) << sum;
    EXPECT_NEAR(bestRow * 0.005, kDelayNs, 2.0);
}

HWND WaitForSaveDialog(DWORD pid) {
    return gui::WaitForWindow(
        [pid](HWND w) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            return owner == pid && ::IsWindowVisible(w) && gui::ClassName(w) == "#32770" &&
                   gui::FindChildWithId(w, 0x47C) != nullptr;
        },
        10000);
}

void CheckLayoutAtTwoSizes(const view_test::RunningProgram& p) {
    const int ids[] = {1017, 1041, 1107, 1038, 1151, 1035};
    RECT before[6];
    for (int i = 0; i < 6; ++i) before[i] = ChildRect(p.view, ids[i]);
    RECT frame{};
    ::GetWindowRect(p.window.frame, &frame);
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;

    ::SetWindowPos(p.window.frame, nullptr, 0, 0, w + 200, h + 100, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return ChildRect(p.view, 1017).right == before[0].right + 200; }, gui::kAnswerMs));
    p.Settle();
    const RECT plot = ChildRect(p.view, 1017);
    EXPECT_EQ(plot.bottom, before[0].bottom + 100);
    EXPECT_EQ(plot.left, before[0].left);
    for (int i = 1; i < 6; ++i) {
        const RECT r = ChildRect(p.view, ids[i]);
        const int dy = ids[i] == 1041 ? 0 : 100;  // the comment line stays at the top
        EXPECT_EQ(r.left, before[i].left + 100) << ids[i];
        EXPECT_EQ(r.top, before[i].top + dy) << ids[i];
        EXPECT_EQ(r.right - r.left, before[i].right - before[i].left) << ids[i];
    }
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_size_large.png"));

    // Below the template size the layout stays at the template's: the same at two small
    // sizes, the plot frame at its template width, strip and comment centred under it.
    RECT small[2][6];
    const SIZE sizes[2] = {{420, 300}, {460, 330}};
    for (int k = 0; k < 2; ++k) {
        ::SetWindowPos(p.window.frame, nullptr, 0, 0, sizes[k].cx, sizes[k].cy,
                       SWP_NOMOVE | SWP_NOZORDER);
        ASSERT_TRUE(gui::WaitUntil(
            [&] {
                RECT client{};
                ::GetClientRect(p.view, &client);
                return client.right < before[0].right;
            },
            5000));
        p.Settle();
        for (int i = 0; i < 6; ++i) small[k][i] = ChildRect(p.view, ids[i]);
    }
    const int shrunk = (before[0].right - before[0].left) - (small[0][0].right - small[0][0].left);
    EXPECT_GE(shrunk, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(::EqualRect(&small[0][i], &small[1][i])) << ids[i];
        if (i == 0) continue;
        EXPECT_NEAR(before[i].left - small[0][i].left, shrunk / 2, 1) << ids[i];
        EXPECT_EQ(small[0][i].right - small[0][i].left, before[i].right - before[i].left);
    }
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_size_small.png"));
    ::SetWindowPos(p.window.frame, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    p.Settle();
}

TEST(ViewMeasurementGuiTest, IntegrationPlotExportCopyLayoutAndUnplug) {
    gui::StartWatchdog(280);
    const char* pipe = std::getenv("TS770_EMULATOR_PIPE");
    ASSERT_NE(pipe, nullptr);
    gui::DeleteProgramProfile();
    view_test::WriteProfile(
        view_test::WholeAxisIntegration(2000, {{"AxisPanel", "CAxisMin", 1},
                                               {"AxisPanel", "CAxisMax", 10000},
                                               {"AxisPanel", "CAxisLinLog", 1}}));
    view_test::RunningProgram p;
    ASSERT_NO_FATAL_FAILURE(p.Start());

    // Idle: the read-outs show the emulated rates.
    EXPECT_TRUE(gui::WaitUntil(
        [&] {
            const std::string sync = Readout(p.view, 1038);
            const std::string input = Readout(p.view, 1036);
            return Near(ReadoutValue(sync, 0), 1e7, 0.03) &&
                   Near(ReadoutValue(input, 0), 4e5, 0.03) &&
                   Near(ReadoutValue(input, 1), 1e5, 0.03);
        },
        10000))
        << "[" << Readout(p.view, 1038) << "] [" << Readout(p.view, 1036) << "]";
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kReady; }, gui::kAnswerMs))
        << p.Status() << "\n"
        << WarningsText(p);
    EXPECT_TRUE(p.Enabled(32779));
    EXPECT_FALSE(p.Enabled(32780));
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_idle.png"));
    // The view's tips: comment, read-outs 0 to 4 and both axis strips.
    EXPECT_TRUE(gui::WaitForWindow(
                    [&](HWND w) {
                        DWORD owner = 0;
                        ::GetWindowThreadProcessId(w, &owner);
                        return owner == p.pi.dwProcessId &&
                               gui::ClassName(w) == "tooltips_class32" &&
                               ::SendMessageA(w, TTM_GETTOOLCOUNT, 0, 0) == 8;
                    },
                    0) != nullptr);

    // Integration of 2 s from the tool bar: counts down, then ends itself.
    ASSERT_NO_FATAL_FAILURE(StartFromToolBar(p));
    EXPECT_TRUE(
        gui::WaitUntil([&] { return p.Status().rfind(kIntegrating, 0) == 0; }, gui::kAnswerMs))
        << p.Status();
    EXPECT_TRUE(
        gui::WaitUntil([&] { return !p.Enabled(32779) && p.Enabled(32780); }, gui::kAnswerMs));
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_integrating.png"));
    EXPECT_TRUE(
        gui::WaitUntil([&] { return p.Status() == kReady && !p.Enabled(32780); }, gui::kAnswerMs))
        << p.Status();
    EXPECT_TRUE(p.Box(0).window == nullptr);
    p.Settle();

    // The read-outs after the run.
    const double total1 = ReadoutValue(Readout(p.view, 1037), 0);
    EXPECT_TRUE(Near(total1, 8e5, 0.01)) << Readout(p.view, 1037);
    EXPECT_TRUE(Near(ReadoutValue(Readout(p.view, 1037), 1), 2e5, 0.01));
    const double maxCount = ReadoutValue(Readout(p.view, 1033), 0);
    EXPECT_TRUE(maxCount > 300 && maxCount < 500) << Readout(p.view, 1033);
    EXPECT_NEAR(ReadoutValue(Readout(p.view, 1034), 0), kDelayNs, 1.5) << Readout(p.view, 1034);
    // 10 ns x ln 2 = 6.9 ns without noise; the first bin below half the maximum comes
    // earlier among counts of a few hundred.
    const double fwhm = ReadoutValue(Readout(p.view, 1035), 0);
    EXPECT_TRUE(fwhm > 4 && fwhm < 8) << Readout(p.view, 1035);
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_integrated.png"));
    CheckDecayInPixels(p, maxCount);

    // Export ASCII, then Copy: the same text but for the date.
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    const std::string exported = std::string(temp) + "ts770_view_export.dat";
    ::DeleteFileA(exported.c_str());
    ::PostMessageA(p.window.frame, WM_COMMAND, 32814, 0);
    HWND save = WaitForSaveDialog(p.pi.dwProcessId);
    ASSERT_NE(save, nullptr);
    ::SendMessageTimeoutA(gui::FindChildWithId(save, 0x47C), WM_SETTEXT, 0,
                          reinterpret_cast<LPARAM>(exported.c_str()), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
    ::PostMessageA(save, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(gui::WaitForWindowGone(save, 10000));
    ASSERT_TRUE(gui::WaitUntil(
        [&] { return ::GetFileAttributesA(exported.c_str()) != INVALID_FILE_ATTRIBUTES; },
        gui::kAnswerMs));
    p.Settle();
    const std::string file = ReadFileText(exported);
    CheckExport(file, total1);

    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    ::PostMessageA(p.window.frame, WM_COMMAND, 57634, 0);
    p.Settle();
    EXPECT_TRUE(
        gui::WaitUntil([&] { return !view_probe::ClipboardText().empty(); }, gui::kAnswerMs));
    const std::string copied = view_probe::ClipboardText();
    const size_t afterDate = file.find("\r\n");
    ASSERT_NE(afterDate, std::string::npos);
    EXPECT_EQ(copied.substr(0, 28), file.substr(0, 28));  // "#Tessarin 770 Histogram Data"
    EXPECT_TRUE(copied.size() > afterDate &&
                copied.compare(copied.find("\r\n"), std::string::npos, file, afterDate) == 0)
        << "copied " << copied.size() << " bytes, exported " << file.size();

    ASSERT_NO_FATAL_FAILURE(CheckLayoutAtTwoSizes(p));

    // Alt+G starts the next integration; pulling the cable ends it with one report.
    view_probe::PressAltKey(p.window.frame, 'G');
    ASSERT_TRUE(
        gui::WaitUntil([&] { return p.Status().rfind(kIntegrating, 0) == 0; }, gui::kAnswerMs))
        << p.Status();
    ASSERT_TRUE(view_probe::TellEmulator(pipe, "unplug 0"));
    gui::MessageBoxSeen report = p.Box(15000);
    ASSERT_NE(report.window, nullptr) << "no report of the lost instrument";
    gui::SaveScreenshot(report.window, gui::ArtifactPath("view_unplugged_report.png"));
    // In words, not as the library's error name.
    EXPECT_EQ(report.text.rfind("The Tessarin USB device was disconnected or turned off.", 0), 0u)
        << report.text;
    gui::AnswerMessageBox(report, IDOK);
    gui::MessageBoxSeen second = p.Box(3000);
    EXPECT_EQ(second.window, nullptr)
        << "first report: " << report.text << "\nsecond report: " << second.text;
    if (second.window) gui::AnswerMessageBox(second, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return p.Status() == kNoHardware; }, gui::kAnswerMs))
        << p.Status();
    EXPECT_FALSE(p.Enabled(32779));
    EXPECT_FALSE(p.Enabled(32780));
    EXPECT_EQ(gui::WindowText(p.window.modeLabel), "File Viewing Mode");
    p.Settle();
    gui::SaveScreenshot(p.window.frame, gui::ArtifactPath("view_unplugged.png"));
    p.Close();
}

}  // namespace
