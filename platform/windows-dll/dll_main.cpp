// TS770Lib.dll's entry point: the device records are valid from the moment the DLL is
// loaded, the debug report learns the DLL's own path, and unloading winds the devices
// down (see dll_detach.h for what happens when).

#include <windows.h>

#include <climits>

#include "device_record.h"
#include "dll_detach.h"
#include "measurement/histo_thread_stop.h"
#include "library_path.h"
#include "module_path.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

constexpr int kBulkEndpoint = 1;

// The "Lib path" lookup of the library core: length first, then the text.
bool DllLibraryPath(char* buffer, size_t size) {
    const int length = GetLibraryPath(nullptr, 0, nullptr);
    if (length <= 0 || static_cast<size_t>(length) >= size || length == INT_MAX) return false;
    if (GetLibraryPath(buffer, length + 1, nullptr) != length) return false;
    buffer[length] = '\0';
    return true;
}

// A histogramming thread announces its end as its last act on the device, but still has a
// few instructions of this DLL's code to run before it leaves for the system; a grace
// after its end keeps the DLL mapped until then, also for a thread that ended (at a
// stop) just before the unload. (It cannot be waited for: a thread's exit needs the
// loader lock, which the system holds while it calls us.) A preempted thread can take
// a while on a busy machine, hence the generous grace; an unload long after the last
// thread ended waits for nothing.
constexpr double kThreadExitGraceMs = 250;

void WaitOutThreadExit(int devidx) {
    const double since = MsSinceHistoThreadEnded(devidx);
    if (since < 0 || since >= kThreadExitGraceMs) return;
    Sleep(static_cast<DWORD>(kThreadExitGraceMs - since) + 1);
}

int StopThread(int devidx) {
    const int rc = StopHistoThread(devidx);
    if (rc == 0) WaitOutThreadExit(devidx);
    return rc;
}

int EndStreaming(int devidx) {
    // A call still running on the device keeps it (its close is refused too); only an
    // open device has transfers.
    if (g_devices[devidx].apiLock.load() != 0) return 0;
    if (g_transport.UsbIsOpen(devidx) != 0) return 0;
    return g_transport.UsbStartBulkReads(devidx, kBulkEndpoint, kStreamBufferBytes, 0);
}

int CloseDevice(int devidx) {
    return TS770_CloseDevice(devidx);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            InitialiseRecordsOnLoad();
            SetLibraryPathProvider(&DllLibraryPath);
            break;
        case DLL_PROCESS_DETACH: {
            static const DetachOps ops = {StopThread, EndStreaming, CloseDevice};
            DetachDevices(reserved != nullptr, ops);
            SetLibraryPathProvider(nullptr);
            break;
        }
        default:
            break;
    }
    return TRUE;
}
