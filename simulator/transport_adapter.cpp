/*
 * Stands in for the USB library's transport table. While a TransportAdapter exists, each function
 * pointer in g_transport points at a plain slot function here, which forwards to the active
 * adapter through g_active, or returns kUsbNotOpen when there is none. Each Do method builds a
 * SlotCall, checks for an injected fault first, then checks the device index and open state, acts
 * on the attached Instrument, and passes the call to Record, which stores it when recording is on
 * and returns its result. Device state, faults and the call list are guarded by mutex_; the
 * instrument itself is called without that lock.
 */
#include "transport_adapter.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace sim {

namespace {

// Slot functions are plain function pointers with no state, so they reach the adapter only through
// this pointer, which is null outside an adapter's life.
std::atomic<TransportAdapter*> g_active{nullptr};

// The slot functions: plain functions that forward to the active adapter.
template <typename F>
int Forward(F f) {
    // The pointer is loaded once per call. With no adapter the call is neither recorded nor
    // checked for faults.
    TransportAdapter* a = g_active.load();
    return a != nullptr ? f(*a) : kUsbNotOpen;
}

int SOpen(int d, int fl, const char* dr, uint16_t v, uint16_t p, char* pr, char* s) {
    return Forward([&](TransportAdapter& a) { return a.DoOpen(d, fl, dr, v, p, pr, s); });
}
int SDriverVersion(int d, int* v) {
    return Forward([&](TransportAdapter& a) { return a.DoDriverVersion(d, v); });
}
int SFwVersion(int d, int16_t* ma, int16_t* mi) {
    return Forward([&](TransportAdapter& a) { return a.DoFwVersion(d, ma, mi); });
}
int SNotify(int d, void* w, void** n) {
    return Forward([&](TransportAdapter& a) { return a.DoRegisterNotification(d, w, n); });
}
int SMaxPacket(int d, int e, uint16_t* s) {
    return Forward([&](TransportAdapter& a) { return a.DoMaxPacketSize(d, e, s); });
}
int SString(int d, int sel, char* t) {
    return Forward([&](TransportAdapter& a) { return a.DoStringDescriptor(d, sel, t); });
}
int SVendor(int d, int in, uint8_t r, uint16_t v, uint16_t i, uint16_t l, void* b) {
    return Forward([&](TransportAdapter& a) { return a.DoVendorRequest(d, in, r, v, i, l, b); });
}
int SBulkRead(int d, int e, int n, void* b) {
    return Forward([&](TransportAdapter& a) { return a.DoBulkRead(d, e, n, b); });
}
int SBulkTransfer(int d, int e, int n, void* b) {
    return Forward([&](TransportAdapter& a) { return a.DoBulkTransfer(d, e, n, b); });
}
// Reset and abort share DoCheckEndpoint; the slot number passed in keeps them apart in the call
// list and in fault matching.
int SReset(int d, int e) {
    return Forward(
        [&](TransportAdapter& a) { return a.DoCheckEndpoint(kSlotResetEndpoint, d, e); });
}
int SClose(int d) {
    return Forward([&](TransportAdapter& a) { return a.DoClose(d); });
}
int SIsOpen(int d) {
    return Forward([&](TransportAdapter& a) { return a.DoIsOpen(d); });
}
int SAbort(int d, int e) {
    return Forward(
        [&](TransportAdapter& a) { return a.DoCheckEndpoint(kSlotAbortEndpoint, d, e); });
}
int SProductId(int d, int16_t* p) {
    return Forward([&](TransportAdapter& a) { return a.DoProductId(d, p); });
}
// The buffers are ignored: nothing is written to them, and only faults and the record apply.
int SVersionStrings(int d, char*, char*, int, int*) {
    return Forward([&](TransportAdapter& a) { return a.DoTrivial(kSlotGetVersionStrings, d); });
}
int SNoOp(int d) {
    return Forward([&](TransportAdapter& a) { return a.DoTrivial(kSlotNoOperation, d); });
}
int STimeout(int d, int e, int ms) {
    return Forward([&](TransportAdapter& a) { return a.DoSetTimeout(d, e, ms); });
}
int SStart(int d, int e, int n, int m) {
    return Forward([&](TransportAdapter& a) { return a.DoStartBulkReads(d, e, n, m); });
}

// Empty or all-whitespace text gives an empty string, e.g. "  ab \n" gives "ab".
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Copies `text` into exactly `n` bytes: cut or zero-padded.
void CopyFixed(char* out, const std::string& text, size_t n) {
    std::memset(out, 0, n);
    std::memcpy(out, text.data(), std::min(n, text.size()));
}

SlotCall MakeCall(int slot, int devidx, std::vector<int64_t> args) {
    SlotCall call;
    call.slot = slot;
    call.devidx = devidx;
    call.args = std::move(args);
    return call;
}

}  // namespace

// saved_ copies the whole table, hostFlag included, before the slots are replaced, so the
// destructor brings the earlier table back. g_active is set only after every slot is in place.
TransportAdapter::TransportAdapter() : saved_(g_transport) {
    g_transport.UsbOpenDevice = SOpen;
    g_transport.UsbGetDriverVersion = SDriverVersion;
    g_transport.UsbGetFwVersion = SFwVersion;
    g_transport.UsbRegisterNotification = SNotify;
    g_transport.UsbGetMaxPacketSize = SMaxPacket;
    g_transport.UsbGetStringDescriptor = SString;
    g_transport.UsbVendorRequest = SVendor;
    g_transport.UsbBulkRead = SBulkRead;
    g_transport.UsbBulkTransfer = SBulkTransfer;
    g_transport.UsbResetEndpoint = SReset;
    g_transport.UsbCloseDevice = SClose;
    g_transport.UsbIsOpen = SIsOpen;
    g_transport.UsbAbortEndpoint = SAbort;
    g_transport.UsbGetProductId = SProductId;
    g_transport.UsbGetVersionStrings = SVersionStrings;
    g_transport.UsbNoOperation = SNoOp;
    g_transport.UsbSetTimeout = STimeout;
    g_transport.UsbStartBulkReads = SStart;
    g_active.store(this);
}

// g_active is cleared before the table is restored, so slot functions still running return
// kUsbNotOpen instead of reaching this adapter.
TransportAdapter::~TransportAdapter() {
    g_active.store(nullptr);
    g_transport = saved_;
}

TransportAdapter* TransportAdapter::Active() {
    return g_active.load();
}

// Out-of-range indexes are ignored silently here and in the other device setters.
void TransportAdapter::Attach(int devidx, Instrument* instrument) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!BadIndex(devidx)) devices_[devidx].instrument = instrument;
}

void TransportAdapter::Detach(int devidx) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Resetting the whole Device also drops the open, streaming and driver-version state.
    if (!BadIndex(devidx)) devices_[devidx] = Device{};
}

void TransportAdapter::Open(int devidx) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Marks the device open directly, without the connection, id and filter checks that DoOpen
    // makes.
    if (!BadIndex(devidx)) devices_[devidx].open = true;
}

void TransportAdapter::Close(int devidx) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!BadIndex(devidx)) devices_[devidx].open = false;
}

bool TransportAdapter::IsOpen(int devidx) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !BadIndex(devidx) && devices_[devidx].open;
}

void TransportAdapter::SetDriverVersion(int devidx, int version) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!BadIndex(devidx)) devices_[devidx].driverVersion = version;
}

// nth is 1-based: the first nth-1 matching calls pass, then count calls fail with result. For
// example, nth 3 and count 2 lets calls 1 and 2 through, fails calls 3 and 4, and lets later calls
// through. Values below 1 count as 1. The device index must match exactly.
void TransportAdapter::FailSlot(int slot, int devidx, int result, int nth, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(SlotFault{slot, devidx, result, std::max(nth, 1) - 1, std::max(count, 1)});
}

// Written straight into the table without the mutex; the destructor's restore of saved_ also
// resets it.
void TransportAdapter::SetHostFlag(bool set) {
    g_transport.hostFlag = set ? 1 : 0;
}

std::vector<SlotCall> TransportAdapter::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// A negative devidx counts calls to every device.
int TransportAdapter::CountCalls(int slot, int devidx) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const SlotCall& c) {
        return c.slot == slot && (devidx < 0 || c.devidx == devidx);
    }));
}

// Only vendor requests of the register kind whose value and direction match, in the order they
// were made.
std::vector<SlotCall> TransportAdapter::RegisterCalls(uint16_t address, bool in) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SlotCall> out;
    for (const SlotCall& c : calls_) {
        if (c.slot == kSlotVendorRequest && c.request == kVendorRegisterRequest &&
            c.address == address && c.in == in) {
            out.push_back(c);
        }
    }
    return out;
}

void TransportAdapter::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void TransportAdapter::SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = on;
}

bool TransportAdapter::Streaming(int devidx) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !BadIndex(devidx) && devices_[devidx].streaming;
}

// Faults are scanned in the order they were added. A matching fault that is still skipping uses up
// one skip and the scan goes on, so a later fault for the same slot and device can fire on this
// call. Returning true makes the caller skip the real operation.
bool TransportAdapter::TakeSlotFault(int slot, int d, int* result) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->slot != slot || it->devidx != d) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        *result = it->result;
        if (--it->count <= 0) faults_.erase(it);
        return true;
    }
    return false;
}

// Stamps the calling thread. The result is returned whether or not recording is on.
int TransportAdapter::Record(SlotCall call) {
    std::lock_guard<std::mutex> lock(mutex_);
    int result = call.result;
    call.thread = std::this_thread::get_id();
    if (recording_) calls_.push_back(std::move(call));
    return result;
}

// Null for a bad index, a closed device, or an open one with no instrument attached. Callers then
// use BadIndex to choose between kUsbBadArgument and kUsbNotOpen.
Instrument* TransportAdapter::OpenInstrument(int d) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (BadIndex(d) || !devices_[d].open) return nullptr;
    return devices_[d].instrument;
}

// The fault check comes before the index check, so a fault can be injected for any index. The lock
// is dropped while the instrument is asked, so the open flag is read and set in two separate
// steps.
int TransportAdapter::DoOpen(int d, int flags, const char*, uint16_t vid, uint16_t pid,
                             char* product, char* serial) {
    SlotCall call = MakeCall(kSlotOpenDevice, d, {flags, vid, pid});
    if (TakeSlotFault(kSlotOpenDevice, d, &call.result)) return Record(call);
    if (BadIndex(d)) {
        call.result = kUsbBadArgument;
        return Record(call);
    }
    Instrument* inst;
    bool wasOpen;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inst = devices_[d].instrument;
        wasOpen = devices_[d].open;
    }
    if (inst == nullptr || !inst->Connected()) {
        call.result = kUsbNoDevice;
        return Record(call);
    }
    UsbIdentity id = inst->Identity();
    // An identity without ids accepts whatever the library asks for.
    if (id.vendorId != 0 && (id.vendorId != vid || id.productId != pid)) {
        call.result = kUsbNoDevice;
        return Record(call);
    }
    // At most 32 and 12 bytes are read, since the caller's buffers need not be zero-terminated.
    // Both sides are trimmed, and an empty filter matches any device.
    std::string productFilter = product ? Trim(std::string(product, strnlen(product, 32))) : "";
    std::string serialFilter = serial ? Trim(std::string(serial, strnlen(serial, 12))) : "";
    if ((!productFilter.empty() && productFilter != Trim(id.product)) ||
        (!serialFilter.empty() && serialFilter != Trim(id.serial))) {
        call.result = kUsbFilterMismatch;
        return Record(call);
    }
    // The product is cut to 31 characters in 32 bytes, so it keeps a terminator. The serial field
    // is 12 bytes for product id 0x0771 and 8 otherwise, and is left unterminated when the serial
    // fills it.
    if (product) CopyFixed(product, id.product.substr(0, 31), 32);
    if (serial) CopyFixed(serial, id.serial, id.productId == 0x0771 ? 12 : 8);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_[d].open = true;
    }
    // Opening an already open device still fills in the strings and keeps it open, but reports
    // kUsbAlreadyOpen.
    call.result = wasOpen ? kUsbAlreadyOpen : 0;
    return Record(call);
}

int TransportAdapter::DoDriverVersion(int d, int* version) {
    SlotCall call = MakeCall(kSlotGetDriverVersion, d, {});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    if (OpenInstrument(d) == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
        return Record(call);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (version) *version = devices_[d].driverVersion;
    }
    return Record(call);
}

int TransportAdapter::DoFwVersion(int d, int16_t* major, int16_t* minor) {
    SlotCall call = MakeCall(kSlotGetFwVersion, d, {});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    if (inst == nullptr || !inst->Connected()) {
        // Bad index gives kUsbBadArgument, an open but disconnected device gives
        // kUsbDescriptorFail, and otherwise the result is kUsbNotOpen.
        call.result = BadIndex(d) ? kUsbBadArgument : inst ? kUsbDescriptorFail : kUsbNotOpen;
        return Record(call);
    }
    // Major is the high byte and minor the low byte, e.g. 0x001E gives 0 and 30.
    uint16_t bcd = inst->Identity().bcdDevice;
    if (major) *major = static_cast<int16_t>(bcd >> 8);
    if (minor) *minor = static_cast<int16_t>(bcd & 0xFF);
    return Record(call);
}

int TransportAdapter::DoRegisterNotification(int d, void* window, void** notification) {
    SlotCall call = MakeCall(kSlotRegisterNotification, d, {});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    // A null window is rejected before the open check. The notification handle handed back is the
    // window pointer itself.
    if (BadIndex(d) || window == nullptr) {
        call.result = kUsbBadArgument;
    } else if (OpenInstrument(d) == nullptr) {
        call.result = kUsbNotOpen;
    } else if (notification) {
        *notification = window;
    }
    return Record(call);
}

int TransportAdapter::DoMaxPacketSize(int d, int endpoint, uint16_t* size) {
    SlotCall call = MakeCall(kSlotGetMaxPacketSize, d, {endpoint});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    if (inst == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
    } else if (endpoint < 0 || endpoint > 1) {
        call.result = kUsbBadEndpoint;
    } else if (size) {
        *size = inst->Identity().bulkMaxPacket;
    }
    return Record(call);
}

int TransportAdapter::DoStringDescriptor(int d, int selector, char* text) {
    SlotCall call = MakeCall(kSlotGetStringDescriptor, d, {selector});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    if (inst == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
        return Record(call);
    }
    UsbIdentity id = inst->Identity();
    // Selectors 0, 1 and 2 are the manufacturer, product and serial strings. Any other selector is
    // a bad argument, even when the text pointer is null.
    const std::string* s = selector == 0   ? &id.manufacturer
                           : selector == 1 ? &id.product
                           : selector == 2 ? &id.serial
                                           : nullptr;
    if (s == nullptr || text == nullptr || !inst->Connected()) {
        call.result = s == nullptr ? kUsbBadArgument : kUsbDescriptorFail;
        return Record(call);
    }
    // At most 40 bytes with the terminating zero.
    std::string t = s->substr(0, 39);
    // The string is cut to 39 characters so that, with its terminator, at most 40 bytes are
    // written.
    std::memcpy(text, t.c_str(), t.size() + 1);
    return Record(call);
}

int TransportAdapter::DoVendorRequest(int d, int in, uint8_t request, uint16_t value,
                                      uint16_t index, uint16_t length, void* buffer) {
    SlotCall call = MakeCall(kSlotVendorRequest, d, {in, request, value, index, length});
    call.in = in != 0;
    call.request = request;
    call.address = value;
    uint8_t* data = static_cast<uint8_t*>(buffer);
    // OUT data is captured before the fault check, so a faulted write still shows what was sent.
    // IN data is captured only on success, with the n bytes returned.
    if (!call.in && data) call.bytes.assign(data, data + length);
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    if (inst == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
        return Record(call);
    }
    // A negative count from the instrument becomes kUsbControlFail; otherwise the result is the
    // byte count.
    int n = call.in ? inst->ControlIn(request, value, index, data, length)
                    : inst->ControlOut(request, value, index, data, length);
    if (n < 0) {
        call.result = kUsbControlFail;
        return Record(call);
    }
    if (call.in && data) call.bytes.assign(data, data + n);
    call.result = n;
    return Record(call);
}

int TransportAdapter::DoBulkRead(int d, int endpoint, int bytes, void* buffer) {
    SlotCall call = MakeCall(kSlotBulkRead, d, {endpoint, bytes});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    if (inst == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
        return Record(call);
    }
    // Only endpoint 1 carries bulk data.
    if (endpoint != 1 || bytes < 0 || buffer == nullptr) {
        call.result = endpoint != 1 ? kUsbBadEndpoint : kUsbBadArgument;
        return Record(call);
    }
    // Streaming: the current buffer's transfer completes with up to its queued size;
    // it is queued again with the caller's size and the other buffer becomes current.
    int capacity = bytes;
    bool streaming;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streaming = devices_[d].streaming;
        // For example, after StartBulkReads with 4096 bytes, a read asking for 1024 bytes
        // transfers up to 4096 from buffer 0, requeues buffer 0 with 1024 and makes buffer 1
        // current. The next read takes up to 4096 from buffer 1, and the third up to 1024.
        if (streaming) capacity = devices_[d].queued[devices_[d].current];
    }
    long n = inst->BulkIn(static_cast<uint8_t*>(buffer), static_cast<size_t>(capacity));
    if (n < 0) {
        call.result = kUsbTransferFail;
        return Record(call);
    }
    // A zero-byte transfer leaves the queued sizes and the current buffer as they were.
    if (streaming && n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        Device& dev = devices_[d];
        dev.queued[dev.current] = bytes;
        dev.current ^= 1;
    }
    call.result = static_cast<int>(n);
    return Record(call);
}

int TransportAdapter::DoBulkTransfer(int d, int endpoint, int bytes, void* buffer) {
    SlotCall call = MakeCall(kSlotBulkTransfer, d, {endpoint, bytes});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    // A closed device or bad index gives kUsbNotOpen and every argument error gives
    // kUsbTransferFail. There is no streaming rotation, and the caller's size is used as is.
    if (inst == nullptr || endpoint != 1 || buffer == nullptr || bytes < 0) {
        call.result = inst == nullptr ? kUsbNotOpen : kUsbTransferFail;
        return Record(call);
    }
    long n = inst->BulkIn(static_cast<uint8_t*>(buffer), static_cast<size_t>(bytes));
    call.result = n < 0 ? kUsbTransferFail : static_cast<int>(n);
    return Record(call);
}

int TransportAdapter::DoCheckEndpoint(int slot, int d, int endpoint) {
    SlotCall call = MakeCall(slot, d, {endpoint});
    if (TakeSlotFault(slot, d, &call.result)) return Record(call);
    // Only checks arguments; no device state changes.
    if (OpenInstrument(d) == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
    } else if (endpoint < 0 || endpoint > 1) {
        call.result = kUsbBadEndpoint;
    }
    return Record(call);
}

int TransportAdapter::DoClose(int d) {
    SlotCall call = MakeCall(kSlotCloseDevice, d, {});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    // Closing a closed device succeeds. Streaming is cleared too, so a reopened device reads with
    // the caller's sizes until StartBulkReads is called again.
    if (BadIndex(d)) {
        call.result = kUsbBadArgument;
    } else {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_[d].open = false;
        devices_[d].streaming = false;
    }
    return Record(call);
}

int TransportAdapter::DoIsOpen(int d) {
    SlotCall call = MakeCall(kSlotIsOpen, d, {});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    // An open device gets the call's result untouched.
    if (OpenInstrument(d) == nullptr) call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
    return Record(call);
}

int TransportAdapter::DoProductId(int d, int16_t* pid) {
    SlotCall call = MakeCall(kSlotGetProductId, d, {});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    Instrument* inst = OpenInstrument(d);
    if (inst == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
    } else if (pid) {
        *pid = static_cast<int16_t>(inst->Identity().productId);
    }
    return Record(call);
}

int TransportAdapter::DoSetTimeout(int d, int endpoint, int ms) {
    SlotCall call = MakeCall(kSlotSetTimeout, d, {endpoint, ms});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    // Only the endpoint is checked: the index and open state are not, and the timeout is not
    // stored.
    if (endpoint < 0 || endpoint > 1) call.result = kUsbBadEndpoint;
    return Record(call);
}

int TransportAdapter::DoStartBulkReads(int d, int endpoint, int bytes, int mode) {
    SlotCall call = MakeCall(kSlotStartBulkReads, d, {endpoint, bytes, mode});
    if (TakeSlotFault(call.slot, d, &call.result)) return Record(call);
    if (OpenInstrument(d) == nullptr) {
        call.result = BadIndex(d) ? kUsbBadArgument : kUsbNotOpen;
        return Record(call);
    }
    if (endpoint != 1) {
        call.result = kUsbBadEndpoint;
        return Record(call);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Device& dev = devices_[d];
    // kStreamModeEnd turns streaming off. Any other mode starts it with both buffers queued at the
    // given size and buffer 0 current.
    dev.streaming = mode != kStreamModeEnd;
    dev.queued[0] = dev.queued[1] = bytes;
    dev.current = 0;
    int result = 0;
    // The call is stored here, under the lock already held, instead of through Record, which would
    // lock mutex_ again.
    if (recording_) calls_.push_back(call);
    return result;
}

int TransportAdapter::DoTrivial(int slot, int d) {
    SlotCall call = MakeCall(slot, d, {});
    // The return value is not needed: if a fault fires it has already set call.result, and
    // otherwise the result stays as MakeCall left it.
    TakeSlotFault(slot, d, &call.result);
    return Record(call);
}

}  // namespace sim
