#pragma once
// Private messages between threads, carrying a typed payload.
//
// Ownership, the one rule: a payload belongs to exactly one side at a time.
//   SendPayload  synchronous; the payload stays the sender's and lives until the call
//                returns (the receiver may fill it in, to answer).
//   PostPayload  queued; the payload passes to the framework at the call. It is freed
//                after the receiver's OnPayload returned, or at once when the post
//                fails, or when the window is destroyed with it still queued.
// The receiver (CWnd::OnPayload) reads or fills the payload during the call and never
// keeps a pointer to it. Payloads never travel in a plain wParam/lParam elsewhere.

#include <windows.h>

#include <memory>
#include <string>

// Derive the payloads from this; the receiver finds its type with dynamic_cast or As.
struct CPayload {
    virtual ~CPayload() = default;
    template <class T>
    T* As() {
        return dynamic_cast<T*>(this);
    }
};

// A payload that is one text.
struct CTextPayload : CPayload {
    CTextPayload() = default;
    explicit CTextPayload(std::string t) : text(std::move(t)) {}
    std::string text;
};

// The framework's two messages; wParam is the id, lParam the CPayload*.
constexpr UINT kPayloadSentMessage = WM_APP + 0x3F00;
constexpr UINT kPayloadPostedMessage = WM_APP + 0x3F01;

// Any thread. Returns after the window's thread ran OnPayload; false without a window.
bool SendPayload(HWND window, UINT id, CPayload& payload);
// Any thread. False when it could not be queued (the payload is freed then).
bool PostPayload(HWND window, UINT id, std::unique_ptr<CPayload> payload);
