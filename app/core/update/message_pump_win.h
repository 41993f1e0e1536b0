#pragma once
// Lets pending window messages through while the update dialog downloads, so that
// its Cancel button and progress bar stay alive: up to ten rounds of PeekMessage and
// dispatch, ending early when the queue is empty (dialog messages go through the
// dialog's own handling). Under load the
// rounds run at most every 10 ms rather than after every block: each round is a round
// trip to the window system, and per block they would cost the download most of its
// speed while adding nothing a person could notice.
//
// A WM_QUIT taken from the queue is posted again for the thread's own loop and asks the
// download to abort, so that a program told to end during a download does end; no
// further rounds run after it.

#include <atomic>
#include <cstdint>

struct HWND__;

namespace update {

class DownloadMessagePump {
  public:
    explicit DownloadMessagePump(HWND__* dialog = nullptr, std::atomic<bool>* abort = nullptr,
                                 uint32_t intervalMs = 10)
        : m_dialog(dialog), m_abort(abort), m_intervalMs(intervalMs) {}
    // Pumps when the interval has passed since the last pump (or on the first call).
    void operator()();
    // Pumps now, whatever the interval.
    void PumpNow();

  private:
    HWND__* m_dialog;
    std::atomic<bool>* m_abort;
    uint32_t m_intervalMs;
    bool m_quitSeen = false;
    uint64_t m_lastPump = 0;
    bool m_pumped = false;
};

}  // namespace update
