// Measurement control: clearing the host histogram, starting and stopping a
// measurement, the counting-time status and the elapsed time.
//
// Start and stop stop a running histogramming thread only once they hold the API lock,
// so that a call refused with TS770_ERROR_DEVICE_LOCKED leaves a running measurement
// alone. A start first ends the previous run's streaming (slot 17, mode 0: the
// back-end cancels its queued transfers and waits until they are reaped), so that no
// record of that run reaches the new one after the FIFO reset.
//
// A stop ends the instrument's counting first and the thread after it: the thread's
// last rounds drain the FIFO of everything counted up to the stop, so the host
// histogram and the elapsed time, which stands still from the stop on, describe the
// same span. (Were the thread ended first, the events counted between its last read
// and the stop command would stay in the FIFO and be lost, while the elapsed time
// still counted them.)

#include <cstdint>
#include <cstring>

#include "atomic_word.h"
#include "device_record.h"
#include "frame.h"
#include "histo_thread.h"
#include "library_hooks.h"
#include "meas_internal.h"
#include "os.h"
#include "registers.h"
#include "status_regs.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint8_t ControlByte(const StateBlock& s) {
    return static_cast<uint8_t>(((s.measControl + 1) & 7) | (s.startEdge & 1) << 6 |
                                (s.stopEdge & 1) << 7);
}

int StartBulkReads(int devidx, int mode) {
    const int r = g_transport.UsbStartBulkReads(devidx, 1, kStreamBufferBytes, mode);
    return r == 0 ? 0 : TS770_ERROR_BULKRDINIT_FAIL;
}

// Steps up to the lock and the state checks, shared by start and stop.
int EnterStartStop(ApiCall& call) {
    if (int rc = call.CheckGuards()) return rc;
    if (int rc = call.TakeApiLock()) return rc;
    if (StopHistoThread(call.DeviceIndex()) != 0) return call.Fail(TS770_ERROR_THREADSTATE_FAIL);
    if (int rc = call.CheckOpen()) return rc;
    return call.CheckInitialised();
}

// The preparing command, the wait for an idle instrument and the FIFO reset.
int PrepareStart(ApiCall& call) {
    const int devidx = call.DeviceIndex();
    DeviceRecord& rec = call.Record();
    uint8_t* cmd = rec.regs.measCommand;
    std::memset(cmd, 0, 8);
    cmd[4] = ControlByte(rec.state);
    if (int rc = MbClear(devidx)) return call.Fail(rc);
    if (int rc = RegWrite(devidx, reg::kMeasCommand, cmd, 8)) return call.Fail(rc);
    if (int rc = MbWaitAck(devidx, 0, 100)) return call.Fail(rc);
    if (int rc = PollMeasActive(devidx, 0)) return call.Fail(rc);
    if (int rc = RegRead(devidx, reg::kCtcStatus, &rec.regs.ctcStatus, 4)) return call.Fail(rc);
    if (int rc = StartBulkReads(devidx, 0)) return call.Fail(rc);  // end the last run's stream
    return ResetFifo(devidx) != 0 ? call.Fail(TS770_ERROR_USB_VCMD_FAIL) : 0;
}

}  // namespace

int ResetFifo(int devidx) {
    DeviceRecord& rec = g_devices[devidx];
    rec.regs.reg08 = 3;
    if (RegWrite(devidx, reg::kFifoResetArm, &rec.regs.reg08, 4) != 0) {
        return TS770_ERROR_USB_VCMD_FAIL;
    }
    return FifoResetRequest(devidx) != 0 ? TS770_ERROR_USB_VCMD_FAIL : 0;
}

int TS770_ClearHistMem(int devidx) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_ClearHistMem");
    if (int rc = call.Enter()) return rc;
    DeviceRecord& rec = call.Record();
    if (rec.state.mode == MODE_T2 || rec.state.mode == MODE_T3) {
        return call.Fail(TS770_ERROR_INVALID_MODE);
    }
    if (int rc = call.TakeAcqLock()) return rc;
    std::memset(rec.histogram, 0, sizeof rec.histogram);
    return TS770_ERROR_NONE;
}

int TS770_StartMeas(int devidx, int tacq) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_StartMeas");
    if (tacq < 0 || tacq > ACQTMAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    if (int rc = EnterStartStop(call)) return rc;
    DeviceRecord& rec = call.Record();
    StateBlock& s = rec.state;
    if (s.mode == MODE_T2 || s.mode == MODE_T3) s.deviceState = STATE_STARTING;
    rec.overflowStopMark.store(0);
    if (int rc = PrepareStart(call)) return rc;

    uint8_t* cmd = rec.regs.measCommand;
    s.acqTime = static_cast<uint32_t>(tacq) * 10u;
    PutLe32(cmd, s.acqTime);
    cmd[5] = 1;
    if (int rc = MbClear(devidx)) return call.Fail(rc);
    if (int rc = RegWrite(devidx, reg::kMeasCommand, cmd, 8)) return call.Fail(rc);
    s.stopTimeMs = 0;
    s.startTimeMs = GetMonotonicMs();
    if (int rc = MbWaitAck(devidx, 0, 100)) return call.Fail(rc);
    if (s.measControl == MEASCTRL_SINGLESHOT_CTC || s.measControl == MEASCTRL_SW_START_SW_STOP) {
        if (int rc = PollMeasActive(devidx, 1)) return call.Fail(rc);
    }
    const int streamMode = s.mode == MODE_HIST ? 3 : s.mode;
    if (int rc = StartBulkReads(devidx, streamMode)) return call.Fail(rc);

    AtomicStoreWord(&s.warnings, 0);
    rec.threadFlags.store(0);
    rec.threadResult.store(0);  // a failure of the last run's thread is reported until now
    if (s.mode == MODE_HIST) {
        if (int rc = StartHistoThread(devidx)) return call.Fail(rc);
    }
    s.deviceState = STATE_STARTED;
    return TS770_ERROR_NONE;
}

namespace {

// The stop command and the wait until the instrument no longer measures, under the
// acquisition lock so that no round of a running thread comes between.
int SendStopCommand(ApiCall& call) {
    const int devidx = call.DeviceIndex();
    DeviceRecord& rec = call.Record();
    StateBlock& s = rec.state;
    if (int rc = call.TakeAcqLock()) return rc;
    const bool wasStarted = s.deviceState == STATE_STARTED;
    s.deviceState = STATE_STOPPING;
    uint8_t* cmd = rec.regs.measCommand;
    PutLe32(cmd, 0);
    cmd[4] = static_cast<uint8_t>((cmd[4] & 0xF8) | 1);  // the edges of the last start stay
    cmd[5] = 0;
    if (int rc = MbClear(devidx)) return call.Fail(rc);
    if (int rc = RegWrite(devidx, reg::kMeasCommand, cmd, 8)) return call.Fail(rc);
    if (wasStarted) s.stopTimeMs = GetMonotonicMs() - s.startTimeMs;
    if (int rc = MbWaitAck(devidx, 0, 500)) return call.Fail(rc);
    if (PollMeasActive(devidx, 0) != 0) return call.Fail(TS770_ERROR_MACTIVE_TIMEOUT);
    call.ReleaseAcq();
    return 0;
}

}  // namespace

int TS770_StopMeas(int devidx) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_StopMeas");
    if (int rc = call.CheckGuards()) return rc;
    if (int rc = call.TakeApiLock()) return rc;
    int rc = call.CheckOpen();
    if (rc == 0) rc = call.CheckInitialised();
    if (rc == 0) rc = SendStopCommand(call);
    call.ReleaseAcq();
    // Also after a failed check or command: no thread outlives the stop.
    if (StopHistoThread(devidx) != 0) return call.Fail(TS770_ERROR_THREADSTATE_FAIL);
    if (rc != 0) return rc;
    call.Record().state.deviceState = STATE_STOPPED;
    return TS770_ERROR_NONE;
}

int TS770_CTCStatus(int devidx, int* ctcstatus) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_CTCStatus");
    if (int rc = call.CheckOutput(ctcstatus, sizeof(int), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    LibrarySleepMs(0);
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    if (int rc = RegRead(devidx, reg::kCtcStatus, &rec.regs.ctcStatus, 4)) return call.Fail(rc);
    int over = (rec.regs.ctcStatus & 1u) == 0 ? 1 : 0;
    if (rec.threadFlags.load() & FLAG_OVERFLOW) over = 1;
    *ctcstatus = over;
    return TS770_ERROR_NONE;
}

int TS770_GetElapsedMeasTime(int devidx, double* elapsed) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetElapsedMeasTime");
    if (int rc = call.CheckOutput(elapsed, sizeof(double), 2)) return rc;
    if (int rc = call.Enter()) return rc;
    if (int rc = call.TakeAcqLock()) return rc;
    DeviceRecord& rec = call.Record();
    StateBlock& s = rec.state;
    if (int rc = RegRead(devidx, reg::kElapsed, &rec.regs.elapsed, 4)) return call.Fail(rc);
    // Signed 64-bit: a register value above the acquisition time gives a negative
    // remainder, never a wrapped one.
    const int64_t value = rec.regs.elapsed;
    double ms = 0;
    switch (s.measControl) {
        case MEASCTRL_SINGLESHOT_CTC:
        case MEASCTRL_C1_START_CTC_STOP:
            ms = static_cast<double>(static_cast<int64_t>(s.acqTime) - value) / 10.0;
            break;
        case MEASCTRL_C1_GATED:
        case MEASCTRL_C1_START_C2_STOP:
            ms = static_cast<double>(value) / 10.0;
            break;
        case MEASCTRL_SW_START_SW_STOP:
            if (s.deviceState == STATE_STARTED) {
                s.stopTimeMs = GetMonotonicMs() - s.startTimeMs;
                ms = s.stopTimeMs;
            } else if (s.deviceState == STATE_STOPPED) {
                ms = s.stopTimeMs;
            }
            break;
        default:
            break;
    }
    *elapsed = ms;
    return TS770_ERROR_NONE;
}
