#pragma once
// Tests that drive emulated instruments through the real libusb in this process. One
// bus serves the whole test program (created before the first libusb context); every
// test has its own libusb context and unplugs the instruments it added.

#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulated_usb_bus.h"
#include "fake_instrument.h"

namespace usbemu_test {

sim::EmulatedUsbBus& Bus();

// Runs a program (argv[0] its path) with the bus's environment for child processes; its
// exit code, or -1 when it did not run or did not exit.
int RunChild(std::vector<std::string> argv);

class LibusbTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs in a fake instrument; returns its bus index.
    int Plug(std::shared_ptr<sim::UsbDeviceModel> model, const sim::UsbLinkOptions& options = {});
    std::shared_ptr<FakeInstrument> PlugFake(const sim::UsbLinkOptions& options = {},
                                             uint16_t bulkMaxPacket = 1024);
    // The libusb device of instrument i, or null.
    libusb_device* Find(int i);
    // Opens instrument i (the handle is closed at the end of the test).
    libusb_device_handle* Open(int i);
    // Handles events until `done` holds; false after about 10 s without it.
    bool HandleEventsUntil(const std::function<bool()>& done);

    libusb_context* ctx_ = nullptr;
    std::vector<libusb_device_handle*> handles_;
    std::vector<int> plugged_;
    libusb_device** list_ = nullptr;
};

// Reads a 32-bit register of the fake instrument through vendor request 0xE3.
int ReadRegister(libusb_device_handle* h, uint16_t address, uint32_t* value);
int WriteRegister(libusb_device_handle* h, uint16_t address, uint32_t value);

}  // namespace usbemu_test
