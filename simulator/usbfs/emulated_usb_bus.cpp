/*
 * Builds an emulated USB bus inside a umockdev testbed so that libusb, running under umockdev's
 * preload library, finds and opens the emulated instruments. Each instrument gets its own bus with
 * a root hub at address 1 and the device on port 1. The sysfs attributes, uevent properties and
 * descriptor blobs are written before the device is announced, and a UsbfsDevice is attached as
 * the ioctl handler of the device node. Slots record each instrument. Unplug, or a model
 * disconnect, removes a device from the testbed, and Replug adds the same model again as a new
 * slot. One mutex guards the slots and the testbed pointer. A closing flag, shared with the
 * disconnect callbacks, stops those callbacks once destruction starts. Testbed directories are
 * also registered for removal at process exit.
 */
#include "emulated_usb_bus.h"

#include <dlfcn.h>
#include <ftw.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace sim {
namespace {

// The text is limited to 31 characters, which is ample for one unsigned value.
std::string Format(const char* format, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void MakeDirs(const std::string& path) {
    // Creates each ancestor in turn, ignoring errors such as an existing directory: "/a/b/c" tries
    // "/", then "/a", then "/a/b", and finally the full path after the loop.
    for (size_t pos = 1; pos != std::string::npos; pos = path.find('/', pos + 1)) {
        mkdir(path.substr(0, pos).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A write failure is silent; the file may then be missing or short.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Used with FTW_DEPTH, so the entries of a directory are removed before the directory itself. A
// nonzero return from remove() stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

void RemoveTree(const std::string& path) {
    // FTW_PHYS stops the walk from following symlinks out of the tree, and 16 caps the directories
    // nftw keeps open at once.
    if (!path.empty()) nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Adds a device whose "descriptors" attribute is in place before umockdev announces it,
// so that libusb never reads a device without its descriptors.
std::string AddDevice(UMockdevTestbed* testbed, const std::string& root, const char* name,
                      const char* parent, const std::vector<uint8_t>& descriptors,
                      std::vector<std::string> attributes, std::vector<std::string> properties) {
    // Without a parent the device sits directly under /sys/devices, as a root hub does here.
    const std::string syspath =
        std::string(parent != nullptr ? parent : "/sys/devices") + "/" + name;
    MakeDirs(root + syspath);
    WriteFile(root + syspath + "/descriptors", descriptors);
    // values end with a newline, as the kernel writes them
    for (size_t i = 1; i < attributes.size(); i += 2) attributes[i] += "\n";
    std::vector<gchar*> attrs;
    // Both arrays point into the strings of the vectors and end in a null pointer. The strings
    // live until this function returns, after umockdev has used them.
    for (auto& a : attributes) attrs.push_back(const_cast<gchar*>(a.c_str()));
    attrs.push_back(nullptr);
    std::vector<gchar*> props;
    for (auto& p : properties) props.push_back(const_cast<gchar*>(p.c_str()));
    props.push_back(nullptr);
    gchar* added =
        umockdev_testbed_add_devicev(testbed, "usb", name, parent, attrs.data(), props.data());
    // A refused device yields an empty path, which AddInstrument treats as failure.
    std::string result = added != nullptr ? added : "";
    g_free(added);
    return result;
}

const char* VersionText(UsbSpeed speed) {
    return speed == UsbSpeed::kSuper ? " 3.20" : speed == UsbSpeed::kHigh ? " 2.00" : " 1.10";
}

std::vector<std::string> CommonAttributes(const UsbDescriptors& d, unsigned bus, unsigned address) {
    // The numbers come from the standard device descriptor: bytes 8–9 idVendor, 10–11 idProduct
    // and 12–13 bcdDevice, all little-endian, plus byte 4 bDeviceClass and byte 7 bMaxPacketSize0.
    // For example, bytes 0x34, 0x12 give idVendor "1234".
    const uint8_t* dev = d.device.data();
    // name and value pairs
    // clang-format off
    return {"busnum", Format("%u", bus),
            "devnum", Format("%u", address),
            "speed", SpeedSysfsText(d.speed),
            "idVendor", Format("%04x", static_cast<unsigned>(dev[8] | (dev[9] << 8))),
            "idProduct", Format("%04x", static_cast<unsigned>(dev[10] | (dev[11] << 8))),
            "bcdDevice", Format("%04x", static_cast<unsigned>(dev[12] | (dev[13] << 8))),
            "bDeviceClass", Format("%02x", dev[4]),
            "bMaxPacketSize0", Format("%u", dev[7]),
            "bNumConfigurations", "1",
            "bConfigurationValue", "1",
            "bNumInterfaces", " 1",
            "version", VersionText(d.speed),
            "authorized", "1"};
    // clang-format on
}

std::vector<std::string> CommonProperties(const UsbDescriptors& d, unsigned bus, unsigned address) {
    const uint8_t* dev = d.device.data();
    char product[64];
    // Unlike the sysfs attributes, PRODUCT uses hex without zero padding: 0x0abc prints as "abc".
    std::snprintf(product, sizeof product, "%x/%x/%x", dev[8] | (dev[9] << 8),
                  dev[10] | (dev[11] << 8), dev[12] | (dev[13] << 8));
    // name and value pairs
    // clang-format off
    return {"DEVNAME", "/dev/bus/usb/" + Format("%03u", bus) + "/" + Format("%03u", address),
            "DEVTYPE", "usb_device",
            "BUSNUM",  Format("%03u", bus),
            "DEVNUM",  Format("%03u", address),
            "PRODUCT", product,
            "DRIVER",  "usb"};
    // clang-format on
}

// Testbeds of buses still alive when the process exits (a bus kept in a static, a
// program that calls exit): their directories go at exit all the same. Plain arrays,
// so that nothing here is destroyed before a static bus is.
constexpr int kMaxLiveBuses = 16;
std::mutex g_liveMutex;
// There are 16 fixed slots of 512 characters. A root that does not fit, or that arrives when all
// slots are taken, is not registered and is not cleaned at exit.
char g_liveRoots[kMaxLiveBuses][512];

// Runs from atexit and also empties each slot, so a later call finds nothing left to remove.
void RemoveLiveRoots() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (auto& root : g_liveRoots) {
        if (root[0] != '\0') RemoveTree(root);
        root[0] = '\0';
    }
}

void RegisterLiveRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    // The static initialiser registers the exit handler only once, on the first registration.
    static const bool registered = std::atexit(RemoveLiveRoots) == 0;
    (void)registered;
    if (root.size() >= sizeof g_liveRoots[0]) return;
    for (auto& slot : g_liveRoots) {
        if (slot[0] == '\0') {
            std::memcpy(slot, root.c_str(), root.size() + 1);
            return;
        }
    }
}

void UnregisterLiveRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (auto& slot : g_liveRoots) {
        // Compares the string with each slot's C text and clears every slot that matches.
        if (root == slot) slot[0] = '\0';
    }
}

}  // namespace

struct EmulatedUsbBus::Slot {
    std::string node;  // as clients open it
    std::string hubPath;
    std::string devicePath;
    std::unique_ptr<UsbfsDevice> device;
    std::shared_ptr<UsbDeviceModel> model;
    UsbLinkOptions options;
    bool present = true;
    bool attached = false;
    bool replugged = false;  // its model is on the bus again, as another instrument
};

// The closing flag sits in a shared_ptr so that disconnect callbacks holding a copy can still read
// it after the bus is gone.
EmulatedUsbBus::EmulatedUsbBus() : closing_(std::make_shared<std::atomic<bool>>(false)) {
    // umockdev looks at a new device's parent through the preload library's view of /sys
    if (!PreloadActive()) {
        throw std::runtime_error(std::string("the emulated USB bus needs LD_PRELOAD=") +
                                 PreloadLibrary());
    }
    testbed_ = umockdev_testbed_new();  // also points UMOCKDEV_DIR of this process at it
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    root_ = root;
    g_free(root);
    RegisterLiveRoot(root_);
}

EmulatedUsbBus::~EmulatedUsbBus() {
    // Set first, so that a disconnect callback arriving during teardown does not call
    // RemoveFromTestbed on a bus being destroyed.
    closing_->store(true);
    UMockdevTestbed* testbed = nullptr;
    std::vector<std::unique_ptr<Slot>> slots;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        testbed = testbed_;
        testbed_ = nullptr;
        // The slots and testbed are taken out under the lock, and the slow teardown runs outside
        // it.
        slots.swap(slots_);
    }
    // The testbed goes first: its worker thread stops calling the devices' handlers.
    for (const auto& slot : slots) {
        if (slot->attached) umockdev_testbed_detach_ioctl(testbed, slot->node.c_str(), nullptr);
    }
    // Dropping the testbed after detaching each attached node stops its worker thread from calling
    // the handlers before the devices are destroyed.
    g_object_unref(testbed);
    slots.clear();  // outside the lock: a streaming thread may be waiting for it
    RemoveTree(root_);
    // Unregistering after removal keeps the exit handler from walking a tree that is already gone.
    UnregisterLiveRoot(root_);
}

bool EmulatedUsbBus::PreloadActive() {
    // loaded already (by LD_PRELOAD) or not at all: RTLD_NOLOAD never loads it
    void* preload = dlopen(PreloadLibrary(), RTLD_NOW | RTLD_NOLOAD);
    if (preload == nullptr) return false;
    dlclose(preload);
    return true;
}

void EmulatedUsbBus::EnsurePreload(char** argv) {
    // The marker survives the exec, so the restarted process returns here even if the preload is
    // still inactive, and clears the marker.
    static const char kMarker[] = "TS770_UMOCKDEV_RESTARTED";
    if (PreloadActive() || getenv(kMarker) != nullptr) {
        unsetenv(kMarker);
        return;
    }
    const char* old = getenv("LD_PRELOAD");
    std::string preload = PreloadLibrary();
    // The preload library goes first, and any libraries already listed are kept after it.
    if (old != nullptr && *old != '\0') preload += std::string(":") + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv(kMarker, "1", 1);  // no loop when the library cannot be loaded
    // execv returns only on failure; the process then clears the marker and carries on without the
    // preload.
    execv("/proc/self/exe", argv);
    unsetenv(kMarker);
}

int EmulatedUsbBus::AddInstrument(std::shared_ptr<UsbDeviceModel> model,
                                  const UsbLinkOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The new slot's index is the current slot count. Each index maps to its own bus through
    // BusNumber, while DeviceAddress is the same for every device.
    const int index = static_cast<int>(slots_.size());
    const unsigned bus = static_cast<unsigned>(BusNumber(index));
    const unsigned address = static_cast<unsigned>(DeviceAddress());
    auto slot = std::make_unique<Slot>();
    slot->model = model;
    slot->options = options;
    const std::string node = DeviceNode(index);
    slot->node = node;
    MakeDirs(root_ + node.substr(0, node.rfind('/')));
    // The device gets the node path with ".new", which is renamed over the node once the device is
    // added.
    slot->device = std::make_unique<UsbfsDevice>(std::move(model), options, root_ + node + ".new");

    const UsbDescriptors& d = slot->device->Descriptors();
    const UsbDescriptors hub = BuildRootHubDescriptors(d.speed);
    const std::string hubName = Format("usb%u", bus);
    auto hubAttributes = CommonAttributes(hub, bus, 1);
    // Root hub at devpath 0 with one port, into which the instrument goes.
    hubAttributes.insert(hubAttributes.end(), {"devpath", "0", "maxchild", "1"});
    slot->hubPath = AddDevice(testbed_, root_, hubName.c_str(), nullptr, hub.SysfsBlob(),
                              hubAttributes, CommonProperties(hub, bus, 1));

    const UsbIdentity& id = slot->device->Identity();
    auto attributes = CommonAttributes(d, bus, address);
    // The device sits on port 1 with no children. Its string descriptors are also exposed as sysfs
    // attributes.
    attributes.insert(attributes.end(),
                      {"devpath", "1", "maxchild", "0", "manufacturer", id.manufacturer, "product",
                       id.product, "serial", id.serial});
    // The kernel-style name is bus, dash, port: bus 3 gives "3-1".
    const std::string name = Format("%u-1", bus);
    // The node's ioctl socket listens before the device is listed: a client that finds
    // the device at once (a replug while it polls) must be able to open it.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), slot->device->Handler(), &error)) {
        std::string message = error != nullptr ? error->message : "attach failed";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("umockdev: " + message);
    }
    // The node is put in place before the device is announced: the pipe was made
    // beside it and is renamed over the plain file umockdev creates.
    slot->devicePath = AddDevice(testbed_, root_, name.c_str(), slot->hubPath.c_str(),
                                 d.SysfsBlob(), attributes, CommonProperties(d, bus, address));
    // On any failure the ioctl handler is detached and an exception is thrown. The slot is never
    // pushed, so no index is used up.
    if (slot->hubPath.empty() || slot->devicePath.empty() ||
        rename((root_ + node + ".new").c_str(), (root_ + node).c_str()) != 0) {
        umockdev_testbed_detach_ioctl(testbed_, node.c_str(), nullptr);
        throw std::runtime_error("umockdev refused the emulated instrument");
    }
    slot->attached = true;
    auto closing = closing_;
    // A disconnect reported by the model removes the device from the testbed as an unplug does.
    // The callback checks the shared flag before touching this.
    slot->device->OnModelDisconnect([this, closing, index] {
        if (!closing->load()) RemoveFromTestbed(index);
    });
    slots_.push_back(std::move(slot));
    return index;
}

bool EmulatedUsbBus::Unplug(int i) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (i < 0 || i >= static_cast<int>(slots_.size()) || !slots_[i]->present) return false;
        // The lock is released before RemoveFromTestbed, which takes the same non-recursive mutex
        // again.
        slots_[i]->device->Unplug();
    }
    RemoveFromTestbed(i);
    return true;
}

void EmulatedUsbBus::RemoveFromTestbed(int i) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (testbed_ == nullptr || i < 0 || i >= static_cast<int>(slots_.size())) return;
    Slot& slot = *slots_[i];
    // The present flag makes removal happen once, whether Unplug or the disconnect callback gets
    // here first.
    if (!slot.present) return;
    slot.present = false;
    // The remove uevent goes out while the device still exists, and then its sysfs entries are
    // removed.
    umockdev_testbed_uevent(testbed_, slot.devicePath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, slot.devicePath.c_str());
}

int EmulatedUsbBus::Replug(int i) {
    std::shared_ptr<UsbDeviceModel> model;
    UsbLinkOptions options;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (i < 0 || i >= static_cast<int>(slots_.size())) return -1;
        Slot& slot = *slots_[i];
        // A slot can be replugged only after it has been removed, and only once. The new
        // instrument gets a new index and bus, and -1 is returned otherwise.
        if (slot.present || slot.replugged) return -1;
        slot.replugged = true;
        model = slot.model;
        options = slots_[i]->options;
    }
    // Called after the lock is released, because AddInstrument takes the same lock.
    return AddInstrument(std::move(model), options);
}

int EmulatedUsbBus::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(slots_.size());
}

UsbfsDevice& EmulatedUsbBus::Device(int i) {
    std::lock_guard<std::mutex> lock(mutex_);
    // at() throws for a bad index. The returned reference stays valid after the lock is released
    // for as long as the slot exists.
    return *slots_.at(static_cast<size_t>(i))->device;
}

std::string EmulatedUsbBus::DeviceNode(int i) const {
    return "/dev/bus/usb/" + Format("%03u", static_cast<unsigned>(BusNumber(i))) + "/" +
           Format("%03u", static_cast<unsigned>(DeviceAddress()));
}

// Copies this process's environment for a child, except UMOCKDEV_DIR, LD_PRELOAD and ASAN_OPTIONS,
// which are rebuilt so the child sees this bus's testbed through the preload library.
std::vector<std::string> EmulatedUsbBus::ChildEnvironment() const {
    std::vector<std::string> env;
    std::string preload = PreloadLibrary();
    std::string asan = "verify_asan_link_order=0";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            const std::string rest = entry.substr(11);
            // An LD_PRELOAD without the umockdev preload is appended after it: "libx.so" becomes
            // the preload library, ":", then "libx.so". One that already names it is used as it
            // stands.
            if (rest.find("libumockdev-preload") == std::string::npos && !rest.empty()) {
                preload += ":" + rest;
            } else if (!rest.empty()) {
                preload = rest;
            }
        } else if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            // verify_asan_link_order=0 goes after the existing options. It turns off
            // AddressSanitizer's check that its runtime comes first among the loaded libraries.
            asan = entry.substr(13) + ":" + asan;
        } else if (entry.rfind("UMOCKDEV_DIR=", 0) != 0) {
            env.push_back(entry);
        }
    }
    // Points the child at this bus's testbed root in place of any inherited UMOCKDEV_DIR.
    env.push_back("UMOCKDEV_DIR=" + root_);
    env.push_back("LD_PRELOAD=" + preload);
    env.push_back("ASAN_OPTIONS=" + asan);
    return env;
}

}  // namespace sim
