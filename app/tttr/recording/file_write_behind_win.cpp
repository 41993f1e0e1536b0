// The write-behind's system part on Windows. Under Wine the file's pages live in the
// Linux page cache, which fills with fresh memory at the instrument's top rate unless
// they are let go behind the end; the Windows calls cannot do that (under Wine
// FILE_FLAG_NO_BUFFERING and FILE_FLAG_WRITE_THROUGH change nothing), so the Wine host
// module, which the library has loaded at the instrument's opening, does it on the
// file's Linux descriptor. Without the module nothing is done: Windows writes behind
// on its own.
#include <io.h>
#include <windows.h>

#include "file_write_behind.h"

namespace {

// bvusbhostwrittenpages (platform/wine-host/host_module.cpp).
using WrittenPagesCall = int (*)(void* file, int64_t from, int64_t length, int step);
enum WrittenPagesStep { kStartWriting = 0, kSettle = 1, kLetWrittenGo = 2 };

WrittenPagesCall HostWrittenPages() {
    HMODULE host = GetModuleHandleW(L"bvusbhost.dll");
    if (host == nullptr) return nullptr;
    return reinterpret_cast<WrittenPagesCall>(
        reinterpret_cast<void*>(GetProcAddress(host, "bvusbhostwrittenpages")));
}

HANDLE HandleOf(std::FILE* file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

}  // namespace

int64_t SystemFileEnd(std::FILE* file) {
    if (HostWrittenPages() == nullptr) return -1;
    LARGE_INTEGER zero = {};
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(HandleOf(file), zero, &position, FILE_CURRENT)) return -1;
    return position.QuadPart;
}

void StartWritingFile(std::FILE* file, int64_t from, int64_t length) {
    if (WrittenPagesCall call = HostWrittenPages())
        call(HandleOf(file), from, length, kStartWriting);
}

void SettleWrittenFile(std::FILE* file, int64_t from, int64_t length) {
    if (WrittenPagesCall call = HostWrittenPages()) call(HandleOf(file), from, length, kSettle);
}

void LetWrittenFileGo(std::FILE* file, int64_t from, int64_t length) {
    if (WrittenPagesCall call = HostWrittenPages())
        call(HandleOf(file), from, length, kLetWrittenGo);
}
