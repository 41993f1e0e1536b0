// The in-process lock and signal on Windows (in_process_sync.h): the slim
// reader/writer lock and the condition variable, in the pointer each class holds.
#include <windows.h>

#include "in_process_sync.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*), "a condition variable is one pointer");

namespace {

PSRWLOCK Slim(void* p) {
    return static_cast<PSRWLOCK>(p);
}

}  // namespace

void InProcessLock::lock() {
    AcquireSRWLockExclusive(Slim(&m_lock));
}

void InProcessLock::unlock() {
    ReleaseSRWLockExclusive(Slim(&m_lock));
}

bool InProcessLock::try_lock() {
    return TryAcquireSRWLockExclusive(Slim(&m_lock)) != 0;
}

void InProcessSignal::notify_one() {
    WakeConditionVariable(static_cast<PCONDITION_VARIABLE>(static_cast<void*>(&m_condition)));
}

void InProcessSignal::notify_all() {
    WakeAllConditionVariable(static_cast<PCONDITION_VARIABLE>(static_cast<void*>(&m_condition)));
}

void InProcessSignal::Block(std::unique_lock<InProcessLock>& lock, unsigned long ms) {
    SleepConditionVariableSRW(static_cast<PCONDITION_VARIABLE>(static_cast<void*>(&m_condition)),
                              Slim(lock.mutex()->Native()), ms, 0);
}
