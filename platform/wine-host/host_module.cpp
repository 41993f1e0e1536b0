// bvusbhost.dll.so: a Wine builtin module (an ELF shared object that Wine maps as the
// Windows module "bvusbhost.dll"). Everything here is compiled by the Linux compiler, so
// the functions that Windows code calls carry the Microsoft x64 convention explicitly:
// the entry, the exports and, through libusb_backend.h, the 18 slot functions. libusb and
// the rest of the back-end stay SysV.
//
// The two kernel32 imports are declared by hand rather than through Wine's windows.h,
// whose _WIN32 world must not meet libusb.h; winebuild resolves them at link time.

#include <cstdint>

#include "libusb_backend.h"
#include "table_takeover.h"

#define TS770_WINAPI __attribute__((ms_abi))

extern "C" {
TS770_WINAPI int IsBadWritePtr(void* address, uintptr_t bytes);
TS770_WINAPI int DisableThreadLibraryCalls(void* module);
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

extern "C" TS770_WINAPI int DllMain(void* module, unsigned reason, void*) {
    if (reason == kDllProcessAttach) DisableThreadLibraryCalls(module);
    return 1;
}
