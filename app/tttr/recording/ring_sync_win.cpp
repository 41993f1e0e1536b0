// The recording ring's lock and signal on Windows (ring_sync.h): the slim
// reader/writer lock and the condition variable, in the pointer each class holds.
#include <windows.h>

#include "ring_sync.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "a condition variable is one pointer");

namespace {

PSRWLOCK Slim(void* p) {
    return static_cast<PSRWLOCK>(p);
}

}  // namespace

void RingLock::lock() {
    AcquireSRWLockExclusive(Slim(&m_lock));
}

void RingLock::unlock() {
    ReleaseSRWLockExclusive(Slim(&m_lock));
}

bool RingLock::try_lock() {
    return TryAcquireSRWLockExclusive(Slim(&m_lock)) != 0;
}

void RingSignal::notify_one() {
    WakeConditionVariable(static_cast<PCONDITION_VARIABLE>(static_cast<void*>(&m_condition)));
}

void RingSignal::notify_all() {
    WakeAllConditionVariable(static_cast<PCONDITION_VARIABLE>(static_cast<void*>(&m_condition)));
}

void RingSignal::Block(std::unique_lock<RingLock>& lock, unsigned long ms) {
    SleepConditionVariableSRW(static_cast<PCONDITION_VARIABLE>(static_cast<void*>(&m_condition)),
                              Slim(lock.mutex()->Native()), ms, 0);
}
