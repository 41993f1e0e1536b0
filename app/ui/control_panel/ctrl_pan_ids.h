/*
 * Gives the control ids of each of the three channel rows (0 sync, 1 and 2 inputs) as one table of
 * structs, so code can loop over the rows by index instead of naming each control.
 * kPanelValueSpins lists the spins of the acquisition values, which belong to no row.
 */
#pragma once
// The controls of one channel row of the control panel (0 sync, 1 and 2 inputs).

#include "resource.h"

struct PanelRowIds {
    int edge;
    int cfd;
    // first and level each cover two values: in CFD mode their spins step the CFD zero cross and
    // CFD level, otherwise the trigger edge and trigger level.
    int first;
    int firstSpin;
    int firstLabel;
    int firstUnit;
    int level;
    int levelSpin;
    int offset;
    int offsetSpin;
    int deadTime;
    int deadTimeSpin;
};

// Indexed by row; StepRowSpin scans it to find the row that owns a spin.
constexpr PanelRowIds kPanelRowIds[3] = {
    {IDC_CP_SYNC_EDGE, IDC_CP_SYNC_CFD, IDC_CP_SYNC_FIRST, IDC_CP_SYNC_FIRST_SPIN,
     IDC_CP_SYNC_FIRST_LABEL, IDC_CP_SYNC_FIRST_UNIT, IDC_CP_SYNC_LEVEL, IDC_CP_SYNC_LEVEL_SPIN,
     IDC_CP_SYNC_OFFSET, IDC_CP_SYNC_OFFSET_SPIN, IDC_CP_SYNC_TDEAD, IDC_CP_SYNC_TDEAD_SPIN},
    {IDC_CP_IN1_EDGE, IDC_CP_IN1_CFD, IDC_CP_IN1_FIRST, IDC_CP_IN1_FIRST_SPIN,
     IDC_CP_IN1_FIRST_LABEL, IDC_CP_IN1_FIRST_UNIT, IDC_CP_IN1_LEVEL, IDC_CP_IN1_LEVEL_SPIN,
     IDC_CP_IN1_OFFSET, IDC_CP_IN1_OFFSET_SPIN, IDC_CP_IN1_TDEAD, IDC_CP_IN1_TDEAD_SPIN},
    {IDC_CP_IN2_EDGE, IDC_CP_IN2_CFD, IDC_CP_IN2_FIRST, IDC_CP_IN2_FIRST_SPIN,
     IDC_CP_IN2_FIRST_LABEL, IDC_CP_IN2_FIRST_UNIT, IDC_CP_IN2_LEVEL, IDC_CP_IN2_LEVEL_SPIN,
     IDC_CP_IN2_OFFSET, IDC_CP_IN2_OFFSET_SPIN, IDC_CP_IN2_TDEAD, IDC_CP_IN2_TDEAD_SPIN},
};

// Spin controls of the acquisition values (not of a row).
constexpr int kPanelValueSpins[] = {IDC_CP_TRIG_PERIOD_SPIN, IDC_CP_RESOLUTION_SPIN,
                                    IDC_CP_TIME_SPIN,        IDC_CP_OFFSET_SPIN,
                                    IDC_CP_BLOCK_SPIN,       IDC_CP_STOP_COUNT_SPIN};
