// The Linux library's transport table: filled with the libusb back-end at load time
// (constant initialisation, so it is valid before any constructor runs).

#include "libusb_backend.h"

namespace {

constexpr TransportTable LinuxTransportTable() {
    TransportTable table = EmptyTransportTable();  // host flag: only the Wine host module sets it
    FillTransportSlots(table);
    return table;
}

constexpr TransportTable kLinuxTransportTable = LinuxTransportTable();

}  // namespace

TransportTable g_transport = kLinuxTransportTable;
