// The library functions that need no device: version text, error names, debug report.
#include <cstring>

#include "debug_report.h"
#include "device_record.h"
#include "error_table.h"
#include "frame.h"
#include "os.h"
#include "ts770lib.h"

int TS770_GetLibraryVersion(char* vers) {
    if (!IsOutputWritable(vers, sizeof LIB_VERSION)) return TS770_ERROR_INVALID_ARGUMENT_1;
    std::memcpy(vers, LIB_VERSION, sizeof LIB_VERSION);
    return TS770_ERROR_NONE;
}

int TS770_GetErrorString(char* errstring, int errcode) {
    if (!IsOutputWritable(errstring, sizeof(ErrorTableEntry::name))) {
        return TS770_ERROR_INVALID_ARGUMENT_1;
    }
    LookupErrorName(errstring, errcode);
    return TS770_ERROR_NONE;
}

int TS770_GetDebugInfo(int devidx, char* debuginfo) {
    if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;
    ApiCall call(devidx, "TS770_GetDebugInfo");
    if (int rc = call.CheckOutput(debuginfo, kDebugInfoBytes, 2)) return rc;
    if (int rc = call.CheckGuards()) return rc;
    // No lock: the report may be asked for while another call works on the device.
    // The work buffer is this call's own (on its stack), so concurrent reports of
    // several threads cannot mix.
    char work[kDebugWorkBufferBytes] = {};
    ReportWriter out(work, sizeof work);
    WriteDebugReport(g_devices[devidx], out);
    size_t n = out.Length() < kDebugInfoBytes - 1 ? out.Length() : kDebugInfoBytes - 1;
    std::memcpy(debuginfo, work, n);
    debuginfo[n] = '\0';
    return TS770_ERROR_NONE;
}
