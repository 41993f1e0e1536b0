#pragma once
// Emulated USB instruments under the real libusb. The bus owns a umockdev testbed (a
// private sysfs and /dev under $TMPDIR) and plugs instruments into it: each one gets a
// root hub "usbN" and the device "N-1" (bus N, address 2) with the sysfs attributes and
// descriptors libusb reads, and a device node whose usbfs ioctls a UsbfsDevice serves
// from its UsbDeviceModel.
//
// Programs see the instruments when they run with umockdev's preload library and the
// testbed's UMOCKDEV_DIR: either in this very process (LD_PRELOAD set when it started;
// the bus sets UMOCKDEV_DIR) or in child processes started with ChildEnvironment().
//
// One bus per process, created before libusb is first initialised and kept while
// libusb runs: libusb follows the testbed through its hot-plug monitor.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "usb_device_model.h"
#include "usbfs_device.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace sim {

class EmulatedUsbBus {
  public:
    EmulatedUsbBus();
    // Removes every instrument and the testbed's directory.
    ~EmulatedUsbBus();
    EmulatedUsbBus(const EmulatedUsbBus&) = delete;
    EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

    // Plugs in an instrument; returns its number (0, 1, ... in the order added).
    int AddInstrument(std::shared_ptr<UsbDeviceModel> model, const UsbLinkOptions& options = {});
    // Pulls the plug of instrument i: pending transfers end with "no device", libusb
    // gets a "remove" event and the device leaves sysfs. False when i is unknown or
    // already unplugged. A model whose Connected() turns false is unplugged the same way.
    bool Unplug(int i);
    // Plugs the model of unplugged instrument i in again, as a real instrument comes
    // back: a new device on a bus of its own. Returns its number, or -1 when i is not
    // unplugged. (The model must report itself connected again, e.g. Instrument::Replug.)
    int Replug(int i);
    int Count() const;

    UsbfsDevice& Device(int i);
    int BusNumber(int i) const { return i + 1; }
    static int DeviceAddress() { return 2; }
    // "/dev/bus/usb/BBB/002", as programs open it.
    std::string DeviceNode(int i) const;
    std::string RootDir() const { return root_; }

    // The umockdev preload library, for LD_PRELOAD.
    static const char* PreloadLibrary() { return "libumockdev-preload.so.0"; }
    // True when this process runs with the preload library; a bus needs it.
    static bool PreloadActive();
    // For programs that make a bus themselves (benchmarks, tools): when the preload
    // library is missing, runs this program again with it (argv as main got it) and
    // does not return; returns when it is there (or the restart failed: PreloadActive
    // then says so).
    static void EnsurePreload(char** argv);
    // This process's environment with what a child needs to see the instruments:
    // UMOCKDEV_DIR, the preload library first in LD_PRELOAD and, for sanitizer builds,
    // verify_asan_link_order=0 in ASAN_OPTIONS.
    std::vector<std::string> ChildEnvironment() const;

  private:
    struct Slot;
    void RemoveFromTestbed(int i);
    std::string SysfsDir(const std::string& syspath) const { return root_ + syspath; }

    UMockdevTestbed* testbed_ = nullptr;
    std::string root_;
    mutable std::mutex mutex_;  // the testbed and the slots
    std::vector<std::unique_ptr<Slot>> slots_;
    std::shared_ptr<std::atomic<bool>> closing_;
};

}  // namespace sim
