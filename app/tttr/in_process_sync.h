#pragma once
// A lock and a signal for the threads that the recording's measuring thread meets: the
// record ring's hand-off to the writing thread and the correlator's feed.
//
// Elsewhere they are std::mutex and std::condition_variable. On Windows they are the
// system's slim reader/writer lock and condition variable: the threads library's own
// (semaphores and events) are kernel objects, and under Wine every wake-up through
// them is a request to the Wine server, one process that all Wine programs of the
// prefix share. Another program that keeps the server busy (it truncated or deleted a
// file of some gigabytes there, for a second and more while the disk wrote) then held
// the measuring thread at its next hand-off or feed until the instrument's FIFO
// overflowed.
// Wine keeps the slim lock and its condition variable inside the process.

#include <chrono>
#include <mutex>

#ifndef _WIN32
#include <condition_variable>

using InProcessLock = std::mutex;
using InProcessSignal = std::condition_variable;

#else

class InProcessLock {
  public:
    InProcessLock() = default;
    InProcessLock(const InProcessLock&) = delete;
    InProcessLock& operator=(const InProcessLock&) = delete;
    void lock();
    void unlock();
    bool try_lock();
    void* Native() { return &m_lock; }

  private:
    void* m_lock = nullptr;  // an SRWLOCK (SRWLOCK_INIT)
};

class InProcessSignal {
  public:
    InProcessSignal() = default;
    InProcessSignal(const InProcessSignal&) = delete;
    InProcessSignal& operator=(const InProcessSignal&) = delete;
    void notify_one();
    void notify_all();

    template <class Ready>
    void wait(std::unique_lock<InProcessLock>& lock, Ready ready) {
        while (!ready()) Block(lock, kForever);
    }
    // As std::condition_variable's: whether `ready` holds at the end.
    template <class Ready>
    bool wait_for(std::unique_lock<InProcessLock>& lock, std::chrono::milliseconds time, Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (!ready()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ready();
            Block(lock, static_cast<unsigned long>(left.count()));
        }
        return true;
    }

  private:
    static constexpr unsigned long kForever = 0xFFFFFFFFul;  // INFINITE
    void Block(std::unique_lock<InProcessLock>& lock, unsigned long ms);

    void* m_condition = nullptr;  // a CONDITION_VARIABLE (CONDITION_VARIABLE_INIT)
};

#endif
