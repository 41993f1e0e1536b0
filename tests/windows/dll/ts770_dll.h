#pragma once
// Loads TS770Lib.dll from the test program's own folder and looks its functions up by
// their plain names, as a program that uses the DLL would.

#include <windows.h>

#include <string>

#include "ts770lib.h"

class Ts770Dll {
  public:
    Ts770Dll() : module_(LoadLibraryW((OwnFolder() + L"TS770Lib.dll").c_str())) {}
    ~Ts770Dll() { Unload(); }
    Ts770Dll(const Ts770Dll&) = delete;
    Ts770Dll& operator=(const Ts770Dll&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    HMODULE Module() const { return module_; }
    void Unload() {
        if (module_ != nullptr) FreeLibrary(module_);
        module_ = nullptr;
    }

    template <typename F>
    F Get(const char* name) const {
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    // Folder of the running program, with its trailing backslash.
    static std::wstring OwnFolder() {
        wchar_t path[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path, n);
        return folder.substr(0, folder.find_last_of(L'\\') + 1);
    }

  private:
    HMODULE module_;
};

// Looks up the DLL's function of the same name with the header's own type.
#define TS770_DLL_FN(dll, name) ((dll).Get<decltype(&name)>(#name))
