#include "message_pump_win.h"

#include <windows.h>

namespace update {

void DownloadMessagePump::operator()() {
    const uint64_t now = GetTickCount64();
    if (m_pumped && now - m_lastPump < m_intervalMs) return;
    PumpNow();
}

void DownloadMessagePump::PumpNow() {
    // Once WM_QUIT is back in the queue, a look would only take it out again.
    if (m_quitSeen) return;
    MSG message;
    // Each look at the queue is a round trip to the window system: an empty queue
    // ends the rounds.
    for (int round = 0; round < 10; ++round) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            m_quitSeen = true;
            if (m_abort != nullptr) m_abort->store(true);
            break;
        }
        if (m_dialog != nullptr && IsDialogMessageA(m_dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    m_lastPump = GetTickCount64();
    m_pumped = true;
}

}  // namespace update
