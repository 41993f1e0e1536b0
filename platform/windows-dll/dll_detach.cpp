#include "dll_detach.h"

#include "ts770lib.h"

void DetachDevices(bool processExit, const DetachOps& ops) {
    if (processExit) return;
    for (int devidx = 0; devidx < MAXDEVNUM; ++devidx) {
        // A thread that did not end keeps its device: closing the transport under it
        // would only turn a stall into a crash.
        if (ops.stopHistoThread(devidx) != 0) continue;
        ops.endStreaming(devidx);
        ops.closeDevice(devidx);
    }
}
