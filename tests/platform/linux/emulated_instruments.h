#pragma once
// Test fixture: simulated Tessarin 770 instruments on an emulated USB bus, reached through
// the real libusb (umockdev's preload library serves their usbfs device nodes).
//
// Use in a test program (one bus per process, plugged before libusb first starts):
//
//   ts770test::InstrumentSpec a, b;
//   a.serialNumber = 1000101;
//   b.serialNumber = 1000102;
//   static auto* const g_instruments = ts770test::EmulatedInstruments::Install({a, b});
//   ...
//   ts770test::EmulatedInstruments& env = ts770test::EmulatedInstruments::Get();
//   env.Bulk(0).PushRecords({...});          // event records the instrument will send
//   env.Measurement(1).engine->Advance(...); // (instruments with BulkData::kMeasurement)
//   env.Device(0).SetFirmwareVersion(0, 29); // any knob of sim::Tessarin770 ...
//   env.Inst(1).FailBulkIn();                // ... or of sim::Instrument
//   env.Bus().Unplug(0);                     // pull the plug
//
// and declare the test with ts770_add_gtest(...) followed by ts770_emulated_usb_test(<name>)
// (simulator/usbfs), which runs it under the preload library.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "complete_instrument.h"
#include "emulated_usb_bus.h"
#include "instrument.h"
#include "measurement_engine.h"
#include "tessarin770.h"
#include "tttr_control.h"

struct libusb_context;
struct libusb_device_handle;

namespace ts770test {

// Bulk data a test hands the instrument by hand: it leaves in the order pushed, in whole
// 4-byte records. Once pushed data is gone the instrument has nothing to send.
class QueuedBulkSource : public sim::BulkSource {
  public:
    void PushRecords(const std::vector<uint32_t>& records);
    size_t PendingBytes() const;
    void Clear();
    long Read(uint8_t* data, size_t capacity) override;

  private:
    mutable std::mutex mutex_;
    std::deque<uint8_t> bytes_;
};

// Where an instrument's bulk-in data comes from.
enum class BulkData {
    kQueued,       // a QueuedBulkSource the test fills (Bulk(i)); for transport tests
    kMeasurement,  // the simulated measurement side (Measurement(i), Tttr(i)); library tests
};

struct InstrumentSpec {
    unsigned serialNumber = 1000001;
    uint16_t productId = 0;      // 0: the instrument's own (product::kProductId)
    std::string usbSerial;       // non-empty: the USB serial string instead of the number's
    std::string usbProduct;      // non-empty: the USB product string instead of the model's
    sim::UsbLinkOptions link{};  // default: unlimited rate, in-process copies
    BulkData bulk = BulkData::kQueued;
    // BulkData::kMeasurement: what the inputs see, and whether counting time follows
    // the host's clock (as in the launcher) instead of the test's Advance calls.
    sim::SignalOptions signals{};
    bool hostClock = false;
};

class EmulatedInstruments : public ::testing::Environment {
  public:
    // Registers the environment with GoogleTest (which owns it); call at namespace scope.
    static EmulatedInstruments* Install(std::vector<InstrumentSpec> specs);
    // One instrument with its simulated measurement side (BulkData::kMeasurement).
    static EmulatedInstruments* InstallMeasuring();
    static EmulatedInstruments& Get();

    void SetUp() override;     // creates the bus and plugs every instrument
    void TearDown() override;  // removes them and the testbed

    int Count() const { return static_cast<int>(units_.size()); }
    sim::EmulatedUsbBus& Bus() { return *bus_; }
    sim::Instrument& Inst(int i) { return *units_.at(i).inst; }
    sim::Tessarin770& Device(int i) { return units_.at(i).complete->Device(); }
    QueuedBulkSource& Bulk(int i) { return *units_.at(i).bulk; }  // BulkData::kQueued
    sim::MeasurementParts& Measurement(int i) { return units_.at(i).complete->Measurement(); }
    std::shared_ptr<sim::TttrControl> Tttr(int i) { return units_.at(i).complete->Tttr(); }
    sim::CompleteInstrument& Complete(int i) { return *units_.at(i).complete; }
    // The USB serial string of instrument i.
    std::string Serial(int i) const { return units_.at(i).serial; }
    // Instrument numbers of the given product id in the order libusb lists them, which
    // decides which device index gets which instrument.
    std::vector<int> LibusbOrder(uint16_t productId) const;

  private:
    explicit EmulatedInstruments(std::vector<InstrumentSpec> specs);

    struct Unit {
        std::unique_ptr<sim::CompleteInstrument> complete;
        std::shared_ptr<sim::Instrument> inst;
        std::shared_ptr<QueuedBulkSource> bulk;
        std::string serial;
        uint16_t productId = 0;
    };

    std::vector<InstrumentSpec> specs_;
    std::vector<Unit> units_;
    std::unique_ptr<sim::EmulatedUsbBus> bus_;
};

// Interface 0 of one instrument held through a second libusb context, as another
// program holding the instrument would. Claim() reports its failures as fatal test
// failures (wrap it in ASSERT_NO_FATAL_FAILURE); Release() or the destructor lets go.
class ForeignClaim {
  public:
    ForeignClaim() = default;
    ForeignClaim(const ForeignClaim&) = delete;
    ForeignClaim& operator=(const ForeignClaim&) = delete;
    ~ForeignClaim() { Release(); }

    void Claim(int instrument);
    void Release();

  private:
    libusb_context* context_ = nullptr;
    libusb_device_handle* holder_ = nullptr;
    bool claimed_ = false;
};

// Records 0x..., 1, 2, ...: a pattern whose order a reader can check.
std::vector<uint32_t> CountingRecords(uint32_t first, size_t count);

}  // namespace ts770test
