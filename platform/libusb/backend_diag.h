#pragma once
// Diagnostics of the back-end. The Wine host module prints them to standard output (the
// Windows program's console); the Linux library stays silent and reports transport codes
// only.

#include <cstdio>

#if defined(TS770_WINE_HOST)
#define TS770_USB_DIAG(...) std::printf(__VA_ARGS__)
#else
// Not evaluated: only keeps the arguments "used".
#define TS770_USB_DIAG(...) ((void)sizeof(std::printf(__VA_ARGS__)))
#endif

namespace usbbackend {

#if defined(TS770_WINE_HOST)
constexpr bool kWineHost = true;
#else
constexpr bool kWineHost = false;
#endif

// UsbStartBulkReads of the Wine host module answers -1 for every failure of its own.
constexpr int StreamStartCode(int linuxCode) {
    return kWineHost ? -1 : linuxCode;
}

}  // namespace usbbackend
