/*
 * One emulated bus is created lazily by Bus() and kept in a global gtest environment that destroys
 * it after the last test. Each LibusbTest makes sure the bus exists before opening its own libusb
 * context, records the indices it plugs, and on teardown closes its handles, frees the device list
 * and exits the context before unplugging those indices. RunChild starts programs with the bus's
 * child environment, and the register helpers wrap vendor request 0xE3 with a four-byte payload.
 */
#include "libusb_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

namespace usbemu_test {
namespace {

class BusEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { bus.reset(); }
    static std::unique_ptr<sim::EmulatedUsbBus> bus;
};
std::unique_ptr<sim::EmulatedUsbBus> BusEnvironment::bus;
::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// Numbers the fakes' serials FK1, FK2 and so on across the whole test program.
int serialCounter = 0;

}  // namespace

sim::EmulatedUsbBus& Bus() {
    if (!BusEnvironment::bus) BusEnvironment::bus = std::make_unique<sim::EmulatedUsbBus>();
    return *BusEnvironment::bus;
}

int RunChild(std::vector<std::string> argv) {
    std::vector<std::string> env = Bus().ChildEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] must be a path; a failed spawn, a failed wait or
    // a death by signal all give -1.
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void LibusbTest::SetUp() {
    ASSERT_TRUE(sim::EmulatedUsbBus::PreloadActive())
        << "run with LD_PRELOAD=" << sim::EmulatedUsbBus::PreloadLibrary();
    // Bus() is called before libusb_init so the bus is already up when the context is created.
    Bus();
    ASSERT_EQ(0, libusb_init(&ctx_));
}

void LibusbTest::TearDown() {
    for (auto* h : handles_) libusb_close(h);
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
    if (ctx_ != nullptr) libusb_exit(ctx_);
    // Indices already unplugged during the test are passed again; the return value is ignored.
    for (int i : plugged_) Bus().Unplug(i);
}

int LibusbTest::Plug(std::shared_ptr<sim::UsbDeviceModel> model,
                     const sim::UsbLinkOptions& options) {
    const int i = Bus().AddInstrument(std::move(model), options);
    plugged_.push_back(i);
    return i;
}

std::shared_ptr<FakeInstrument> LibusbTest::PlugFake(const sim::UsbLinkOptions& options,
                                                     uint16_t bulkMaxPacket) {
    auto fake =
        std::make_shared<FakeInstrument>("FK" + std::to_string(++serialCounter), bulkMaxPacket);
    Plug(fake, options);
    return fake;
}

libusb_device* LibusbTest::Find(int i) {
    // Each call replaces the list, so device pointers from an earlier call may be gone unless an
    // open handle holds them.
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
    const ssize_t n = libusb_get_device_list(ctx_, &list_);
    for (ssize_t k = 0; k < n; ++k) {
        if (libusb_get_bus_number(list_[k]) == Bus().BusNumber(i) &&
            libusb_get_device_address(list_[k]) == sim::EmulatedUsbBus::DeviceAddress()) {
            return list_[k];
        }
    }
    return nullptr;
}

libusb_device_handle* LibusbTest::Open(int i) {
    libusb_device* dev = Find(i);
    if (dev == nullptr) return nullptr;
    libusb_device_handle* h = nullptr;
    if (libusb_open(dev, &h) != 0) return nullptr;
    handles_.push_back(h);
    return h;
}

bool LibusbTest::HandleEventsUntil(const std::function<bool()>& done) {
    // 100 rounds of at most 100 ms give the ten-second limit.
    for (int round = 0; round < 100 && !done(); ++round) {
        timeval tv{0, 100000};
        libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
    }
    return done();
}

int ReadRegister(libusb_device_handle* h, uint16_t address, uint32_t* value) {
    uint8_t bytes[4] = {};
    const int r = libusb_control_transfer(h, 0xC0, 0xE3, address, 0, bytes, 4, 1000);
    // The bytes start zeroed, so a failed request leaves *value at 0.
    std::memcpy(value, bytes, 4);
    return r;
}

int WriteRegister(libusb_device_handle* h, uint16_t address, uint32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    return libusb_control_transfer(h, 0x40, 0xE3, address, 0, bytes, 4, 1000);
}

}  // namespace usbemu_test
