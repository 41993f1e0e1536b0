// ts770-check: a console check of the WinUSB back-end on a Windows machine with an
// instrument (WinUSB installed for it, see WINUSB.md). Opens index 0, prints its serial,
// records 5 s of T2 and prints the record rate.
//
//   ts770-check.exe            exit 0: the instrument delivered records
//                              exit 2: no instrument; 1: any other failure

#include <windows.h>

#include <cstdio>
#include <vector>

#include "ts770lib.h"

namespace {

constexpr int kDev = 0;
constexpr int kSeconds = 5;

int Report(const char* call, int rc) {
    char text[64] = {};
    TS770_GetErrorString(text, rc);
    std::printf("%s failed: %d %s\n", call, rc, text);
    return 1;
}

int Measure() {
    if (int rc = TS770_Initialize(kDev, MODE_T2, REFSRC_INTERNAL)) {
        return Report("TS770_Initialize", rc);
    }
    if (int rc = TS770_StartMeas(kDev, kSeconds * 1000)) return Report("TS770_StartMeas", rc);
    std::vector<unsigned> records(TTREADMAX);
    const ULONGLONG start = GetTickCount64();
    long long total = 0;
    int over = 0;
    while (over == 0) {
        int got = 0;
        if (int rc = TS770_ReadFiFo(kDev, records.data(), &got)) {
            TS770_StopMeas(kDev);
            return Report("TS770_ReadFiFo", rc);
        }
        total += got;
        if (got == 0 && TS770_CTCStatus(kDev, &over) != 0) break;
    }
    const double seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
    TS770_StopMeas(kDev);
    std::printf("%lld records in %.2f s: %.0f records/s\n", total, seconds,
                seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
    return total > 0 ? 0 : 1;
}

}  // namespace

int main() {
    char serial[8] = {};
    const int rc = TS770_OpenDevice(kDev, serial);
    if (rc == TS770_ERROR_DEVICE_OPEN_FAIL) {
        std::printf("no instrument at index 0\n");
        return 2;
    }
    if (rc != 0) return Report("TS770_OpenDevice", rc);
    std::printf("index 0: serial %s\n", serial);
    const int result = Measure();
    TS770_CloseDevice(kDev);
    return result;
}
