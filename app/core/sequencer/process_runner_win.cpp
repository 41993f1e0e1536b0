/*
 * Runs the sequencer's step programs and threads through the Windows API: paths are probed by
 * their file attributes, a program is started with CreateProcessW and waited for to its exit code,
 * and a step body runs on a detached thread. Narrow strings go to the wide calls through the ANSI
 * code page. Failures come back as text from FormatLastError, which reads the calling thread's
 * last error and so has to be called right after the failing call.
 */
#include "process_runner_win.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Two passes: the first call only asks for the length in wide characters, the second fills a
// string of exactly that length.
std::wstring Wide(const std::string& text) {
    // An empty input skips both calls, since a zero length would make the first pass report no
    // size.
    if (text.empty()) return std::wstring();
    const int n =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Boxes the body on the heap so that it can pass through CreateThread's single pointer argument.
struct ThreadStart {
    std::function<void()> body;
};

DWORD WINAPI ThreadEntry(LPVOID parameter) {
    // Takes ownership, so the box is freed when the body returns.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    start->body();
    return 0;
}

class WindowsProcessRunner : public ProcessRunner {
  public:
    PathKind Probe(const std::string& path) override {
        // INVALID_FILE_ATTRIBUTES covers a missing path and any path the call cannot read; a
        // device is checked after the folder bit, so a folder is always Folder.
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
        if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
        return PathKind::RegularFile;
    }

    std::string SystemFolder() override {
        char folder[MAX_PATH] = {};
        // GetSystemDirectoryA returns the needed size when the buffer is too small, so only 0 < n
        // < MAX_PATH is a complete path; anything else falls back to the literal folder.
        const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
        return n > 0 && n < MAX_PATH ? std::string(folder, n)
                                     : std::string("C:\\Windows\\System32");
    }

    bool StartThread(std::function<void()> body, std::string* errorText) override {
        auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body)});
        // The box is passed while still owned here, so a failed start frees it through the
        // unique_ptr.
        HANDLE thread = ::CreateThread(nullptr, 0, ThreadEntry, start.get(), 0, nullptr);
        if (thread == nullptr) {
            if (errorText) *errorText = FormatLastError("CreateThread");
            return false;
        }
        start.release();  // the thread owns it now
        ::CloseHandle(thread);
        return true;
    }

    int RunAndWait(const ProgramLaunch& launch, int* exitCode, std::string* errorText) override {
        std::wstring application = Wide(launch.application);
        std::wstring folder = Wide(launch.folder);
        std::wstring commandLine = Wide(launch.commandLine);
        // A NUL-terminated mutable copy, because CreateProcessW takes a non-const command line.
        std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
        line.push_back(L'\0');  // CreateProcessW may write into the command line
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (launch.hide) {
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = SW_HIDE;
        }
        PROCESS_INFORMATION process{};
        // The application is named explicitly, so no search path is used; an empty folder lets the
        // child inherit the current directory.
        if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                              CREATE_NEW_CONSOLE, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
            if (errorText) *errorText = FormatLastError("CreateProcess");
            // -1 means not started, -2 means started but the exit code could not be read, and 0
            // means the exit code was written.
            return -1;
        }
        ::CloseHandle(process.hThread);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        int rc = 0;
        if (!::GetExitCodeProcess(process.hProcess, &code)) {
            if (errorText) *errorText = FormatLastError("GetExitCodeProcess");
            rc = -2;
        } else if (exitCode) {
            *exitCode = static_cast<int>(code);
        }
        ::CloseHandle(process.hProcess);
        return rc;
    }
};

}  // namespace

std::shared_ptr<ProcessRunner> MakeWindowsProcessRunner() {
    return std::make_shared<WindowsProcessRunner>();
}

// Formats the error as "<operation> failed with error <n>: <system text>".
std::string FormatLastError(const char* operation, std::size_t maxChars) {
    // Read first, because the allocations below may change the thread's last error.
    const DWORD error = ::GetLastError();
    std::vector<char> message(32768, '\0');
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message.data(),
                     static_cast<DWORD>(message.size() - 1), nullptr);
    // 128 extra bytes leave room for the operation name and the fixed wording around the system
    // text.
    std::vector<char> text(message.size() + 128, '\0');
    std::snprintf(text.data(), text.size(), "%s failed with error %d: %s\n", operation,
                  static_cast<int>(error), message.data());
    std::string result(text.data());
    // Cut to maxChars characters (1027 by default), never padded.
    if (result.size() > maxChars) result.resize(maxChars);
    return result;
}
