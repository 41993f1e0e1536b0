#pragma once
// The Windows back-end over a fake kit of simulated Tessarin 770s. Instruments are
// added to the driver's list with AddInstrument; the back-end's slots are called
// directly (the library's own tests go through g_transport).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_kit.h"
#include "instrument.h"
#include "product_ids.h"
#include "tessarin770.h"
#include "transport/transport_table.h"
#include "winusb/usb_backend.h"

// Delivers 32-bit words counting up from 0, `chunkBytes` per read (0: as much as asked).
class CountingSource : public sim::BulkSource {
  public:
    long Read(uint8_t* data, size_t capacity) override {
        size_t bytes = chunkBytes > 0 && chunkBytes < capacity ? chunkBytes : capacity;
        bytes &= ~static_cast<size_t>(3);
        for (size_t i = 0; i < bytes; i += 4) {
            std::memcpy(data + i, &next, 4);
            ++next;
        }
        return static_cast<long>(bytes);
    }
    size_t chunkBytes = 4096;
    uint32_t next = 0;
};

class BackendFixture : public ::testing::Test {
  protected:
    struct Attached {
        std::unique_ptr<sim::Instrument> inst = std::make_unique<sim::Instrument>();
        std::unique_ptr<sim::Tessarin770> device;
        winbackend::fake::FakeDevice* kitDevice = nullptr;
    };

    winbackend::fake::FakeDevice& AddInstrument(unsigned serialNumber, uint8_t address) {
        Attached a;
        sim::Tessarin770Options options;
        options.serialNumber = serialNumber;
        a.device = std::make_unique<sim::Tessarin770>(*a.inst, options);
        a.kitDevice = &kit.Add(a.inst.get(), address);
        attached.push_back(std::move(a));
        return *attached.back().kitDevice;
    }
    sim::Instrument& Inst(size_t i) { return *attached[i].inst; }

    // Slot 0 as the library calls it; the serial it reports goes to `serialOut`.
    int Open(int devidx, std::string* serialOut = nullptr, const char* productFilter = "",
             const char* serialFilter = "", int flags = 0) {
        char productText[32] = {};
        std::strncpy(productText, productFilter, sizeof productText - 1);
        char serial[16] = {};
        std::strncpy(serial, serialFilter, sizeof serial - 1);
        const int rc = backend.OpenDevice(devidx, flags, product::kDriverName, product::kVendorId,
                                          product::kProductId, productText, serial);
        if (serialOut != nullptr) *serialOut = serial;
        return rc;
    }
    // The busy mutex of the instrument with this serial number.
    static std::string MutexName(unsigned serialNumber) {
        return winbackend::UsbBackend::BusyMutexName(product::kDriverName,
                                                     std::to_string(serialNumber));
    }

    winbackend::fake::FakeKit kit;
    winbackend::fake::FakeSystem system;
    std::vector<Attached> attached;
    winbackend::UsbBackend backend{kit, system};
};
