#pragma once
// A gate for the correlator's compute passes: given as the pass-start hook
// (CorrSetPassStartHook(PassGate::Wait)), it holds every pass at its start while closed,
// so that a test can feed while a pass is known to be running.

#include <condition_variable>
#include <mutex>

class PassGate {
  public:
    // The hook: returns at once while open; while closed, counts the pass as held and
    // waits for the gate to open.
    static void Wait();
    // Opens or closes the gate; closing starts a new count of held passes.
    static void Set(bool open);
    // Waits until a pass has found the gate closed since it was last closed.
    static void WaitHeld();

  private:
    static std::mutex s_mutex;
    static std::condition_variable s_changed;
    static bool s_open;
    static int s_held;  // passes that found the gate closed
};
