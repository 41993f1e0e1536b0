/*
 * Runs each device function call in a fixed frame. ApiCall does the guard, API-lock, open and
 * initialised checks in that order, can take the acquisition lock, and records each failure's
 * error name and function name in the device's state block. Both locks are atomic words in the
 * shared device record: a call claims one by exchanging in 1 and frees it by exchanging in 0. The
 * destructor frees the acquisition lock before the API lock.
 */
#include "frame.h"

#include <cstdio>

#include "error_table.h"
#include "library_hooks.h"
#include "os.h"
#include "transport/transport_table.h"

void RecordErrorText(int devidx, const char* errorName, const char* functionName) {
    if (!ValidDeviceIndex(devidx)) return;
    StateBlock& s = g_devices[devidx].state;
    // snprintf with "%s" cuts an over-long name to the field size minus one and always terminates
    // it; a null name is stored as an empty text.
    std::snprintf(s.lastErrorName, sizeof s.lastErrorName, "%s", errorName ? errorName : "");
    std::snprintf(s.lastFunctionName, sizeof s.lastFunctionName, "%s",
                  functionName ? functionName : "");
}

int RecordError(int devidx, int code, const char* errorName, const char* functionName) {
    // Code 0 is success, so nothing is written and the record keeps the previous failure's texts.
    if (code == 0) return 0;
    RecordErrorText(devidx, errorName ? errorName : ErrorName(code), functionName);
    return code;
}

int RecordErrorCodeLine(int devidx, int code, int line) {
    if (ValidDeviceIndex(devidx)) {
        g_devices[devidx].state.lastErrorCode = code;
        g_devices[devidx].state.lastErrorLine = line;
    }
    return code;
}

int AcquireAcqLock(int devidx, int* held) {
    std::atomic<int32_t>& lock = g_devices[devidx].acqLock;
    const int64_t limit = AcqLockTryLimit();
    // Each failed exchange yields with a zero-length sleep. With the default limit of
    // 2,000,000,000 tries the wait is long but bounded.
    for (int64_t tries = 0; tries < limit; ++tries) {
        if (lock.exchange(1) == 0) {
            *held = 1;
            return 0;
        }
        LibrarySleepMs(0);
    }
    *held = 0;
    return -1;
}

void ReleaseAcqLock(int devidx, int* held) {
    // Only a lock this caller took is freed, so a second release or a release after a failed
    // acquire leaves another holder's lock alone.
    if (*held != 1) return;
    g_devices[devidx].acqLock.exchange(0);
    *held = 0;
}

int CheckOutputPointer(const void* ptr, size_t bytes, int argNo) {
    return IsOutputWritable(ptr, bytes) ? 0 : InvalidArgument(argNo);
}

ApiCall::ApiCall(int devidx, const char* functionName)
    : devidx_(devidx), functionName_(functionName) {}

ApiCall::~ApiCall() {
    ReleaseApi();
}

int ApiCall::Fail(int code) {
    return RecordError(devidx_, code, nullptr, functionName_);
}

int ApiCall::CheckOutput(const void* ptr, size_t bytes, int argNo) {
    return Fail(CheckOutputPointer(ptr, bytes, argNo));
}

int ApiCall::Enter(unsigned flags) {
    if (int rc = CheckGuards()) return rc;
    if (int rc = TakeApiLock()) return rc;
    if (int rc = CheckOpen()) return rc;
    if ((flags & kSkipInitCheck) == 0) {
        if (int rc = CheckInitialised()) return rc;
    }
    return 0;
}

int ApiCall::CheckGuards() {
    return GuardsIntact(Record()) ? 0 : Fail(TS770_ERROR_INVALID_MEMORY);
}

int ApiCall::TakeApiLock() {
    if (apiHeld_) return 0;
    if (Record().apiLock.exchange(1) != 0) {
        // Refused without waiting. The holder owns the record, its error texts
        // included, so this call leaves every field as it was.
        return TS770_ERROR_DEVICE_LOCKED;
    }
    apiHeld_ = true;
    return 0;
}

int ApiCall::CheckOpen() {
    // UsbIsOpen answers 0 for an open device; any other value fails the call.
    if (g_transport.UsbIsOpen(devidx_) == 0) return 0;
    return Fail(TS770_ERROR_DEVICE_NOT_OPEN);
}

int ApiCall::CheckInitialised() {
    return Record().initialised == 1 ? 0 : Fail(TS770_ERROR_NOT_INITIALIZED);
}

int ApiCall::TakeAcqLock() {
    // Already held by this call: trying again would spin against its own lock until the try limit
    // ran out.
    if (acqHeld_ != 0) return 0;
    if (AcquireAcqLock(devidx_, &acqHeld_) != 0) return Fail(TS770_ERROR_THREADLOCK_FAIL);
    return 0;
}

void ApiCall::ReleaseAcq() {
    ReleaseAcqLock(devidx_, &acqHeld_);
}

void ApiCall::ReleaseApi() {
    ReleaseAcq();
    if (apiHeld_) {
        Record().apiLock.exchange(0);
        apiHeld_ = false;
    }
}
