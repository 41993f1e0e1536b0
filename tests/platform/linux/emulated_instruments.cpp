// The emulated-instruments fixture: builds the simulated instruments, plugs them into
// one emulated USB bus before the test program's first libusb call, and answers which
// instrument libusb lists where.

#include "emulated_instruments.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "product_ids.h"

namespace ts770test {

// Each record is queued least significant byte first, so 0x01020304 goes out as 04 03 02 01; the
// mutex orders pushes against the instrument's Read calls.
void QueuedBulkSource::PushRecords(const std::vector<uint32_t>& records) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t r : records) {
        for (int b = 0; b < 4; ++b) bytes_.push_back(static_cast<uint8_t>(r >> (8 * b)));
    }
}

size_t QueuedBulkSource::PendingBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
}

void QueuedBulkSource::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.clear();
}

long QueuedBulkSource::Read(uint8_t* data, size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only whole records leave: capacity 10 with 12 bytes pending gives 8, and fewer than 4
    // pending gives 0, leaving the partial record queued.
    size_t n = std::min(capacity, bytes_.size()) & ~size_t{3};
    std::copy(bytes_.begin(), bytes_.begin() + static_cast<long>(n), data);
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
    return static_cast<long>(n);
}

namespace {
// The environment Install last registered, which Get returns.
EmulatedInstruments* g_instance = nullptr;
}  // namespace

EmulatedInstruments::EmulatedInstruments(std::vector<InstrumentSpec> specs)
    : specs_(std::move(specs)) {}

// Only the specs are stored here; the bus and instruments come into being when GoogleTest runs the
// environment's SetUp before the first test.
EmulatedInstruments* EmulatedInstruments::Install(std::vector<InstrumentSpec> specs) {
    // GoogleTest takes ownership of environments it is given.
    g_instance = new EmulatedInstruments(std::move(specs));
    ::testing::AddGlobalTestEnvironment(g_instance);
    return g_instance;
}

EmulatedInstruments* EmulatedInstruments::InstallMeasuring() {
    InstrumentSpec spec;
    // Every other field keeps its default; such a unit gets no queued source, so Bulk(0) has
    // nothing to return for it.
    spec.bulk = BulkData::kMeasurement;
    return Install({spec});
}

EmulatedInstruments& EmulatedInstruments::Get() {
    return *g_instance;
}

void EmulatedInstruments::SetUp() {
    // A failed assert returns from SetUp before the bus is built, so the tests then run without
    // instruments.
    ASSERT_TRUE(sim::EmulatedUsbBus::PreloadActive())
        << "run this program with LD_PRELOAD=" << sim::EmulatedUsbBus::PreloadLibrary()
        << " (ctest does: ts770_emulated_usb_test)";
    bus_ = std::make_unique<sim::EmulatedUsbBus>();
    for (const InstrumentSpec& spec : specs_) {
        Unit unit;
        sim::CompleteInstrumentOptions options;
        options.device.serialNumber = spec.serialNumber;
        options.signals = spec.signals;
        options.hostClock = spec.hostClock;
        unit.complete = std::make_unique<sim::CompleteInstrument>(options);
        unit.inst = unit.complete->Shared();
        // The same string is written into the device below, so Serial(i) equals the serial an open
        // reports.
        unit.serial =
            spec.usbSerial.empty() ? sim::FormatSerial(spec.serialNumber) : spec.usbSerial;
        if (!spec.usbSerial.empty()) unit.complete->Device().SetUsbSerial(spec.usbSerial);
        sim::UsbIdentity identity = unit.inst->Identity();
        // A product id of 0 keeps the instrument's own id.
        if (spec.productId != 0) identity.productId = spec.productId;
        if (!spec.usbProduct.empty()) identity.product = spec.usbProduct;
        unit.inst->SetIdentity(identity);
        unit.productId = identity.productId;
        if (spec.bulk == BulkData::kQueued) {
            unit.bulk = std::make_shared<QueuedBulkSource>();
            unit.inst->SetBulkSource(unit.bulk);
        }
        // Instruments are plugged and stored in spec order, so the instrument number is the spec's
        // position.
        bus_->AddInstrument(unit.inst, spec.link);
        units_.push_back(std::move(unit));
    }
}

void EmulatedInstruments::TearDown() {
    // The bus goes first, unplugging the instruments before the units that own them are destroyed.
    bus_.reset();
    units_.clear();
}

// Works through a private libusb context, so the back-end's own context is untouched; a failed
// init gives an empty order.
std::vector<int> EmulatedInstruments::LibusbOrder(uint16_t productId) const {
    std::vector<int> order;
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) return order;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
        if (desc.idVendor != product::kVendorId || desc.idProduct != productId) continue;
        const int bus = libusb_get_bus_number(list[i]);
        // Listed devices are matched to instruments by bus number alone, and unplugged ones are
        // left out.
        for (int u = 0; u < Count(); ++u) {
            if (bus_->BusNumber(u) == bus && !bus_->Device(u).Unplugged()) order.push_back(u);
        }
    }
    // On a negative count no list was handed out, so there is nothing to free.
    if (count >= 0) libusb_free_device_list(list, 1);
    libusb_exit(context);
    return order;
}

void ForeignClaim::Claim(int instrument) {
    ASSERT_EQ(libusb_init(&context_), 0);
    const int bus = EmulatedInstruments::Get().Bus().BusNumber(instrument);
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(context_, &list);
    // Stops at the first device opened on the instrument's bus.
    for (ssize_t i = 0; i < count && holder_ == nullptr; ++i) {
        if (libusb_get_bus_number(list[i]) == bus) {
            ASSERT_EQ(libusb_open(list[i], &holder_), 0);
        }
    }
    libusb_free_device_list(list, 1);
    ASSERT_NE(holder_, nullptr);
    ASSERT_EQ(libusb_claim_interface(holder_, 0), 0);
    claimed_ = true;
}

// Fields are reset so a second call, such as the destructor after an explicit Release, does
// nothing.
void ForeignClaim::Release() {
    if (claimed_) libusb_release_interface(holder_, 0);
    if (holder_ != nullptr) libusb_close(holder_);
    if (context_ != nullptr) libusb_exit(context_);
    claimed_ = false;
    holder_ = nullptr;
    context_ = nullptr;
}

std::vector<uint32_t> CountingRecords(uint32_t first, size_t count) {
    std::vector<uint32_t> records(count);
    // For example first 7 and count 3 give 7, 8, 9; values past the top wrap around as unsigned
    // arithmetic does.
    for (size_t i = 0; i < count; ++i) records[i] = first + static_cast<uint32_t>(i);
    return records;
}

}  // namespace ts770test
