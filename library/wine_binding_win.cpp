// The Windows side of the Wine host binding: the system calls behind WineBindingOps.
// Windows builds only.

#include <windows.h>

#include <atomic>
#include <string>

#include "wine_binding.h"

namespace {

WineBindingOnce g_binding;
std::atomic<WineMessageFn> g_messageHook{nullptr};

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Folder of the module that holds this code (the DLL, or the program with the library
// built in), with its trailing backslash; empty when it cannot be found.
std::wstring OwnFolder() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&RunningUnderWine), &self)) {
        return std::wstring();
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Loads the host module by full path from our own folder: Wine maps the Linux object
// whether it is installed there as "bvusbhost.dll" or as "bvusbhost.dll.so".
void* LoadFromOwnFolder() {
    const std::wstring folder = OwnFolder();
    if (folder.empty()) return nullptr;
    const UINT previous = SetErrorMode(0xFFFF);  // no error dialogs while probing
    HMODULE module = LoadLibraryExW((folder + L"bvusbhost.dll").c_str(), nullptr, 0);
    if (module == nullptr) {
        module = LoadLibraryExW((folder + L"bvusbhost.dll.so").c_str(), nullptr, 0);
    }
    SetErrorMode(previous);
    return module;
}

// Loads the module by name from the program's folder or the system folder, where a Wine
// user may have installed it for the whole prefix. Never from the current folder nor
// PATH: the program makes data folders current, and a file of that name in one would
// be loaded and run.
void* LoadByName() {
    const UINT previous = SetErrorMode(0xFFFF);
    HMODULE module =
        LoadLibraryExW(L"bvusbhost.dll", nullptr,
                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetErrorMode(previous);
    return module;
}

WineHostEntryFn FindEntry(void* module) {
    FARPROC entry = GetProcAddress(static_cast<HMODULE>(module), kWineHostEntryName);
    return reinterpret_cast<WineHostEntryFn>(reinterpret_cast<void*>(entry));
}

void ShowMessage(const char* text, const char* caption) {
    WineMessageFn hook = g_messageHook.load();
    if (hook != nullptr) {
        hook(text, caption);
        return;
    }
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace

int BindWineTransport(TransportTable* table) {
    static const WineBindingOps ops = {RunningUnderWine, LoadFromOwnFolder, LoadByName, FindEntry,
                                       ShowMessage};
    return g_binding.Run(table, ops);
}

void SetWineMessageHook(WineMessageFn hook) {
    g_messageHook.store(hook);
}

void ResetWineBindingForTests() {
    g_binding.Reset();
}
