#pragma once
// Small helpers for tests that call the libusb back-end's slots directly.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libusb_backend.h"
#include "product_ids.h"

namespace ts770test {

struct OpenResult {
    int rc = 0;
    std::string serial;
    std::string product;
};

// Slot 0 as the library calls it, with optional filters (a serial buffer of 8 bytes).
inline OpenResult OpenIndex(int devidx, const std::string& serialFilter = "",
                            const std::string& productFilter = "",
                            uint16_t productId = product::kProductId) {
    char productText[32] = {};
    char serial[8] = {};
    std::memcpy(productText, productFilter.data(),
                std::min(productFilter.size(), sizeof productText - 1));
    // The serial filter may fill all 8 bytes without a terminator.
    std::memcpy(serial, serialFilter.data(), std::min(serialFilter.size(), sizeof serial));
    OpenResult r;
    r.rc = UsbOpenDevice(devidx, 0, product::kDriverName, product::kVendorId, productId,
                         productText, serial);
    r.serial.assign(serial, strnlen(serial, sizeof serial));
    r.product.assign(productText, strnlen(productText, sizeof productText));
    return r;
}

inline void CloseAll() {
    for (int d = 0; d < 8; ++d) UsbCloseDevice(d);
}

// Stream reads into a 4 MiB buffer (as the library's callers do) until `bytes` have
// arrived, a read fails, or `maxIdleReads` reads in a row brought nothing. Returns the
// records read; `error` gets the first negative result (0 if none), `largest` the
// largest single read.
struct StreamRead {
    std::vector<uint32_t> records;
    int error = 0;
    int largest = 0;
};

inline StreamRead ReadStream(int devidx, size_t bytes, int readSize = kStreamBufferBytes,
                             int maxIdleReads = 20) {
    StreamRead out;
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    size_t got = 0;
    int idle = 0;
    while (got < bytes && idle < maxIdleReads) {
        int n = UsbBulkRead(devidx, 1, readSize, buffer.data());
        if (n < 0) {
            out.error = n;
            break;
        }
        idle = n == 0 ? idle + 1 : 0;
        if (n > out.largest) out.largest = n;
        if (n == 0) continue;
        size_t old = out.records.size();
        out.records.resize(old + static_cast<size_t>(n) / 4);
        std::memcpy(out.records.data() + old, buffer.data(), static_cast<size_t>(n) & ~size_t{3});
        got += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace ts770test
