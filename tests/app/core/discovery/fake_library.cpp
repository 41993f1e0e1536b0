/*
 * Implements the library's C entry points used by discovery on top of one global FakeLibrary,
 * g_fake, which a test scripts beforehand and inspects afterwards. Each entry point except
 * TS770_GetErrorString first appends a short text such as "open 3" to g_fake.calls and then
 * answers from the scripted fields. Open results and serials are kept per index, Initialize
 * results are consumed front first, and hardware and debug info have single results. Reset
 * restores every field to its constructed defaults, and Count tallies recorded calls by prefix.
 */
#include "fake_library.h"

#include <cstdio>
#include <cstring>

#include "ts770lib.h"

// The entry points take no context argument, so they all share this one object.
FakeLibrary g_fake;

FakeLibrary::FakeLibrary() {
    // Every index starts as failing to open, so a test opens only the indices it scripts to
    // succeed.
    for (int& r : openResult) r = TS770_ERROR_DEVICE_OPEN_FAIL;
}

// Assigning a freshly constructed object brings back the open failures and member defaults, and
// empties calls and initResults.
void FakeLibrary::Reset() {
    *this = FakeLibrary{};
}

int FakeLibrary::Count(const std::string& prefix) const {
    int n = 0;
    // compare returns 0 only when the first prefix.size() characters equal prefix. For example,
    // {"open 0", "init 0 0 0", "open 1"} with "open" gives 2.
    for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

extern "C" {

int TS770_OpenDevice(int devidx, char* serial) {
    // The call is recorded before the index check, so rejected indices still appear in calls.
    g_fake.calls.push_back("open " + std::to_string(devidx));
    // Only indices 0 to 7 match the eight-entry openResult and serial arrays.
    if (devidx < 0 || devidx > 7) return TS770_ERROR_INVALID_ARGUMENT_1;
    int rc = g_fake.openResult[devidx];
    // Like the library: exactly 8 bytes, not necessarily terminated.
    if (rc == TS770_ERROR_NONE) std::strncpy(serial, g_fake.serial[devidx].c_str(), 8);
    // On failure serial is left untouched.
    return rc;
}

int TS770_CloseDevice(int devidx) {
    g_fake.calls.push_back("close " + std::to_string(devidx));
    // Close succeeds for any index from 0 to 7, whether or not it was opened.
    return devidx < 0 || devidx > 7 ? TS770_ERROR_INVALID_ARGUMENT_1 : TS770_ERROR_NONE;
}

int TS770_Initialize(int devidx, int mode, int refsource) {
    g_fake.calls.push_back("init " + std::to_string(devidx) + " " + std::to_string(mode) + " " +
                           std::to_string(refsource));
    // Unscripted calls succeed. A script of {busy, 0} makes the first call fail, the second
    // succeed, and every later one succeed by default.
    if (g_fake.initResults.empty()) return TS770_ERROR_NONE;
    int rc = g_fake.initResults.front();
    g_fake.initResults.pop_front();
    return rc;
}

int TS770_GetHardwareInfo(int devidx, char* model, char* partno, char* version) {
    g_fake.calls.push_back("info " + std::to_string(devidx));
    // Each field is zeroed to its fixed width (24, 8, 8) before copying. A source that fills the
    // width leaves no terminator.
    std::memset(model, 0, 24);
    std::strncpy(model, g_fake.model.c_str(), 24);
    std::memset(partno, 0, 8);
    std::strncpy(partno, "930017", 8);
    std::memset(version, 0, 8);
    std::strncpy(version, g_fake.version.c_str(), 8);
    // The buffers are filled whatever result is scripted and whichever index is given.
    return g_fake.hardwareInfoResult;
}

int TS770_GetErrorString(char* errstring, int errcode) {
    static const struct {
        int code;
        const char* name;
    } names[] = {
        {TS770_ERROR_NONE, "TS770_ERROR_NONE"},
        {TS770_ERROR_DEVICE_OPEN_FAIL, "TS770_ERROR_DEVICE_OPEN_FAIL"},
        {TS770_ERROR_DEVICE_BUSY, "TS770_ERROR_DEVICE_BUSY"},
        {TS770_ERROR_DEVICE_VERSION_MISMATCH, "TS770_ERROR_DEVICE_VERSION_MISMATCH"},
        {TS770_ERROR_DEVICE_LOCKED, "TS770_ERROR_DEVICE_LOCKED"},
        {TS770_ERROR_INSTANCE_RUNNING, "TS770_ERROR_INSTANCE_RUNNING"},
        {TS770_ERROR_USB_DRIVERVER_MISMATCH, "TS770_ERROR_USB_DRIVERVER_MISMATCH"},
        {TS770_ERROR_USB_HISPEED_FAIL, "TS770_ERROR_USB_HISPEED_FAIL"},
        {TS770_ERROR_MB_ACK_TIMEOUT, "TS770_ERROR_MB_ACK_TIMEOUT"},
        {TS770_ERROR_REFSEL_FAIL, "TS770_ERROR_REFSEL_FAIL"},
        {TS770_ERROR_MODFWVER_MISMATCH, "TS770_ERROR_MODFWVER_MISMATCH"},
        {TS770_ERROR_MODFWVER_TOO_LOW, "TS770_ERROR_MODFWVER_TOO_LOW"},
        {TS770_ERROR_MODFWVER_TOO_HIGH, "TS770_ERROR_MODFWVER_TOO_HIGH"},
        {TS770_ERROR_INVALID_RDATA, "TS770_ERROR_INVALID_RDATA"},
    };
    // A null buffer is rejected before any lookup.
    if (!errstring) return TS770_ERROR_INVALID_ARGUMENT_1;
    const char* name = "TS770_ERROR_UNKNOWN";
    for (const auto& n : names) {
        // Without a break the last matching entry wins. Codes not in the table keep
        // "TS770_ERROR_UNKNOWN".
        if (n.code == errcode) name = n.name;
    }
    // snprintf writes at most 40 bytes including the terminator, so the caller's buffer must hold
    // 40.
    std::snprintf(errstring, 40, "%s", name);
    return TS770_ERROR_NONE;
}

int TS770_GetDebugInfo(int devidx, char* debuginfo) {
    g_fake.calls.push_back("debug " + std::to_string(devidx));
    if (devidx < 0 || devidx > 7) return TS770_ERROR_INVALID_ARGUMENT_1;
    // A scripted failure returns before debuginfo is written.
    if (g_fake.debugInfoResult != TS770_ERROR_NONE) return g_fake.debugInfoResult;
    // At most 16383 characters plus the terminator are written.
    std::snprintf(debuginfo, 16384, "%s", g_fake.debugInfo.c_str());
    return TS770_ERROR_NONE;
}

}  // extern "C"
