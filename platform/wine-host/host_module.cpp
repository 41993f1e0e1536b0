// bvusbhost.dll.so: a Wine builtin module (an ELF shared object that Wine maps as the
// Windows module "bvusbhost.dll"). Everything here is compiled by the Linux compiler, so
// the functions that Windows code calls carry the Microsoft x64 convention explicitly:
// the entry, the exports and, through libusb_backend.h, the 18 slot functions. libusb and
// the rest of the back-end stay SysV.
//
// The kernel32 and ntdll imports are declared by hand rather than through Wine's
// windows.h, whose _WIN32 world must not meet libusb.h; winebuild resolves them at link
// time.

#include <unistd.h>

#include <cstdint>

#include "libusb_backend.h"
#include "table_takeover.h"
#include "written_pages.h"

#define TS770_WINAPI __attribute__((ms_abi))

extern "C" {
TS770_WINAPI int IsBadWritePtr(void* address, uintptr_t bytes);
TS770_WINAPI int DisableThreadLibraryCalls(void* module);
// Wine's own: a Linux descriptor (a duplicate, to be closed) of a Windows handle.
TS770_WINAPI unsigned wine_server_handle_to_fd(void* handle, unsigned access, int* fd,
                                               unsigned* options);
}

namespace {

constexpr unsigned kDllProcessAttach = 1;

bool WindowsWriteProbe(void* address, size_t bytes) {
    return IsBadWritePtr(address, bytes) == 0;
}

}  // namespace

extern "C" TS770_WINAPI int bvusbhostentry(void* table) {
    return TakeOverTransportTable(table, &WindowsWriteProbe);
}

// cb_in is libusb's completion callback and so SysV; Windows code that calls the export
// by its name reaches it through this Microsoft-convention door.
extern "C" TS770_WINAPI void cb_in_export(struct libusb_transfer* transfer) {
    cb_in(transfer);
}

// The write-behind of the Windows program's recording file (written_pages.h), which the
// Windows calls cannot reach, on the bytes [from, from + length) of the file behind the
// handle: step 0 starts writing them, step 1 waits for them and lets their pages go,
// step 2 lets go of the pages the disk has already taken, without waiting. 0, or -1 when
// the handle has no Linux file, the step is unknown or the system refused.
extern "C" TS770_WINAPI int bvusbhostwrittenpages(void* file, int64_t from, int64_t length,
                                                  int step) {
    int fd = -1;
    if (wine_server_handle_to_fd(file, 0, &fd, nullptr) != 0) return -1;
    bool done = false;
    switch (step) {
        case 0: done = StartWritingPages(fd, from, length); break;
        case 1: done = SettleWrittenPages(fd, from, length); break;
        case 2: done = LetWrittenPagesGo(fd, from, length); break;
        default: break;
    }
    close(fd);
    return done ? 0 : -1;
}

extern "C" TS770_WINAPI int DllMain(void* module, unsigned reason, void*) {
    if (reason == kDllProcessAttach) DisableThreadLibraryCalls(module);
    return 1;
}
