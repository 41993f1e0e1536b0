/*
 * Builds one device's debug report by appending lines to a ReportWriter in a fixed order: the last
 * error and where it happened, then the device state and settings, then any captured system error,
 * then the library version and path, then the device identity, and last the platform lines. Each
 * section reads only the record passed in. Each decides from the device state which of its lines
 * apply, so a record at an early state yields a shorter report. Text fields are cut at their field
 * size before printing, so an unterminated field cannot run into the next one.
 */
#include "debug_report.h"

#include <cstring>

#include "library_path.h"
#include "ts770lib.h"

namespace {

// Returns the text printed right after the mode number on the same line; any value other than the
// three modes gets the unknown text.
const char* ModeName(int32_t mode) {
    switch (mode) {
        case MODE_HIST:
            return "= MODE_HIST";
        case MODE_T2:
            return "= MODE_T2";
        case MODE_T3:
            return "= MODE_T3";
        default:
            return "= MODE_UNKNOWN";
    }
}

// Field texts are printed up to their terminator but never past the field.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// The error name is printed every time, the function only when the stored name is not NONE, the
// line only for states from STATE_INITIALIZING through STATE_HLINIT_DONE, and the mode for states
// from STATE_INITIALIZING through STATE_STOPPED; these ranges depend on the numeric order of the
// STATE_ constants.
void WriteErrorLines(const DeviceRecord& rec, ReportWriter& out) {
    const StateBlock& s = rec.state;
    const int32_t state = s.deviceState;
    std::string name = FieldText(s.lastErrorName, sizeof s.lastErrorName);
    out.Add("last error: %s \n", name.c_str());
    // Five bytes: the terminating zero is compared too.
    if (std::memcmp(s.lastErrorName, "NONE", 5) != 0) {
        out.Add("occurred in: %s \n",
                FieldText(s.lastFunctionName, sizeof s.lastFunctionName).c_str());
    }
    if (state >= STATE_INITIALIZING && state <= STATE_HLINIT_DONE) {
        out.Add("at line: %d \n", s.lastErrorLine);
    }
    if (state >= STATE_INITIALIZING && state <= STATE_STOPPED) {
        out.Add("in mode: %d ", s.modeArgument);
        out.Add("%s", ModeName(s.modeArgument));
        out.Add("\n");
    }
    // A mailbox acknowledge failure also prints the raw status word from the register copy as
    // eight hex digits.
    if (name == "TS770_ERROR_MB_ACK_FAIL") {
        out.Add("\n");
        out.Add("last MB_Ack return code: %08x\n", rec.regs.mbStatus);
    }
}

void WriteStateLines(const DeviceRecord& rec, ReportWriter& out) {
    const StateBlock& s = rec.state;
    out.Add("\n");
    out.Add("Device state: %d ", s.deviceState);
    out.Add("= %s", DeviceStateName(s.deviceState));
    out.Add("\n");
    // Settings are printed only for states from STATE_INITDONE through STATE_STOPPED.
    if (s.deviceState >= STATE_INITDONE && s.deviceState <= STATE_STOPPED) {
        out.Add("FPGA mode: %d \n", s.mode);
        out.Add("Ext clock: %d \n", s.refSource);
        out.Add("Superspeed: %d \n", s.usb3);
        out.Add("Meascontrol: %d \n", s.measControl);
        out.Add("SyncDivider: %d \n", s.syncDivider);
        out.Add("Binning: %d \n", s.binning);
        out.Add("MarkerEnable: 0x%0X \n", static_cast<unsigned>(s.markerEnables));
        out.Add("MarkerEdges: 0x%0X \n", static_cast<unsigned>(s.markerEdges));
        // The stored holdoff is printed times 100, so a stored 3 prints as 300.
        out.Add("MarkerHoldoff: %d \n", static_cast<int>(s.markerHoldoff) * 100);
        out.Add("Warnings: 0x%0X \n", s.warnings);
    }
    // The flag is read from the live state, but the function name and the two registers come from
    // the snapshot copy of the block.
    if (s.sysErrorCaptured) {
        const StateBlock& snap = rec.snapshot;
        out.Add("\n");
        out.Add("SYS-ERROR captured in %s\n",
                FieldText(snap.sysErrorFunction, sizeof snap.sysErrorFunction).c_str());
        out.Add("StatusReg was 0x%08x\n", snap.sysErrorStatus);
        out.Add("ErrorReg was 0x%08x\n", snap.sysErrorError);
        out.Add("\n");
    }
}

void WriteLibraryLines(ReportWriter& out) {
    out.Add("\nLib version: %s  %s\n", LIB_VERSION, LibraryBuildDate());
    char path[4096];
    // When the path cannot be found, the line is left out and the report goes on.
    if (GetLibraryPath(path, sizeof path)) out.Add("Lib path: %s\n", path);
}

void WriteDeviceLines(const DeviceRecord& rec, ReportWriter& out) {
    const StateBlock& s = rec.state;
    // Nothing about the device itself is printed while the state is STATE_INITIALIZING or below.
    if (s.deviceState <= STATE_INITIALIZING) return;
    // The serial text is 8 bytes of the hardware-info record copy.
    const char* serial = reinterpret_cast<const char*>(rec.hwInfo + kHwInfoSerial);
    out.Add("\nDevice serial number: %s", FieldText(serial, 8).c_str());
    out.Add("\nUSB firmware version: %1u.%1u", static_cast<unsigned>(s.usbFwMajor),
            static_cast<unsigned>(s.usbFwMinor));
    out.Add("\nGateware version: %1u.%1u", static_cast<unsigned>(s.gwMajor),
            static_cast<unsigned>(s.gwMinor));
    out.Add("\n");
}

}  // namespace

// Each section appends to the same writer, so the order of these calls is the order of the report;
// the last newline ends it.
void WriteDebugReport(const DeviceRecord& rec, ReportWriter& out) {
    WriteErrorLines(rec, out);
    WriteStateLines(rec, out);
    WriteLibraryLines(out);
    WriteDeviceLines(rec, out);
    AppendPlatformReportLines(out);
    out.Add("\n");
}

void WriteWindowsReportLines(const WindowsReportInfo& info, ReportWriter& out) {
    // %1u only sets a minimum width of one, so each number prints in full: 10, 0, 19045 and 2 give
    // "10.0.19045.2".
    out.Add("\nWindows version: %1u.%1u.%1u.%1u", info.major, info.minor, info.build,
            info.platformId);
    if (info.haveProductName) out.Add("\nWindows name: %s", info.productName.c_str());
    out.Add("\nPlatform: 64 bit");
    if (info.hostFlag) out.Add("\nRunning in Wine");
}

const char* LibraryBuildDate() {
    // __DATE__ is fixed when this file is compiled, so the date is the build date of this
    // translation unit.
    return __DATE__;
}
