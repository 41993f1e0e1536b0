/*
 * Keeps the acquisition lock's try limit and an optional replacement sleep in atomics that tests
 * may change at any time.
 */
#include "library_hooks.h"

#include <atomic>

#include "os.h"

namespace {
std::atomic<int64_t> g_acqLockTryLimit{kDefaultAcqLockTryLimit};
std::atomic<SleepFunction> g_sleep{nullptr};
}  // namespace

void SetAcqLockTryLimitForTests(int64_t tries) {
    // A limit of 0 or below would end AcquireAcqLock's loop before its first try, so such a value
    // restores the default.
    g_acqLockTryLimit.store(tries > 0 ? tries : kDefaultAcqLockTryLimit);
}

int64_t AcqLockTryLimit() {
    return g_acqLockTryLimit.load(std::memory_order_relaxed);
}

void SetSleepFunctionForTests(SleepFunction fn) {
    g_sleep.store(fn);
}

void LibrarySleepMs(int milliseconds) {
    SleepFunction fn = g_sleep.load(std::memory_order_acquire);
    if (fn != nullptr) {
        fn(milliseconds);
    } else {
        OsSleepMs(milliseconds);
    }
}
