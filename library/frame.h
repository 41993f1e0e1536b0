#pragma once
// The frame every device function runs in: the fixed check order, the two locks and
// the error recording.
//
// Check order (a function skips the steps that do not apply to it; the first failing
// step ends the call):
//   1. device index above 7 (unsigned)  -> TS770_ERROR_INVALID_ARGUMENT_1, nothing recorded
//   2. arguments in argument order      -> TS770_ERROR_INVALID_ARGUMENT_n
//   3. guard words                      -> TS770_ERROR_INVALID_MEMORY
//   4. API lock (no waiting)            -> TS770_ERROR_DEVICE_LOCKED
//   5. transport is-open test           -> TS770_ERROR_DEVICE_NOT_OPEN
//   6. initialised flag                 -> TS770_ERROR_NOT_INITIALIZED
//   7. mode checks of the function      -> TS770_ERROR_INVALID_MODE
//   8. acquisition lock                 -> TS770_ERROR_THREADLOCK_FAIL
// From step 2 on every failure records the error's name and the function's name in
// the record. A call refused at step 4 records nothing: the record belongs to the
// call that holds the lock.
//
// A device function with ApiCall:
//
//   int TS770_SetSomething(int devidx, int value, int* out) {
//       if (!ValidDeviceIndex(devidx)) return TS770_ERROR_INVALID_ARGUMENT_1;   // 1
//       ApiCall call(devidx, "TS770_SetSomething");
//       if (value < MIN || value > MAX) return call.Fail(TS770_ERROR_INVALID_ARGUMENT_2);
//       if (int rc = call.CheckOutput(out, sizeof(int), 3)) return rc;          // 2
//       if (int rc = call.Enter()) return rc;                                   // 3-6
//       DeviceRecord& rec = call.Record();
//       if (rec.state.mode != MODE_HIST) return call.Fail(TS770_ERROR_INVALID_MODE);  // 7
//       if (int rc = call.TakeAcqLock()) return rc;                             // 8
//       ... register work through registers.h; on failure: return call.Fail(code);
//       return TS770_ERROR_NONE;   // the destructor releases acquisition lock, then API lock
//   }
//
// Deviations use the single steps (CheckGuards, TakeApiLock, CheckOpen,
// CheckInitialised) in their own order; Enter(kSkipInitCheck) leaves out step 6.

#include <cstddef>
#include <cstdint>

#include "device_record.h"

// Records the error's name (looked up when `errorName` is null) and the function's
// name in the record of `devidx`, for a non-zero code; returns the code. Nothing is
// recorded for code 0 or a device index above 7.
int RecordError(int devidx, int code, const char* errorName, const char* functionName);
// The recording alone: both texts written with "%s" into their 64-byte fields.
void RecordErrorText(int devidx, const char* errorName, const char* functionName);
// Stores the last error code and the source line (TS770_Initialize); returns the code.
int RecordErrorCodeLine(int devidx, int code, int line);

// Spins for the device's acquisition lock with zero-length sleeps. Returns 0 with
// *held = 1, or -1 with *held = 0 after AcqLockTryLimit() failed tries.
int AcquireAcqLock(int devidx, int* held);
// Frees the lock when *held is 1 and clears *held; otherwise does nothing.
void ReleaseAcqLock(int devidx, int* held);

// Output pointer check of step 2: the code INVALID_ARGUMENT_<argNo> when the buffer is
// not writable for `bytes` (Linux: null), else 0. Records nothing.
int CheckOutputPointer(const void* ptr, size_t bytes, int argNo);

// TS770_ERROR_INVALID_ARGUMENT_1 .. _8 for argument 1 .. 8.
constexpr int InvalidArgument(int argNo) {
    return -200 - argNo;
}

// One call of a device function on a valid device index. Holds what the call took and
// gives it back in the right order when it goes out of scope.
class ApiCall {
  public:
    enum EnterFlags : unsigned { kFull = 0, kSkipInitCheck = 1 };

    // `devidx` must have passed step 1 (ValidDeviceIndex).
    ApiCall(int devidx, const char* functionName);
    ~ApiCall();
    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;

    // Records `code` (non-zero) with this call's function name; returns it.
    int Fail(int code);
    // Step 2 for an output pointer; records on failure.
    int CheckOutput(const void* ptr, size_t bytes, int argNo);

    // Steps 3 to 6 in order (step 6 unless kSkipInitCheck); 0 or the recorded code.
    int Enter(unsigned flags = kFull);
    int CheckGuards();       // step 3
    int TakeApiLock();       // step 4; a refusal records nothing
    int CheckOpen();         // step 5 (transport slot UsbIsOpen)
    int CheckInitialised();  // step 6
    int TakeAcqLock();       // step 8

    // Early releases, where a function must let go before it returns.
    void ReleaseAcq();
    void ReleaseApi();  // releases the acquisition lock first when held

    bool HoldsApiLock() const { return apiHeld_; }
    bool HoldsAcqLock() const { return acqHeld_ != 0; }
    int DeviceIndex() const { return devidx_; }
    const char* FunctionName() const { return functionName_; }
    DeviceRecord& Record() const { return g_devices[devidx_]; }

  private:
    int devidx_;
    const char* functionName_;
    bool apiHeld_ = false;
    int acqHeld_ = 0;
};
