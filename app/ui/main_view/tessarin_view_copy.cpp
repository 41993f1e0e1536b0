// CTessarinView: Copy puts the shown curves as ASCII text on the clipboard.
#include <windows.h>

#include "clipboard_copy.h"
#include "framework.h"
#include "histogram.h"
#include "main_frame.h"
#include "tessarin_view.h"

namespace {

// A global memory block for the clipboard; freed unless handed over.
class ClipboardBlock {
  public:
    // A moveable shared block; the handle is null when allocation fails, which Allocated reports.
    explicit ClipboardBlock(SIZE_T bytes)
        : m_handle(::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes)) {}
    ~ClipboardBlock() {
        if (!m_handle) return;
        // Unlocks first if still locked; after a HandOver the handle is null and nothing is freed.
        if (m_locked) ::GlobalUnlock(m_handle);
        ::GlobalFree(m_handle);
    }
    ClipboardBlock(const ClipboardBlock&) = delete;
    ClipboardBlock& operator=(const ClipboardBlock&) = delete;

    bool Allocated() const { return m_handle != nullptr; }
    char* Lock() {
        char* text = static_cast<char*>(::GlobalLock(m_handle));
        m_locked = text != nullptr;
        return text;
    }
    void Unlock() {
        if (m_locked) ::GlobalUnlock(m_handle);
        m_locked = false;
    }
    // The clipboard owns the block once it took it.
    bool HandOver() {
        Unlock();
        // On failure the handle is kept, so the destructor still frees it.
        if (!::SetClipboardData(CF_TEXT, m_handle)) return false;
        m_handle = nullptr;
        return true;
    }

  private:
    HGLOBAL m_handle;
    bool m_locked = false;
};

}  // namespace

void CTessarinView::OnEditCopy() {
    CHistogram* model = Model();
    if (!model) return;
    SetStatusPaneText(kCopyStatusText);
    // On each early return below, the block's destructor frees it.
    ClipboardBlock block(kCopyBufferBytes);
    if (!block.Allocated()) {
        AfxMessageBox(kCopyAllocFailedText);
        return;
    }
    char* text = block.Lock();
    if (!text) {
        AfxMessageBox(kCopyLockFailedText);
        return;
    }
    // The returned length alone decides the outcome: nothing, too much, or copy.
    const int length = model->FormatAsciiHistogram(text, kCopyBufferBytes, 0);
    switch (ClassifyCopyLength(length)) {
        case CopyOutcome::Nothing:
            return;
        case CopyOutcome::TooMuch:
            AfxMessageBox(kCopyTooMuchText);
            return;
        case CopyOutcome::Copy:
            break;
    }
    // Unlocked before the clipboard can take the block.
    block.Unlock();
    if (!::OpenClipboard(m_hWnd)) {
        AfxMessageBox(kCopyOpenFailedText);
        return;
    }
    ::EmptyClipboard();
    // A failed hand-over leaves the block to the destructor.
    block.HandOver();
    ::CloseClipboard();
}
