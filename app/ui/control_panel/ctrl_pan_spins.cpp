// The spin controls of the control panel: each click steps its value, beeps at a
// limit, shows the values and applies the panel.
#include "beep.h"
#include "ctrl_pan.h"
#include "ctrl_pan_ids.h"
#include "histogram.h"
#include "panel_apply.h"
#include "spin_notify.h"
#include "spin_steps.h"

bool CCtrlPan::OnNotify(const NMHDR& header, LRESULT* result) {
    SpinClick click{};
    if (!ReadSpinClick(header, &click)) return CPersPosDialog::OnNotify(header, result);
    *result = 1;  // the spin keeps its position; the value is stepped here
    OnSpin(click.id, click.delta);
    return true;
}

// A zero delta does nothing: no beep, no refresh, no apply. Only the trigger-period spin steps
// while the controls are disabled; every other case returns when m_enabled is false.
void CCtrlPan::OnSpin(int id, int delta) {
    if (delta == 0) return;
    CHistogram& model = m_owner.PanelModel();
    bool beep = false;
    // Copies a step result's value into the field and keeps its limit flag for the beep after the
    // switch.
    auto take = [&beep](auto step, auto& value) {
        value = step.value;
        beep = step.beep;
    };
    switch (id) {
        case IDC_CP_TRIG_PERIOD_SPIN:
            take(StepTriggerPeriod(m_values.trigOutPeriod, delta), m_values.trigOutPeriod);
            break;
        case IDC_CP_TIME_SPIN:
            // Reads the controls first, so the step starts from a typed time; if validation fails,
            // nothing is stepped.
            if (!m_enabled || !UpdateData(TRUE)) return;
            take(StepAcquisitionTime(m_values.acqTime, delta), m_values.acqTime);
            break;
        case IDC_CP_STOP_COUNT_SPIN:
            if (!m_enabled) return;
            take(StepStopCount(m_values.stopCount, delta), m_values.stopCount);
            break;
        case IDC_CP_RESOLUTION_SPIN:
            if (!m_enabled) return;
            take(StepBinning(m_values.binning, delta, model.m_instrument.numBinningSteps),
                 m_values.binning);
            // The binning code has just changed, so the shown resolution is derived again from it.
            m_values.resolution = ResolutionForBinning(m_values.binning);
            break;
        case IDC_CP_OFFSET_SPIN:
            if (!m_enabled) return;
            take(StepHistogramOffset(m_values.offset, delta), m_values.offset);
            break;
        case IDC_CP_BLOCK_SPIN:
            if (!m_enabled) return;
            take(StepBlock(m_values.block, delta, model.m_instrument.numInputChannels),
                 m_values.block);
            break;
        default:
            // A spin that belongs to no row, or to an unusable row, returns here without beeping
            // or applying.
            if (!StepRowSpin(id, delta, &beep)) return;
            break;
    }
    if (beep) AfxBeep(0);
    // Shows the stepped value before OnOK applies the whole panel.
    UpdateData(FALSE);
    OnOK();
}

// Finds the row whose first, level, offset or dead-time spin has this id, then steps the field
// that the row's trigger mode selects. Returns false when no row matches or the row is unusable.
bool CCtrlPan::StepRowSpin(int id, int delta, bool* beep) {
    for (int row = 0; row < kPanelRows; ++row) {
        const PanelRowIds& ids = kPanelRowIds[row];
        if (id != ids.firstSpin && id != ids.levelSpin && id != ids.offsetSpin &&
            id != ids.deadTimeSpin)
            continue;
        if (!RowUsable(row)) return false;  // a disabled row or a channel not there
        InputChannelSettings& r = m_values.rows[row];
        const bool cfd = r.trigMode == TRGMODE_CFD;
        SpinStep<int> s{0, false};
        int* value = nullptr;
        if (id == ids.firstSpin) {
            value = cfd ? &r.cfdZeroCross : &r.trigEdge;
            s = StepWithin(*value, delta, cfd ? kCfdZeroCrossRange : kTrigEdgeRange);
        } else if (id == ids.levelSpin) {
            value = cfd ? &r.cfdLevel : &r.trigLevel;
            s = StepWithin(*value, delta, cfd ? kCfdLevelRange : kTrigLevelRange);
        } else if (id == ids.offsetSpin) {
            value = &r.offset;
            // The channel offset steps against the first entry of the instrument's resolution
            // table.
            s = StepChannelOffset(r.offset, delta,
                                  m_owner.PanelModel().m_instrument.resolutionTable[0]);
        } else {
            value = &r.deadTime;
            s = StepWithin(r.deadTime, delta, kDeadTimeRange);
        }
        *value = s.value;
        *beep = s.beep;
        return true;
    }
    return false;
}
