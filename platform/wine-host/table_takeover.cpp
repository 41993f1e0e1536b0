// Checks first, writes after: a refused table is left exactly as it was, so that the
// Windows library keeps its own back-end.

#include "table_takeover.h"

#include <cstdint>
#include <cstring>

#include "libusb_backend.h"

int TakeOverTransportTable(void* table, WriteProbeFn writable) {
    if (table == nullptr) return kHostTableNull;
    if (!writable(table, kTransportTableSize)) return kHostTableNotWritable;
    // Read by offset: the caller's table is only known to be 160 writable bytes.
    int32_t version = 0;
    std::memcpy(&version,
                static_cast<const char*>(table) + offsetof(TransportTable, interfaceVersion),
                sizeof version);
    if (version != kTransportInterfaceVersion) return kHostTableWrongVersion;  // size not checked
    auto* t = static_cast<TransportTable*>(table);
    t->hostFlag = 1;
    FillTransportSlots(*t);
    return 0;
}
