#include "device_record.h"

#include <cstring>
#include <mutex>

DeviceRecord g_devices[kTransportDeviceCount];

namespace {

std::once_flag g_recordsValidOnce;

void MakeValid(DeviceRecord& rec) {
    rec.headGuard = kGuardWord;
    rec.tailGuard = kGuardWord;
    rec.apiLock.store(0);
}

}  // namespace

void EnsureRecordsValid() {
    // std::call_once: two threads opening their first devices at the same moment must
    // not both run this, nor may one of them go on before the records are valid.
    std::call_once(g_recordsValidOnce, [] {
        for (DeviceRecord& rec : g_devices) MakeValid(rec);
    });
}

void InitialiseRecordsOnLoad() {
    EnsureRecordsValid();
    for (DeviceRecord& rec : g_devices) rec.state.deviceState = STATE_BLANK;
}

const char* DeviceStateName(int32_t state) {
    static const char* const kNames[] = {
        "STATE_BLANK",       "STATE_OPENED",   "STATE_INITIALIZING", "STATE_HLINIT_START",
        "STATE_HLINIT_DONE", "STATE_INITDONE", "STATE_STARTING",     "STATE_STARTED",
        "STATE_STOPPING",    "STATE_STOPPED",  "STATE_CLOSED"};
    if (state < STATE_BLANK || state > STATE_CLOSED) return "STATE_UNKNOWN";
    return kNames[state];
}

void ResetRecordForTests(int devidx) {
    if (!ValidDeviceIndex(devidx)) return;
    // The atomics are plain lock-free words; zero bytes are their zero value.
    std::memset(static_cast<void*>(&g_devices[devidx]), 0, sizeof(DeviceRecord));
}

void MakeRecordValidForTests(int devidx) {
    if (!ValidDeviceIndex(devidx)) return;
    MakeValid(g_devices[devidx]);
}
