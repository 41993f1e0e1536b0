// TS770_Initialize: the start-up sequence of a device. Checks the USB link, the USB
// firmware and gateware versions, the flash records and the part number, sends the
// initialisation command with the host time, checks the module's answer, resets the
// per-device state and writes the initial marker and channel-enable settings.
//
// Every failure of the sequence records the error's name, the function's name, the code
// and the line of the failing check; the device state stays at the step reached.

#include <cstring>
#include <ctime>

#include "atomic_word.h"
#include "device_record.h"
#include "flash_records.h"
#include "frame.h"
#include "library_hooks.h"
#include "measurement/histo_thread_stop.h"
#include "product_ids.h"
#include "registers.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

// The bulk-in endpoint whose packet size tells the link speed, and the string-descriptor index
// that is read as the serial.
constexpr int kBulkInEndpoint = 1;
constexpr int kSerialSelector = 2;
// At most 100 status polls 30 ms apart, so about 3 s pass before the sequence goes on regardless.
constexpr int kReadyPolls = 100;
constexpr int kReadyPauseMs = 30;
// Pause and try counts for the mailbox waits: 1200 × 15 ms gives 18 s for the init command, and 50
// × 15 ms gives 0.75 s for each setting.
constexpr int kInitPauseMs = 15;
constexpr int kInitTries = 1200;
constexpr int kSettingPauseMs = 15;
constexpr int kSettingTries = 50;
constexpr uint32_t kRefClockMissing = 0x53;
constexpr uint32_t kReg04Value = 256;

// One run of the sequence: the frame plus the code-and-line recording.
class InitRun {
  public:
    InitRun(int devidx, int mode, int refsource)
        : call_(devidx, "TS770_Initialize"), mode_(mode), refsource_(refsource) {}

    ApiCall& Call() { return call_; }
    DeviceRecord& Rec() { return call_.Record(); }
    int Dev() const { return call_.DeviceIndex(); }
    int Mode() const { return mode_; }
    int RefSource() const { return refsource_; }

    // Marks the frame failed, then records the code with the line passed in; the value returned is
    // whatever RecordErrorCodeLine gives, and each step returns it unchanged.
    int Fail(int code, int line) {
        call_.Fail(code);
        return RecordErrorCodeLine(Dev(), code, line);
    }

  private:
    ApiCall call_;
    int mode_;
    int refsource_;
};

// Runs before any USB traffic, so a later failure leaves these defaults plus whatever the earlier
// steps have stored. The warnings word is cleared through the atomic store rather than a plain
// write. binSteps is set again by SetFeatures once the identity records pass.
void ResetDeviceState(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    StateBlock& s = rec.state;
    s.modeArgument = run.Mode();
    s.deviceState = STATE_INITIALIZING;
    s.sysErrorCaptured = 0;
    s.hwInfoWord = 0;
    AtomicStoreWord(&s.warnings, 0);
    s.measControl = 0;
    s.stopOnOverflow = 0;
    s.refSource = 0;
    s.binSteps = 23;
    s.startEdge = 1;
    s.stopEdge = 1;
    s.stopCount = 0xFFFFFFFFu;
    s.syncDivider = 1;
    std::memset(s.sysErrorFunction, 0, sizeof s.sysErrorFunction);
    s.sysErrorStatus = 0;
    s.sysErrorError = 0;
    std::memset(&rec.snapshot, 0, sizeof rec.snapshot);
    s.startTimeMs = 0;
    s.stopTimeMs = 0;
    rec.threadStopReason = 0;
    s.syncTrgMode = 0;
    for (int32_t& m : s.inputTrgMode) m = 0;
}

// Bulk-in packet size: 512 is USB 2 High Speed, above is SuperSpeed, below is refused.
int CheckLinkSpeed(InitRun& run) {
    uint16_t size = 0;
    if (g_transport.UsbGetMaxPacketSize(run.Dev(), kBulkInEndpoint, &size) < 0) {
        return run.Fail(TS770_ERROR_USB_GETIFINFO_FAIL, __LINE__);
    }
    // 1024 bytes sets usb3 to 1, 512 sets it to 0, and 64 fails with the high-speed error.
    if (size < 512) return run.Fail(TS770_ERROR_USB_HISPEED_FAIL, __LINE__);
    run.Rec().state.usb3 = size > 512 ? 1 : 0;
    return 0;
}

int CheckFirmwareVersion(InitRun& run) {
    StateBlock& s = run.Rec().state;
    // Zeroed first, so a failed read leaves zeros rather than an earlier device's versions.
    s.usbFwMajor = 0;
    s.usbFwMinor = 0;
    int16_t major = 0;
    int16_t minor = 0;
    if (g_transport.UsbGetFwVersion(run.Dev(), &major, &minor) < 0) {
        return run.Fail(TS770_ERROR_DEVICE_GETVERSION_FAIL, __LINE__);
    }
    // Stored before the comparison, so a mismatching version still shows in the report.
    s.usbFwMajor = major;
    s.usbFwMinor = minor;
    // The major version must match exactly; the minor may be any value from the minimum upward.
    if (major != product::kFirmwareMajor || minor < product::kFirmwareMinMinor) {
        return run.Fail(TS770_ERROR_DEVICE_VERSION_MISMATCH, __LINE__);
    }
    return 0;
}

int CheckGatewareVersion(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    rec.state.gwMajor = 0;
    rec.state.gwMinor = 0;
    if (RegRead(run.Dev(), reg::kGatewareVersion, &rec.regs.gatewareVersion, 4) != 0) {
        return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
    }
    // The minor is bits 4–11 and the major bits 12–19: 0x2150 gives minor 0x15 and major 2.
    rec.state.gwMinor = static_cast<int32_t>((rec.regs.gatewareVersion >> 4) & 0xFF);
    rec.state.gwMajor = static_cast<int32_t>((rec.regs.gatewareVersion >> 12) & 0xFF);
    if (rec.state.gwMajor != product::kGatewareMajor) {
        return run.Fail(TS770_ERROR_DEVICE_VERSION_MISMATCH, __LINE__);
    }
    return 0;
}

// The USB serial string; the hardware-info record overwrites it later. Read into a
// buffer of our own: back-ends copy up to 40 bytes, the serial text holds 8.
int ReadUsbSerial(InitRun& run) {
    char* serial = SerialText(run.Rec());
    serial[0] = '\0';
    char text[256] = {};
    if (g_transport.UsbGetStringDescriptor(run.Dev(), kSerialSelector, text) < 0) {
        return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
    }
    size_t n = 0;
    while (n < kHwInfoSerialBytes - 1 && text[n] != '\0') ++n;
    std::memcpy(serial, text, n);
    serial[n] = '\0';
    return 0;
}

// Register 0x78 is kept, then the instrument gets up to 100 status reads to be ready;
// the sequence goes on when it never says so.
int ReadReg78AndWaitReady(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    if (RegRead(run.Dev(), reg::kReg78, rec.regs.reg78, 8) != 0) {
        return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
    }
    for (int i = 0; i < kReadyPolls; ++i) {
        if (RegRead(run.Dev(), reg::kStatus, &rec.regs.status, 4) != 0) {
            return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
        }
        // Bit 0 of the status word ends the wait, and no pause follows the last poll.
        if (rec.regs.status & 0x1) break;
        if (i + 1 < kReadyPolls) LibrarySleepMs(kReadyPauseMs);
    }
    return 0;
}

int CheckIdentityRecords(InitRun& run) {
    const int d = run.Dev();
    DeviceRecord& rec = run.Rec();
    if (int rc = CheckHwInfoRecord(d)) return run.Fail(rc, __LINE__);
    // Cleared while the part number is compared, so a mismatch leaves the record marked invalid.
    rec.state.hwInfoValid = 0;
    char partNumber[product::kPartNumberLength + 1] = {};
    std::memcpy(partNumber, product::kPartNumber, product::kPartNumberLength);
    // The compare covers the text plus one zero byte, so the stored part number must end in a zero
    // right after the text.
    if (std::memcmp(rec.hwInfo + kHwInfoPartNumber, partNumber, sizeof partNumber) != 0) {
        return run.Fail(TS770_ERROR_DEVICE_VERSION_MISMATCH, __LINE__);
    }
    rec.state.hwInfoValid = 1;
    if (int rc = CheckFlashRecordKind3(d, 0)) return run.Fail(rc, __LINE__);
    if (int rc = CheckFlashRecordKind0(d, 0)) return run.Fail(rc, __LINE__);
    // The first kind-0 record must name the gateware version read from the register in
    // CheckGatewareVersion, which is why that step runs earlier.
    if (rec.kind0[0][kKind0GwMajor] != rec.state.gwMajor ||
        rec.kind0[0][kKind0GwMinor] != rec.state.gwMinor) {
        return run.Fail(TS770_ERROR_INVALID_RDATA, __LINE__);
    }
    return 0;
}

void SetFeatures(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    // Bit 0 of the hardware-info byte at kHwInfoWord selects two input channels; with the bit
    // clear there is one.
    rec.state.inputChannels = (rec.hwInfo[kHwInfoWord] & 0x1) ? 2 : 1;
    rec.state.binSteps = MAXBINSTEPS;
    rec.state.progDeadTime = 1;
    rec.state.progHysteresis = 1;
    rec.state.eventFilterAvailable = 1;
}

int CheckModuleRecords(InitRun& run) {
    const StateBlock& s = run.Rec().state;
    // Every module firmware record is checked against the gateware version, and the first failure
    // ends the loop.
    for (int k = 0; k < kModuleFwCount; ++k) {
        if (int rc = CheckModuleFwRecord(run.Dev(), k, s.gwMajor, s.gwMinor)) {
            return run.Fail(rc, __LINE__);
        }
    }
    if (int rc = CheckCalibRecord(run.Dev())) return run.Fail(rc, __LINE__);
    return 0;
}

uint8_t ModeCode(int mode) {
    // MODE_HIST is sent as code 5; T2 and T3 are sent as their own values.
    return mode == MODE_HIST ? 5 : static_cast<uint8_t>(mode);
}

int SendInitCommand(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    rec.state.mode = run.Mode();
    // The state moves to STATE_HLINIT_START before the mailbox is cleared, so any failure from
    // here on shows that state.
    rec.state.deviceState = STATE_HLINIT_START;
    if (int rc = MbClear(run.Dev())) return run.Fail(rc, __LINE__);
    // The 12-byte command: byte 0 is the mode code, byte 1 the reference source, bytes 2–3 are
    // zero, and bytes 4–11 hold the std::time value, least significant byte first.
    uint8_t* cmd = rec.regs.initCommand;
    std::memset(cmd, 0, sizeof rec.regs.initCommand);
    cmd[0] = ModeCode(run.Mode());
    cmd[1] = static_cast<uint8_t>(run.RefSource());
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (int i = 0; i < 8; ++i)
        cmd[4 + i] = static_cast<uint8_t>(static_cast<uint64_t>(now) >> (8 * i));
    if (int rc = RegWrite(run.Dev(), reg::kInitCommand, cmd, 12)) return run.Fail(rc, __LINE__);
    if (int rc = MbWaitAck(run.Dev(), kInitPauseMs, kInitTries)) {
        // 0x53: the external reference clock asked for is missing or wrong.
        if (run.RefSource() != REFSRC_INTERNAL &&
            (rec.regs.mbStatus & kMbResultMask) == kRefClockMissing) {
            return run.Fail(TS770_ERROR_REFSEL_FAIL, __LINE__);
        }
        return run.Fail(rc, __LINE__);
    }
    return 0;
}

int CheckModuleInfo(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    // Recorded as soon as the command is acknowledged and before the answer is checked, so a bad
    // answer leaves the device at STATE_HLINIT_DONE.
    rec.state.refSource = run.RefSource();
    rec.state.deviceState = STATE_HLINIT_DONE;
    uint32_t* info = rec.regs.moduleInfo;
    if (RegRead(run.Dev(), reg::kMbData, info, 16) != 0) {
        return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
    }
    // The top 16 bits must match the expected version and any lower value is too low. With an
    // expected 0x00020003, 0x00020001 and 0x00030003 are both too low, while 0x00020005 is too
    // high.
    const uint32_t version = info[3];
    if ((version >> 16) != (product::kModuleInterfaceVersion >> 16) ||
        version < product::kModuleInterfaceVersion) {
        return run.Fail(TS770_ERROR_MODFWVER_TOO_LOW, __LINE__);
    }
    if (version > product::kModuleInterfaceVersion) {
        return run.Fail(TS770_ERROR_MODFWVER_TOO_HIGH, __LINE__);
    }
    // Word 0 is the resolution value and word 1 the channel count, which must be from 1 to
    // MAXINPCHAN; word 2 is kept as it comes.
    if (info[0] == 0 || info[1] == 0 || info[1] > MAXINPCHAN) {
        return run.Fail(TS770_ERROR_INVALID_RDATA, __LINE__);
    }
    rec.state.moduleChannels = static_cast<int32_t>(info[1]);
    rec.state.moduleWord2 = static_cast<int32_t>(info[2]);
    rec.state.baseResolutionFs = static_cast<double>(info[0]) * 1000.0;
    return 0;
}

int WriteStartRegisters(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    rec.regs.reg04 = kReg04Value;
    if (RegWrite(run.Dev(), reg::kReg04, &rec.regs.reg04, 4) != 0) {
        return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
    }
    rec.state.histLen = DFLTHISTLEN;
    std::memset(rec.histogram, 0, sizeof rec.histogram);
    // Only the low byte is replaced, with 2; the upper bytes of the register copy are written back
    // unchanged.
    rec.regs.oflCompression = (rec.regs.oflCompression & ~0xFFu) | 2u;
    if (RegWrite(run.Dev(), reg::kOflCompression, &rec.regs.oflCompression, 4) != 0) {
        return run.Fail(TS770_ERROR_USB_VCMD_FAIL, __LINE__);
    }
    return 0;
}

int WriteMarkerAndChannels(InitRun& run) {
    DeviceRecord& rec = run.Rec();
    StateBlock& s = rec.state;
    // Markers are all off in histogram mode and all four are on otherwise, with all edges set and
    // no holdoff.
    s.markerEnables = run.Mode() == MODE_HIST ? 0x0 : 0xF;
    s.markerEdges = 0xF;
    s.markerHoldoff = 0;
    // Word layout: the upper 16 bits come from the copy, bits 0–7 hold the holdoff, bits 8–11 the
    // enables and bits 12–15 the edges. T2 over a zero copy gives 0x0000FF00.
    uint32_t word = rec.regs.marker & 0xFFFF0000u;
    word |= static_cast<uint32_t>(s.markerHoldoff & 0xFF);
    word |= static_cast<uint32_t>((s.markerEdges << 4) | s.markerEnables) << 8;
    rec.regs.marker = word;
    if (int rc = MbCommand(run.Dev(), reg::kMarker, &rec.regs.marker, 4, kSettingPauseMs,
                           kSettingTries)) {
        return run.Fail(rc, __LINE__);
    }
    // One command per module channel, numbered from 1, with bit 8 set only below inputChannels: 4
    // module channels and 2 inputs send 0x101, 0x102, 0x3 and 0x4.
    for (int i = 0; i < s.moduleChannels; ++i) {
        rec.regs.channelEnable = static_cast<uint32_t>(i + 1) | (i < s.inputChannels ? 0x100u : 0u);
        if (int rc = MbCommand(run.Dev(), reg::kChannelEnable, &rec.regs.channelEnable, 4,
                               kSettingPauseMs, kSettingTries)) {
            return run.Fail(rc, __LINE__);
        }
    }
    return 0;
}

// The order matters: the gateware register is read before the records are compared, SetFeatures
// fixes inputChannels before the channel loop, and CheckModuleInfo supplies moduleChannels. The
// first nonzero result is returned as it is.
int RunSequence(InitRun& run) {
    ResetDeviceState(run);
    if (int rc = CheckLinkSpeed(run)) return rc;
    if (int rc = CheckFirmwareVersion(run)) return rc;
    if (int rc = CheckGatewareVersion(run)) return rc;
    if (int rc = ReadUsbSerial(run)) return rc;
    if (int rc = ReadReg78AndWaitReady(run)) return rc;
    if (int rc = CheckIdentityRecords(run)) return rc;
    SetFeatures(run);
    if (int rc = CheckModuleRecords(run)) return rc;
    if (int rc = SendInitCommand(run)) return rc;
    if (int rc = CheckModuleInfo(run)) return rc;
    if (int rc = WriteStartRegisters(run)) return rc;
    if (int rc = WriteMarkerAndChannels(run)) return rc;
    DeviceRecord& rec = run.Rec();
    // The hardware-info word, the initialised flag and STATE_INITDONE are set only after every
    // step has passed.
    rec.state.hwInfoWord = FlashLe32(rec.hwInfo + kHwInfoWord);
    rec.initialised = 1;
    rec.state.deviceState = STATE_INITDONE;
    return TS770_ERROR_NONE;
}

}  // namespace

int TS770_Initialize(int devidx, int mode, int refsource) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    InitRun run(devidx, mode, refsource);
    ApiCall& call = run.Call();
    // Mode and reference source are checked first, then the guards, then the lock; this differs
    // from TS770_GetFeatures, which takes the lock before its guards.
    if (mode != MODE_HIST && mode != MODE_T2 && mode != MODE_T3) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
    }
    if (refsource < REFSRC_INTERNAL || refsource > REFSRC_EXTERNAL_500MHZ) {
        return call.Fail(TS770_ERROR_INVALID_ARGUMENT_3);
    }
    if (int rc = call.CheckGuards()) return rc;
    if (int rc = call.TakeApiLock()) return rc;
    // A fresh report for this run, written only once the record is ours.
    RecordErrorText(devidx, "NONE", "");
    // The state reset below must not pull the ground from under a running thread. The
    // thread takes only the acquisition lock, so it can be stopped while we hold ours.
    if (StopHistoThread(devidx) != 0) return call.Fail(TS770_ERROR_THREADSTATE_FAIL);
    // The open check comes after the thread stop, so even a closed device has its thread stopped
    // before the call fails.
    if (int rc = call.CheckOpen()) return rc;
    return RunSequence(run);
}
