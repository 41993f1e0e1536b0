// A SEQ run end to end in the test host: the run control over a scripted instrument,
// the sequencer with the Windows process runner, and a real step program in a folder
// with a space that records its arguments and folder and ends with 0, 7 and -1.
#include <gtest/gtest.h>
#include <windows.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fake_run_ui.h"
#include "gui_harness.h"
#include "panel_host.h"
#include "run_control.h"
#include "seq_mode.h"

namespace {

std::string WindowsPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return p;
}

TEST(SeqRunGui, StepsRunTheProgramAndTheRunEndsAtItsNegativeExitCode) {
    gui::StartWatchdog(200);
    const char* helper = std::getenv("TS770_SEQ_HELPER");
    ASSERT_NE(nullptr, helper);
    const std::string path = WindowsPath(helper);
    const std::string folder = path.substr(0, path.rfind('\\'));
    const std::string log = folder + "\\seq_calls.txt";
    ::DeleteFileA(log.c_str());

    PanelHost host(2);
    host.lib.ctc = 1;  // every step's acquisition completes at its first tick
    host.model->m_meas.subMode = 3;
    host.model->m_seq.nCycles = 3;
    host.model->m_seq.runExecutable = 1;
    host.model->m_seq.hideWindow = 1;
    host.model->m_seq.executablePath = path;
    host.model->m_seq.p2Value = 42;
    CSeqMode seq(nullptr);
    FakeRunUi ui;
    RunControl run(*host.model, ui, seq.Engine());
    run.OnStartMeasurement();
    ASSERT_EQ(1, run.running);
    const DWORD end = ::GetTickCount() + 60000;
    while (run.running && ::GetTickCount() < end) {
        run.OnTimer(kMeasurementTimer);
        if (seq.Engine().State() == kStepRunning) ::Sleep(5);  // the step program runs
    }
    EXPECT_EQ(0, run.running);
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(1, host.model->m_blockValid[block]) << block;
        EXPECT_EQ(block, host.model->m_curves[block].parameterValues[0]);
        EXPECT_EQ(42, host.model->m_curves[block].parameterValues[1]);
    }
    EXPECT_EQ(7, host.model->m_curves[1].parameterValues[2]);
    EXPECT_EQ(-1, host.model->m_curves[2].parameterValues[2]);
    EXPECT_EQ(0, host.model->m_blockValid[3]);
    int boxes = 0;
    for (const std::string& line : ui.log) {
        if (line.rfind("Message ", 0) == 0) {
            ++boxes;
            EXPECT_EQ("Message  SEQ exe failed at index  2 with retcode -1", line);
        }
    }
    EXPECT_EQ(1, boxes);

    std::vector<std::string> seen;
    std::ifstream in(std::string(helper).substr(0, std::string(helper).rfind('/')) +
                     "/seq_calls.txt");
    for (std::string line; std::getline(in, line);) seen.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"0 42|" + folder, "1 42|" + folder, "2 42|" + folder}),
              seen);
}

}  // namespace
