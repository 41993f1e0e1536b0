/*
 * All state is static and guarded by one mutex. Wait counts a pass held while the gate is closed
 * and blocks until Set opens it, and every change wakes WaitHeld and the waiting passes alike.
 */
#include "pass_gate.h"

std::mutex PassGate::s_mutex;
std::condition_variable PassGate::s_changed;
bool PassGate::s_open = true;
int PassGate::s_held = 0;

void PassGate::Wait() {
    std::unique_lock<std::mutex> lock(s_mutex);
    if (!s_open) ++s_held;
    s_changed.notify_all();
    s_changed.wait(lock, [] { return s_open; });
}

void PassGate::Set(bool open) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_open = open;
    if (!open) s_held = 0;
    s_changed.notify_all();
}

void PassGate::WaitHeld() {
    std::unique_lock<std::mutex> lock(s_mutex);
    s_changed.wait(lock, [] { return s_held > 0; });
}
