/*
 * Test helpers for settings round trips. FillDistinctSettings sets every saved field of a model to
 * a value that differs from its default, so a field that is not saved or not loaded shows as a
 * default in the comparison. The comparison helpers take the saving model first.
 * ExpectSameLiveSettings checks the loaded model's live structures: its display, channel and
 * measurement fields against the saver's live ones, and its filter, TTTR, continuous, sequence and
 * clock fields against the saver's profile. ExpectSameProfile checks the loaded profile field by
 * field. The window placement is compared against the process-wide MainWindowPlacement.
 */
#pragma once
// Distinct, in-range values for every saved setting, and the comparison of two
// models' settings: what one model saves, another must load.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "histogram.h"
#include "process_globals.h"

// Already lower-case, like the folders below, so the load rule that lower-cases folder paths gives
// back the same text.
constexpr const char* kRoundTripDocument = "e:\\data\\run1\\file.bhu";
// Index 0 is the document's own folder; indexes 1 and 2 go to the continuous-mode and TTTR-mode
// folders.
constexpr const char* kRoundTripFolders[] = {"e:\\data\\run1", "e:\\cont", "e:\\tttr"};

// Values that differ from every default, inside every range.
inline void FillDistinctSettings(CHistogram& m) {
    m.m_display.drawMode = 0;
    m.m_display.timeAxisFrom = 12;
    m.m_display.timeAxisTo = 2200000000u;  // beyond the range of int
    m.m_display.countAxisFrom = 5;
    m.m_display.countAxisTo = 90000;
    m.m_display.countAxisLog = 0;
    // Brace initialisers are positional, so the values land in InputChannelSettings' declaration
    // order; each of the three channels gets different values, so swapped channels would show in
    // the comparison.
    m.m_hw.sync = SyncSettings{4, InputChannelSettings{1, -300, -7, 250, 1, -1234, 17}};
    m.m_inputs[0] = InputChannelSettings{1, -400, -9, -600, 0, 555, 42};
    m.m_inputs[1] = InputChannelSettings{0, -1500, -100, 1500, 1, -99999, 160};
    m.m_meas.binning = 7;
    m.m_meas.curBlock = 300;
    m.m_meas.offset = 99999;
    m.m_meas.subMode = 3;
    m.m_meas.acqTime = 360000000;
    m.m_meas.stopCount = 777;
    m.m_meas.restart = 1;
    m.m_meas.stopOnOverflow = 1;
    m.m_hw.triggerOutputPeriod = 1677721500;
    m.m_hw.inputHysteresis = 1;

    ProfileSettings& p = m.m_profile;
    p.dispRate = 250;
    p.grid = 0;
    p.cPanOpen = 1;
    p.axisPanOpen = 3;
    p.promptOverwrite = 0;
    p.lastPathContMode = kRoundTripFolders[1];
    p.lastPathTTTRMode = kRoundTripFolders[2];
    p.refClockSource = 2;
    p.mm1Tacq = 500;
    p.noOfBlocks = 77;
    p.clockSource = 1;
    p.tttrTacq = 99000;
    p.tttrMeasMode = 3;
    p.tttrSubMode = 2;
    // The edge and enable patterns differ from each other and from marker to marker, so a shifted
    // or swapped index fails.
    const int edges[kMarkers] = {0, 1, 0, 0};
    const int enables[kMarkers] = {0, 1, 1, 0};
    for (int i = 0; i < kMarkers; ++i) {
        p.tttrMarkerEdge[i] = edges[i];
        p.tttrMarkerEnable[i] = enables[i];
    }
    p.tttrMarkerHoldoff = 25500;
    // All 64 bits are used and the two masks differ in every nibble, so a mask cut to 32 bits or a
    // swap of use and pass fails the comparison.
    p.filtUseMask = 0x0123456789ABCDEFull;
    p.filtPassMask = 0xFEDCBA9876543210ull;
    p.filtUseSync = 1;
    p.filtPassSync = 1;
    p.filtInvertedLogic = 1;
    p.filtEnableFilter = 0;
    p.filtTimeRange = 160000;
    p.filtMatchCount = 6;
    // Positional again; the executable path is lower-case because loading lower-cases it, while
    // names and units keep their case when loaded.
    p.seq = SeqSettings{512, 3600000, "c:\\tools\\step.exe", 1, 1, 99, "Temp", "K", "Volt", "mV"};
    p.warningsMask = 0x00FF00FFu;
}

// Every field of two channels' settings, one by one (not through the settings table,
// so a channel field the table lacks shows).
inline void ExpectSameChannel(const InputChannelSettings& a, const InputChannelSettings& b) {
    // Every channel field by hand, so a field the settings table lacks still shows.
    EXPECT_EQ(a.trigMode, b.trigMode);
    EXPECT_EQ(a.cfdLevel, b.cfdLevel);
    EXPECT_EQ(a.cfdZeroCross, b.cfdZeroCross);
    EXPECT_EQ(a.trigLevel, b.trigLevel);
    EXPECT_EQ(a.trigEdge, b.trigEdge);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.deadTime, b.deadTime);
}

// The live values that the first reset takes from the profile.
inline void ExpectSameLiveSettings(const CHistogram& a, const CHistogram& b) {
    EXPECT_EQ(a.m_display.drawMode, b.m_display.drawMode);
    EXPECT_EQ(a.m_display.timeAxisFrom, b.m_display.timeAxisFrom);
    EXPECT_EQ(a.m_display.timeAxisTo, b.m_display.timeAxisTo);
    EXPECT_EQ(a.m_display.countAxisFrom, b.m_display.countAxisFrom);
    EXPECT_EQ(a.m_display.countAxisTo, b.m_display.countAxisTo);
    EXPECT_EQ(a.m_display.countAxisLog, b.m_display.countAxisLog);
    EXPECT_EQ(a.m_hw.sync.divider, b.m_hw.sync.divider);
    // Sync and both inputs are compared through pointer arrays in one loop; the trace names which
    // channel differs.
    const InputChannelSettings* left[3] = {&a.m_hw.sync.input, &a.m_inputs[0], &a.m_inputs[1]};
    const InputChannelSettings* right[3] = {&b.m_hw.sync.input, &b.m_inputs[0], &b.m_inputs[1]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i == 0 ? "sync" : (i == 1 ? "input 0" : "input 1"));
        ExpectSameChannel(*left[i], *right[i]);
    }
    EXPECT_EQ(a.m_meas.binning, b.m_meas.binning);
    EXPECT_EQ(a.m_meas.offset, b.m_meas.offset);
    EXPECT_EQ(a.m_meas.subMode, b.m_meas.subMode);
    EXPECT_EQ(a.m_meas.acqTime, b.m_meas.acqTime);
    EXPECT_EQ(a.m_meas.stopCount, b.m_meas.stopCount);
    EXPECT_EQ(a.m_meas.restart, b.m_meas.restart);
    EXPECT_EQ(a.m_meas.stopOnOverflow, b.m_meas.stopOnOverflow);
    EXPECT_EQ(a.m_hw.triggerOutputPeriod, b.m_hw.triggerOutputPeriod);
    EXPECT_EQ(a.m_hw.inputHysteresis, b.m_hw.inputHysteresis);
    const ProfileSettings& p = a.m_profile;
    // From here the left side is the saver's profile and the right side the loaded model's live
    // structures, so this checks that the loaded profile reached the live settings; note the
    // differing names, e.g. filtInvertedLogic against filterInverse.
    EXPECT_EQ(p.filtUseMask, b.m_hw.filterUseMask);
    EXPECT_EQ(p.filtPassMask, b.m_hw.filterPassMask);
    EXPECT_EQ(p.filtUseSync, b.m_hw.filterUseSync);
    EXPECT_EQ(p.filtPassSync, b.m_hw.filterPassSync);
    EXPECT_EQ(p.filtInvertedLogic, b.m_hw.filterInverse);
    EXPECT_EQ(p.filtEnableFilter, b.m_hw.filterEnable);
    EXPECT_EQ(p.filtTimeRange, b.m_hw.filterTimeRange);
    EXPECT_EQ(p.filtMatchCount, b.m_hw.filterMatchCount);
    EXPECT_EQ(p.tttrTacq, b.m_tttr.acquisitionTime);
    EXPECT_EQ(p.tttrMeasMode, b.m_tttr.mode);
    EXPECT_EQ(p.tttrSubMode, b.m_tttr.subMode);
    EXPECT_EQ(p.mm1Tacq, b.m_cont.timePerBlock);
    EXPECT_EQ(p.noOfBlocks, b.m_cont.numBanks);
    EXPECT_EQ(p.seq.executablePath, b.m_seq.executablePath);
    EXPECT_EQ(p.seq.nCycles, b.m_seq.nCycles);
    EXPECT_EQ(p.seq.p3Unit, b.m_seq.p3Unit);
    EXPECT_EQ(p.refClockSource, b.m_instrument.refClockSource);
}

// Every loaded field of ProfileSettings; the window placement of the saving model
// must come back as the loaded MainWindowPlacement.
inline void ExpectSameProfile(const ProfileSettings& a, const ProfileSettings& b) {
    EXPECT_EQ(a.dispRate, b.dispRate);
    EXPECT_EQ(a.drawMode, b.drawMode);
    // MainWindowPlacement is process-wide and each model construction writes it, so this must run
    // before another model is built.
    EXPECT_EQ(a.windowLeft, MainWindowPlacement.left);
    EXPECT_EQ(a.windowTop, MainWindowPlacement.top);
    EXPECT_EQ(a.windowWidth, MainWindowPlacement.width);
    EXPECT_EQ(a.windowHeight, MainWindowPlacement.height);
    EXPECT_EQ(a.cPanOpen, b.cPanOpen);
    EXPECT_EQ(a.axisPanOpen, b.axisPanOpen);
    EXPECT_EQ(a.lastPath, b.lastPath);
    EXPECT_EQ(a.promptOverwrite, b.promptOverwrite);
    EXPECT_EQ(a.grid, b.grid);
    EXPECT_EQ(a.lastPathContMode, b.lastPathContMode);
    EXPECT_EQ(a.lastPathTTTRMode, b.lastPathTTTRMode);
    EXPECT_EQ(a.syncDivider, b.syncDivider);
    {
        SCOPED_TRACE("sync");
        ExpectSameChannel(a.syncInput, b.syncInput);
    }
    // kModelInputChannels sets how many profile inputs are compared; the trace gives the index.
    for (int i = 0; i < kModelInputChannels; ++i) {
        SCOPED_TRACE(i);
        ExpectSameChannel(a.inputs[i], b.inputs[i]);
    }
    EXPECT_EQ(a.acqResol, b.acqResol);
    EXPECT_EQ(a.acqBlock, b.acqBlock);
    EXPECT_EQ(a.acqOffset, b.acqOffset);
    EXPECT_EQ(a.acqMode, b.acqMode);
    EXPECT_EQ(a.acqTacq, b.acqTacq);
    EXPECT_EQ(a.acqRestart, b.acqRestart);
    EXPECT_EQ(a.acqStopOFlow, b.acqStopOFlow);
    EXPECT_EQ(a.acqStopAt, b.acqStopAt);
    EXPECT_EQ(a.tAxisMin, b.tAxisMin);
    EXPECT_EQ(a.tAxisMax, b.tAxisMax);
    EXPECT_EQ(a.cAxisMin, b.cAxisMin);
    EXPECT_EQ(a.cAxisMax, b.cAxisMax);
    EXPECT_EQ(a.cAxisLinLog, b.cAxisLinLog);
    EXPECT_EQ(a.refClockSource, b.refClockSource);
    EXPECT_EQ(a.inputHysteresis, b.inputHysteresis);
    EXPECT_EQ(a.mm1Tacq, b.mm1Tacq);
    EXPECT_EQ(a.noOfBlocks, b.noOfBlocks);
    EXPECT_EQ(a.clockSource, b.clockSource);
    EXPECT_EQ(a.tttrTacq, b.tttrTacq);
    EXPECT_EQ(a.tttrMeasMode, b.tttrMeasMode);
    EXPECT_EQ(a.tttrSubMode, b.tttrSubMode);
    // Edge and enable of each marker are checked separately, with the marker index in the trace.
    for (int i = 0; i < kMarkers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.tttrMarkerEdge[i], b.tttrMarkerEdge[i]);
        EXPECT_EQ(a.tttrMarkerEnable[i], b.tttrMarkerEnable[i]);
    }
    EXPECT_EQ(a.tttrMarkerHoldoff, b.tttrMarkerHoldoff);
    EXPECT_EQ(a.filtUseMask, b.filtUseMask);
    EXPECT_EQ(a.filtPassMask, b.filtPassMask);
    EXPECT_EQ(a.filtUseSync, b.filtUseSync);
    EXPECT_EQ(a.filtPassSync, b.filtPassSync);
    EXPECT_EQ(a.filtInvertedLogic, b.filtInvertedLogic);
    EXPECT_EQ(a.filtEnableFilter, b.filtEnableFilter);
    EXPECT_EQ(a.filtTimeRange, b.filtTimeRange);
    EXPECT_EQ(a.filtMatchCount, b.filtMatchCount);
    EXPECT_EQ(a.seq.nCycles, b.seq.nCycles);
    EXPECT_EQ(a.seq.pause, b.seq.pause);
    EXPECT_EQ(a.seq.executablePath, b.seq.executablePath);
    EXPECT_EQ(a.seq.runExecutable, b.seq.runExecutable);
    EXPECT_EQ(a.seq.hideWindow, b.seq.hideWindow);
    EXPECT_EQ(a.seq.p2Value, b.seq.p2Value);
    EXPECT_EQ(a.seq.p2Name, b.seq.p2Name);
    EXPECT_EQ(a.seq.p2Unit, b.seq.p2Unit);
    EXPECT_EQ(a.seq.p3Name, b.seq.p3Name);
    EXPECT_EQ(a.seq.p3Unit, b.seq.p3Unit);
    EXPECT_EQ(a.warningsMask, b.warningsMask);
    // trigOutP is the last field compared; a field added to ProfileSettings needs its own line
    // here.
    EXPECT_EQ(a.trigOutP, b.trigOutP);
}
