// WinUSB behind the driver-access layer. Every call here needs a device: with none
// attached, only the SetupAPI enumeration runs.

#include "winusb/winusb_kit.h"

#include <windows.h>
// clang-format off
#include <setupapi.h>
#include <usbspec.h>
#include <winusb.h>
// clang-format on

#include <cstring>

#include "product_ids.h"
#include "winusb/driver_version.h"

namespace winbackend {
namespace {

constexpr USHORT kLanguageEnglishUs = 0x0409;
// Load records at most this many pipes, so EndpointCount is at most 17: the control endpoint plus
// 16.
constexpr int kMaxPipes = 16;
// Bounds both the wait after an abort in the transfer destructor and the wait in Finish, so
// collecting a transfer that never completes blocks for at most 5 s per wait.
constexpr DWORD kCancelWaitMs = 5000;

// Builds the Win32 GUID field by field from the product's interface GUID. The same GUID drives
// both the device-list query and the interface enumeration, so the two always agree.
GUID InterfaceGuid() {
    const product::InterfaceGuid& g = product::kDriverInterfaceGuid;
    GUID guid;
    guid.Data1 = g.data1;
    guid.Data2 = g.data2;
    guid.Data3 = g.data3;
    std::memcpy(guid.Data4, g.data4, sizeof guid.Data4);
    return guid;
}

// Owns one SetupAPI list of present devices that expose the interface. Copying is deleted so the
// list is destroyed exactly once. When SetupDiGetClassDevsA fails, the set holds
// INVALID_HANDLE_VALUE and the destructor frees nothing.
class DeviceInfoSet {
  public:
    DeviceInfoSet() {
        const GUID guid = InterfaceGuid();
        set_ = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    }
    ~DeviceInfoSet() {
        if (Valid()) SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return set_; }

  private:
    HDEVINFO set_;
};

// The version of the driver package installed for the device (the INF's DriverVer), as
// the device's driver list gives it with the installed driver selected.
bool InstalledDriverVersion(const DeviceInfoSet& set, SP_DEVINFO_DATA* info, uint32_t* version) {
    // The install parameters are read, changed and written back. DI_FLAGSEX_INSTALLEDDRIVER makes
    // the compatible-driver list built next contain only the installed driver, so entry 0 is that
    // driver. The list is destroyed before `found` is checked, so it is freed on both paths.
    SP_DEVINSTALL_PARAMS_A params = {};
    params.cbSize = sizeof params;
    if (!SetupDiGetDeviceInstallParamsA(set.Get(), info, &params)) return false;
    params.FlagsEx |= DI_FLAGSEX_INSTALLEDDRIVER;
    if (!SetupDiSetDeviceInstallParamsA(set.Get(), info, &params)) return false;
    if (!SetupDiBuildDriverInfoList(set.Get(), info, SPDIT_COMPATDRIVER)) return false;
    SP_DRVINFO_DATA_A driver = {};
    driver.cbSize = sizeof driver;
    const bool found = SetupDiEnumDriverInfoA(set.Get(), info, SPDIT_COMPATDRIVER, 0, &driver);
    SetupDiDestroyDriverInfoList(set.Get(), info, SPDIT_COMPATDRIVER);
    if (!found) return false;
    *version = TransportDriverVersion(static_cast<uint64_t>(driver.DriverVersion));
    return true;
}

// The interface path, the driver's address and the installed driver's version of
// device interface `n`; false at the end.
bool InterfaceEntry(const DeviceInfoSet& set, DWORD n, WinUsbKit::Entry* entry, bool* present) {
    // False means the enumeration has ended. True with *present false skips one interface whose
    // details could not be read, so a single unreadable interface does not stop Refresh from
    // seeing the later ones.
    const GUID guid = InterfaceGuid();
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &guid, n, &data)) return false;
    *present = false;
    DWORD required = 0;
    // This call only asks for the needed size; with no buffer it reports failure and fills
    // `required`. A size smaller than the fixed structure skips the entry.
    SetupDiGetDeviceInterfaceDetailA(set.Get(), &data, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return true;
    std::vector<char> storage(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // cbSize must be the size of the fixed structure, not of the whole allocation. The device path
    // is stored after it inside `storage`.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    SP_DEVINFO_DATA info = {};
    info.cbSize = sizeof info;
    if (!SetupDiGetDeviceInterfaceDetailA(set.Get(), &data, detail, required, nullptr, &info)) {
        return true;
    }
    DWORD value = 0;
    // Reset before the query because Refresh reuses one Entry for every interface. A device
    // without SPDRP_ADDRESS therefore gets 0. The value is cut to its low 8 bits.
    entry->address = 0;
    if (SetupDiGetDeviceRegistryPropertyA(set.Get(), &info, SPDRP_ADDRESS, nullptr,
                                          reinterpret_cast<BYTE*>(&value), sizeof value, nullptr)) {
        entry->address = static_cast<uint8_t>(value);
    }
    // When driverKnown is false, DriverVersion returns false, and GetDriverVersion answers with a
    // descriptor failure.
    entry->driverKnown = InstalledDriverVersion(set, &info, &entry->driverVersion);
    entry->path = detail->DevicePath;
    *present = true;
    return true;
}

// One overlapped bulk read with its own auto-reset event. pending_ stays true from a successful
// Begin until Finish collects a result. While it is true, destroying the object aborts the pipe
// and waits, because the driver still writes into the OVERLAPPED and the buffer.
class WinUsbTransfer : public KitTransfer {
  public:
    WinUsbTransfer(WINUSB_INTERFACE_HANDLE usb) : usb_(usb) {
        overlapped_.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~WinUsbTransfer() override {
        if (pending_) {
            // Still in flight: it must end before its OVERLAPPED and buffer go away.
            WinUsb_AbortPipe(usb_, pipe_);
            DWORD bytes = 0;
            if (WaitForSingleObject(overlapped_.hEvent, kCancelWaitMs) == WAIT_OBJECT_0) {
                WinUsb_GetOverlappedResult(usb_, &overlapped_, &bytes, FALSE);
            }
        }
        if (overlapped_.hEvent != nullptr) CloseHandle(overlapped_.hEvent);
    }
    // Fails when the event could not be created. WinUsb_ReadPipe returns FALSE with
    // ERROR_IO_PENDING for a queued read. Both a queued read and an immediate completion set
    // pending_, because the event is signalled either way and Finish collects both.
    bool Begin(UCHAR pipe, void* data, int bytes) {
        if (overlapped_.hEvent == nullptr) return false;
        pipe_ = pipe;
        if (!WinUsb_ReadPipe(usb_, pipe, static_cast<PUCHAR>(data), static_cast<ULONG>(bytes),
                             nullptr, &overlapped_) &&
            GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        pending_ = true;
        return true;
    }
    bool Wait(int timeoutMs) {
        if (!pending_) return true;
        // The result of a successful wait is kept. The auto-reset event is cleared by the wait
        // that sees it, so a second WaitForSingleObject would block until timeout even though the
        // transfer is done.
        if (!signalled_) {
            signalled_ = WaitForSingleObject(overlapped_.hEvent, static_cast<DWORD>(timeoutMs)) ==
                         WAIT_OBJECT_0;
        }
        return signalled_;
    }
    // Returns -1 and leaves pending_ true on a timeout or ERROR_IO_INCOMPLETE, so the destructor
    // still aborts the pipe. Otherwise it returns the byte count, or -1 for a failed read.
    int Finish() {
        // After an abort the transfer ends soon: wait for it, bounded.
        if (!Wait(static_cast<int>(kCancelWaitMs))) return -1;  // the destructor cancels it
        DWORD bytes = 0;
        const BOOL ok = WinUsb_GetOverlappedResult(usb_, &overlapped_, &bytes, FALSE);
        if (!ok && GetLastError() == ERROR_IO_INCOMPLETE) return -1;
        pending_ = false;
        return ok ? static_cast<int>(bytes) : -1;
    }

  private:
    WINUSB_INTERFACE_HANDLE usb_;
    OVERLAPPED overlapped_ = {};
    UCHAR pipe_ = 0;
    bool pending_ = false;
    bool signalled_ = false;
};

// Owns the file handle and the WinUSB handle; the WinUSB handle is freed before the file is
// closed. Load must succeed before any other call, because it fills descriptor_ and pipes_, and
// every endpoint method indexes pipes_.
class WinUsbDevice : public KitDevice {
  public:
    WinUsbDevice(HANDLE file, WINUSB_INTERFACE_HANDLE usb, const WinUsbKit::Entry& entry)
        : file_(file), usb_(usb), entry_(entry) {}
    ~WinUsbDevice() override {
        WinUsb_Free(usb_);
        CloseHandle(file_);
    }

    bool Load() {
        ULONG got = 0;
        if (!WinUsb_GetDescriptor(usb_, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0,
                                  reinterpret_cast<PUCHAR>(&descriptor_), sizeof descriptor_,
                                  &got) ||
            got < sizeof descriptor_) {
            return false;
        }
        USB_INTERFACE_DESCRIPTOR iface = {};
        if (!WinUsb_QueryInterfaceSettings(usb_, 0, &iface)) return false;
        for (UCHAR i = 0; i < iface.bNumEndpoints && i < kMaxPipes; ++i) {
            WINUSB_PIPE_INFORMATION pipe = {};
            if (!WinUsb_QueryPipe(usb_, 0, i, &pipe)) return false;
            pipes_.push_back(pipe);
        }
        return true;
    }

    uint16_t VendorId() const override { return descriptor_.idVendor; }
    uint16_t ProductId() const override { return descriptor_.idProduct; }
    uint8_t Address() const override { return entry_.address; }
    uint16_t Release() const override { return descriptor_.bcdDevice; }
    bool DriverVersion(uint32_t* version) const override {
        *version = entry_.driverVersion;
        return entry_.driverKnown;
    }
    bool HandleValid() const override { return file_ != INVALID_HANDLE_VALUE; }
    void* Handle() const override { return file_; }

    // A descriptor index of 0 means the device has no such string. buffer[0] is the length the
    // descriptor claims, capped at the bytes received. Text is read from offset 2 as little-endian
    // UTF-16 units. For example, a length of 10 gives units at 2, 4, 6 and 8: four characters. An
    // odd last byte is dropped.
    bool String(KitString which, std::u16string* text) override {
        const UCHAR index = which == KitString::Manufacturer ? descriptor_.iManufacturer
                            : which == KitString::Product    ? descriptor_.iProduct
                                                             : descriptor_.iSerialNumber;
        if (index == 0) return false;
        UCHAR buffer[256] = {};
        ULONG got = 0;
        if (!WinUsb_GetDescriptor(usb_, USB_STRING_DESCRIPTOR_TYPE, index, kLanguageEnglishUs,
                                  buffer, sizeof buffer, &got) ||
            got < 2) {
            return false;
        }
        const ULONG length = buffer[0] < got ? buffer[0] : got;
        text->clear();
        for (ULONG i = 2; i + 1 < length; i += 2) {
            text->push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
        }
        return true;
    }

    // Kit endpoint 0 is the control endpoint and endpoint k maps to pipes_[k - 1]. With 2 pipes
    // the count is 3, so KitEndpoint accepts transport endpoints 0 and 1.
    int EndpointCount() const override { return static_cast<int>(pipes_.size()) + 1; }
    uint16_t MaxPacketSize(int endpoint) const override {
        if (endpoint == 0) return descriptor_.bMaxPacketSize0;
        return pipes_[static_cast<size_t>(endpoint - 1)].MaximumPacketSize;
    }

    int Control(bool in, uint8_t request, uint16_t value, uint16_t index, void* data,
                uint16_t length, int timeoutMs) override {
        // The pipe-0 timeout policy is set only when the timeout changes. controlTimeoutMs_ starts
        // at -1, so the first call always sets it.
        if (timeoutMs != controlTimeoutMs_) {
            ULONG timeout = static_cast<ULONG>(timeoutMs);
            WinUsb_SetPipePolicy(usb_, 0, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout);
            controlTimeoutMs_ = timeoutMs;
        }
        WINUSB_SETUP_PACKET setup = {};
        setup.RequestType = in ? 0xC0 : 0x40;  // vendor, to the device
        setup.Request = request;
        setup.Value = value;
        setup.Index = index;
        setup.Length = length;
        ULONG got = 0;
        if (!WinUsb_ControlTransfer(usb_, setup, static_cast<PUCHAR>(data), length, &got,
                                    nullptr)) {
            return -1;
        }
        return static_cast<int>(got);
    }
    int Bulk(int endpoint, void* data, int bytes) override {
        // Bit 7 of the pipe ID marks an IN endpoint, which chooses a read over a write. With no
        // OVERLAPPED the call returns only when the transfer ends.
        const UCHAR pipe = Pipe(endpoint);
        ULONG got = 0;
        const BOOL ok = (pipe & 0x80) != 0
                            ? WinUsb_ReadPipe(usb_, pipe, static_cast<PUCHAR>(data),
                                              static_cast<ULONG>(bytes), &got, nullptr)
                            : WinUsb_WritePipe(usb_, pipe, static_cast<PUCHAR>(data),
                                               static_cast<ULONG>(bytes), &got, nullptr);
        return ok ? static_cast<int>(got) : -1;
    }

    // Returns nullptr when the read cannot be queued. The unused transfer is then destroyed and
    // its event closed.
    std::unique_ptr<KitTransfer> Begin(int endpoint, void* data, int bytes) override {
        auto transfer = std::make_unique<WinUsbTransfer>(usb_);
        if (!transfer->Begin(Pipe(endpoint), data, bytes)) return nullptr;
        return transfer;
    }
    bool Wait(KitTransfer& transfer, int timeoutMs) override {
        return static_cast<WinUsbTransfer&>(transfer).Wait(timeoutMs);
    }
    // Takes ownership. The transfer is destroyed on return; if it is still pending, its destructor
    // aborts the pipe and waits for it.
    int Finish(std::unique_ptr<KitTransfer> transfer) override {
        return static_cast<WinUsbTransfer&>(*transfer).Finish();
    }

    bool SetTimeout(int endpoint, int timeoutMs) override {
        ULONG timeout = static_cast<ULONG>(timeoutMs);
        return WinUsb_SetPipePolicy(usb_, Pipe(endpoint), PIPE_TRANSFER_TIMEOUT, sizeof timeout,
                                    &timeout) != FALSE;
    }
    bool Reset(int endpoint) override { return WinUsb_ResetPipe(usb_, Pipe(endpoint)) != FALSE; }
    bool Abort(int endpoint) override { return WinUsb_AbortPipe(usb_, Pipe(endpoint)) != FALSE; }

  private:
    UCHAR Pipe(int endpoint) const { return pipes_[static_cast<size_t>(endpoint - 1)].PipeId; }

    HANDLE file_;
    WINUSB_INTERFACE_HANDLE usb_;
    WinUsbKit::Entry entry_;
    USB_DEVICE_DESCRIPTOR descriptor_ = {};
    std::vector<WINUSB_PIPE_INFORMATION> pipes_;
    int controlTimeoutMs_ = -1;
};

}  // namespace

// Rebuilds list_ from scratch. Indexes given to Key, Address and Open refer to this list until the
// next Refresh. The result is 0 when the SetupAPI query fails.
int WinUsbKit::Refresh() {
    list_.clear();
    DeviceInfoSet set;
    if (!set.Valid()) return 0;
    Entry entry;
    bool present = false;
    for (DWORD n = 0; InterfaceEntry(set, n, &entry, &present); ++n) {
        if (present) list_.push_back(entry);
    }
    return static_cast<int>(list_.size());
}

std::string WinUsbKit::Key(int n) const {
    return n >= 0 && n < static_cast<int>(list_.size()) ? list_[n].path : std::string();
}

uint8_t WinUsbKit::Address(int n) const {
    return n >= 0 && n < static_cast<int>(list_.size()) ? list_[n].address : 0;
}

KitOpen WinUsbKit::Open(int n, std::unique_ptr<KitDevice>* device) {
    if (n < 0 || n >= static_cast<int>(list_.size())) return KitOpen::Failed;
    // FILE_FLAG_OVERLAPPED is needed for the overlapped reads that WinUsbTransfer queues on this
    // handle. Access denied is reported apart from other failures.
    HANDLE file = CreateFileA(list_[n].path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_ACCESS_DENIED ? KitOpen::AccessDenied : KitOpen::Failed;
    }
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    if (!WinUsb_Initialize(file, &usb)) {
        CloseHandle(file);
        return KitOpen::Failed;
    }
    auto opened = std::make_unique<WinUsbDevice>(file, usb, list_[n]);
    // On failure the device object is destroyed here, which frees the WinUSB handle and closes the
    // file.
    if (!opened->Load()) return KitOpen::Failed;
    *device = std::move(opened);
    return KitOpen::Opened;
}

}  // namespace winbackend
