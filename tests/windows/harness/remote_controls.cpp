/*
 * Reads common controls in another process. Messages such as SB_GETTEXT, TB_GETBUTTON and
 * TB_GETRECT write through a pointer that the control's own process interprets. So each reader
 * allocates a RemoteBuffer in that process, sends the message with the buffer's address, and
 * copies the result back with ReadProcessMemory. The child searches walk every descendant through
 * MatchChild, with a ChildSearch carrying both the criterion and the result.
 */
#include "remote_controls.h"

#include <commctrl.h>

#include "gui_harness.h"

namespace gui {

namespace {

// A buffer in the process of a window, freed with the object.
class RemoteBuffer {
  public:
    RemoteBuffer(HWND window, size_t bytes) : m_bytes(bytes) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        // If opening the process or allocating the memory fails, m_address stays null. Callers
        // test Address() before they send anything.
        m_process =
            ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process) {
            m_address = ::VirtualAllocEx(m_process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE,
                                         PAGE_READWRITE);
        }
    }
    ~RemoteBuffer() {
        if (m_address) ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
        if (m_process) ::CloseHandle(m_process);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    void* Address() const { return m_address; }
    // Succeeds only when every requested byte was copied back.
    bool Read(void* into, size_t bytes) const {
        SIZE_T done = 0;
        return m_address && ::ReadProcessMemory(m_process, m_address, into, bytes, &done) &&
               done == bytes;
    }

  private:
    HANDLE m_process = nullptr;
    void* m_address = nullptr;
    size_t m_bytes;
};

// The result stays 0 when the message times out after 2 s or the target hangs, so callers then see
// a count or length of 0.
LRESULT Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
    return static_cast<LRESULT>(result);
}

struct ChildSearch {
    std::string className;
    int id;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND child, LPARAM lp) {
    auto* search = reinterpret_cast<ChildSearch*>(lp);
    // An empty class name switches the search to control ids. Returning FALSE on the first match
    // stops the enumeration.
    const bool match = search->className.empty() ? ::GetDlgCtrlID(child) == search->id
                                                 : ClassName(child) == search->className;
    if (match) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::string StatusPaneText(HWND bar, int index) {
    const LRESULT info = Send(bar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(index), 0);
    // The low word holds the length without the terminator; for "Ready" that is 5, so the buffer
    // takes 6 bytes.
    const size_t length = LOWORD(info);
    RemoteBuffer buffer(bar, length + 1);
    if (!buffer.Address()) return {};
    Send(bar, SB_GETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.Address()));
    std::string text(length + 1, '\0');
    if (!buffer.Read(text.data(), text.size())) return {};
    text.resize(length);
    return text;
}

std::vector<int> ToolBarIds(HWND bar) {
    std::vector<int> ids;
    const int count = static_cast<int>(Send(bar, TB_BUTTONCOUNT, 0, 0));
    // One buffer serves every button, since each TB_GETBUTTON overwrites it before it is read.
    RemoteBuffer buffer(bar, sizeof(TBBUTTON));
    if (!buffer.Address()) return ids;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        Send(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.Address()));
        // A failed read ends the loop, returning the ids gathered so far.
        if (!buffer.Read(&button, sizeof button)) break;
        ids.push_back(button.idCommand);
    }
    return ids;
}

HWND FindChildOfClass(HWND parent, const std::string& className) {
    ChildSearch search{className, 0, nullptr};
    ::EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindChildWithId(HWND parent, int id) {
    ChildSearch search{"", id, nullptr};
    ::EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT ToolBarButtonScreenRect(HWND bar, int id) {
    RECT r{};
    RemoteBuffer buffer(bar, sizeof r);
    // TB_GETRECT takes a command id and returns zero when no button has it, which yields the empty
    // RECT.
    if (!buffer.Address() ||
        !Send(bar, TB_GETRECT, static_cast<WPARAM>(id),
              reinterpret_cast<LPARAM>(buffer.Address())) ||
        !buffer.Read(&r, sizeof r)) {
        return RECT{};
    }
    ::MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace gui
