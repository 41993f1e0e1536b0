// Makes a bus with one instrument, prints its testbed directory and leaves with exit()
// while the bus is still alive (exit() runs no destructors of main's locals).

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "emulated_usb_bus.h"
#include "fake_instrument.h"

int main(int, char** argv) {
    sim::EmulatedUsbBus::EnsurePreload(argv);
    sim::EmulatedUsbBus bus;
    bus.AddInstrument(std::make_shared<usbemu_test::FakeInstrument>("EXIT1"));
    std::printf("%s\n", bus.RootDir().c_str());
    std::fflush(stdout);
    std::exit(0);
}
