/*
 * Models the instrument's USB side. Vendor register requests read and write a flat register space,
 * other control requests go to registered handlers, and bulk-in reads come from a replaceable
 * source. A write to a command register runs its handler at once and arms the mailbox. The mailbox
 * status register then shows the ack bit with the result only after a set number of status reads,
 * and writing that register clears it. Tests add access faults, forced results and unplugging, and
 * read back access counts, write history and the command log. A recursive mutex lets handlers call
 * locked methods.
 */
#include "instrument.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

using reg::kCommandRegisters;

// Command results have this bit stripped, so only PollMailbox ever sets it in the status register.
constexpr uint32_t kAckBit = 0x80000000u;

int Key(Access a) {
    return a == Access::Read ? 0 : 1;
}

int AckPolls(int polls) {
    // Values below 1 become 1, so an ack always needs at least one status read. kNeverAck passes
    // through unchanged.
    return polls == kNeverAck ? kNeverAck : std::max(polls, 1);
}

template <typename T>
void AppendBounded(std::vector<T>& log, T value) {
    // At the limit the oldest half is dropped, keeping the newest entries without trimming on
    // every append.
    if (log.size() >= kWriteHistoryLimit)
        log.erase(log.begin(), log.begin() + kWriteHistoryLimit / 2);
    log.push_back(std::move(value));
}

}  // namespace

Instrument::Instrument() : registers_(kRegisterSpace, 0) {
    identity_.bcdDevice = 0x001E;  // USB firmware 0.30
    identity_.bulkMaxPacket = 1024;
    identity_.manufacturer = "Tessarin";
    identity_.product = "Tessarin 770";
    identity_.serial = "1000001";
    for (uint16_t address : kCommandRegisters) {
        // Every command register starts with a handler answering 0. Writes to it therefore arm the
        // mailbox before any module installs a real handler.
        commands_[address] = [](Instrument&, uint16_t, const uint8_t*, uint16_t) { return 0u; };
    }
}

UsbIdentity Instrument::Identity() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return identity_;
}

void Instrument::SetIdentity(const UsbIdentity& identity) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    identity_ = identity;
}

bool Instrument::Connected() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return connected_;
}

int Instrument::ControlIn(uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                          uint16_t length) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An unplugged device fails every request with -1 but keeps its registers.
    if (!connected_) return -1;
    if (request == kVendorRegisterRequest) return RegisterRead(value, data, length);
    auto it = requestHandlers_.find(request);
    if (it == requestHandlers_.end()) return -1;
    return it->second(*this, true, value, index, data, length);
}

int Instrument::ControlOut(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                           uint16_t length) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!connected_) return -1;
    if (request == kVendorRegisterRequest) return RegisterWrite(value, data, length);
    auto it = requestHandlers_.find(request);
    if (it == requestHandlers_.end()) return -1;
    // Handlers get a mutable pointer for both directions; an out request only reads it.
    return it->second(*this, false, value, index, const_cast<uint8_t*>(data), length);
}

// The source is read without the instrument's lock: making records may take a while,
// and register accesses must not wait for it.
long Instrument::BulkIn(uint8_t* data, size_t capacity) {
    std::shared_ptr<BulkSource> source;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!connected_) return -1;
        // The first bulkFailSkip_ reads pass and the next bulkFailCount_ reads fail. For example,
        // FailBulkIn(3, 2) lets reads 1 and 2 through, fails reads 3 and 4, then behaves normally.
        if (bulkFailCount_ > 0) {
            if (bulkFailSkip_ > 0) {
                --bulkFailSkip_;
            } else {
                --bulkFailCount_;
                return -1;
            }
        }
        source = bulkSource_;
    }
    if (!source) return 0;
    // Capacity is rounded down to whole 32-bit records; for example, 1023 becomes 1020.
    return source->Read(data, capacity & ~static_cast<size_t>(3));
}

bool Instrument::InRange(uint16_t address, uint16_t length) const {
    // The sum is computed in 32 bits so that address plus length cannot wrap around.
    return static_cast<uint32_t>(address) + length <= kRegisterSpace;
}

bool Instrument::TakeFault(uint16_t address, Access access) {
    // The access is counted before the fault check, so failed accesses are counted too.
    ++accessCounts_[{address, Key(access)}];
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // Rules are checked in the order they were added. One access counts down the skip of every
        // matching rule it passes, until a rule with no skip left fires.
        if (it->access != access || (it->address != kAnyRegister && it->address != address))
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        if (--it->count <= 0) faults_.erase(it);
        return true;
    }
    return false;
}

int Instrument::RegisterRead(uint16_t address, uint8_t* data, uint16_t length) {
    if (!InRange(address, length) || (length > 0 && data == nullptr)) return -1;
    if (TakeFault(address, Access::Read)) return -1;
    // Reading the status register counts as a poll and may publish the ack before the copy, so
    // this very read can already see it.
    if (address == kMailboxStatusRegister) PollMailbox();
    auto it = readHandlers_.find(address);
    // The read handler runs before the copy, so it can refresh the register bytes the caller gets.
    if (it != readHandlers_.end()) it->second(*this, address, length);
    std::memcpy(data, registers_.data() + address, length);
    return length;
}

int Instrument::RegisterWrite(uint16_t address, const uint8_t* data, uint16_t length) {
    if (!InRange(address, length) || (length > 0 && data == nullptr)) return -1;
    if (TakeFault(address, Access::Write)) return -1;
    // The write is logged only after the fault check, so a failed write is counted but not
    // recorded.
    AppendBounded(writes_[address], std::vector<uint8_t>(data, data + length));
    // The bytes are stored before the command and write handlers run, so those handlers see the
    // new value.
    std::memcpy(registers_.data() + address, data, length);
    if (address == kMailboxStatusRegister) {
        // Writing the status register clears the mailbox (the library writes 0).
        mailbox_ = Mailbox{};
    } else if (commands_.count(address) != 0) {
        StartCommand(address, data, length);
    }
    auto it = writeHandlers_.find(address);
    if (it != writeHandlers_.end()) it->second(*this, address, data, length);
    return length;
}

void Instrument::StartCommand(uint16_t address, const uint8_t* data, uint16_t length) {
    AppendBounded(commandLog_, address);
    // A forced result replaces the handler's result, but the handler still runs and its effects
    // still happen.
    uint32_t result = commands_[address](*this, address, data, length);
    auto forced = forcedResults_.find(address);
    if (forced != forcedResults_.end()) result = forced->second;
    mailbox_.pending = true;
    auto polls = ackAfterPollsFor_.find(address);
    // A poll count set for this register overrides the global one.
    mailbox_.pollsLeft = polls != ackAfterPollsFor_.end() ? polls->second : ackAfterPolls_;
    mailbox_.result = result & ~kAckBit;
    mailbox_.pollsSinceCommand = 0;
    // The status reads 0 until the ack. For example, with 3 polls the third status read shows the
    // ack bit together with the result.
    Poke32(kMailboxStatusRegister, 0);
}

void Instrument::PollMailbox() {
    ++mailbox_.pollsSinceCommand;
    if (!mailbox_.pending || mailbox_.pollsLeft == kNeverAck) return;
    // The count is decremented before the check, so pollsLeft 3 publishes on the third poll and
    // not before.
    if (--mailbox_.pollsLeft > 0) return;
    mailbox_.pending = false;
    Poke32(kMailboxStatusRegister, kAckBit | mailbox_.result);
}

uint32_t Instrument::Peek32(uint16_t address) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint32_t v = 0;
    // An out-of-range peek yields 0 rather than failing.
    if (InRange(address, 4)) std::memcpy(&v, registers_.data() + address, 4);
    return v;
}

void Instrument::Poke32(uint16_t address, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (InRange(address, 4)) std::memcpy(registers_.data() + address, &value, 4);
}

std::vector<uint8_t> Instrument::PeekBytes(uint16_t address, uint16_t length) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!InRange(address, length)) return {};
    return std::vector<uint8_t>(registers_.begin() + address,
                                registers_.begin() + address + length);
}

void Instrument::PokeBytes(uint16_t address, const uint8_t* data, uint16_t length) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (InRange(address, length) && length > 0)
        std::memcpy(registers_.data() + address, data, length);
}

void Instrument::OnCommand(uint16_t address, CommandHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    commands_[address] = std::move(handler);
}

void Instrument::OnWrite(uint16_t address, WriteHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    writeHandlers_[address] = std::move(handler);
}

void Instrument::OnRead(uint16_t address, ReadHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    readHandlers_[address] = std::move(handler);
}

void Instrument::OnRequest(uint8_t request, RequestHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    requestHandlers_[request] = std::move(handler);
}

void Instrument::SetBulkSource(std::shared_ptr<BulkSource> source) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bulkSource_ = std::move(source);
}

bool Instrument::IsCommandRegister(uint16_t address) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return commands_.count(address) != 0;
}

void Instrument::SetAckAfterPolls(int polls) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ackAfterPolls_ = AckPolls(polls);
}

void Instrument::SetCommandAckAfterPolls(uint16_t address, int polls) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ackAfterPollsFor_[address] = AckPolls(polls);
}

void Instrument::SetCommandResult(uint16_t address, uint32_t result) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    forcedResults_[address] = result;
}

void Instrument::ClearCommandResults() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    forcedResults_.clear();
}

int Instrument::PollsSinceCommand() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return mailbox_.pollsSinceCommand;
}

void Instrument::FailAccess(uint16_t address, Access access, int nth, int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // nth is 1-based, so FailAccess(a, Access::Read, 2, 1) lets the first read pass and fails the
    // second.
    faults_.push_back(FaultRule{address, access, std::max(nth, 1) - 1, std::max(count, 1)});
}

void Instrument::FailBulkIn(int nth, int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A new call replaces any bulk-in failure window that was still pending.
    bulkFailSkip_ = std::max(nth, 1) - 1;
    bulkFailCount_ = std::max(count, 1);
}

void Instrument::ClearFaults() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    faults_.clear();
    bulkFailSkip_ = 0;
    bulkFailCount_ = 0;
}

void Instrument::Unplug() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    connected_ = false;
}

void Instrument::Replug() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    connected_ = true;
}

int Instrument::AccessCount(uint16_t address, Access access) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = accessCounts_.find({address, Key(access)});
    return it == accessCounts_.end() ? 0 : it->second;
}

std::vector<std::vector<uint8_t>> Instrument::Writes(uint16_t address) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = writes_.find(address);
    return it == writes_.end() ? std::vector<std::vector<uint8_t>>{} : it->second;
}

std::vector<uint16_t> Instrument::CommandLog() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return commandLog_;
}

void Instrument::ClearLog() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only the observation logs are cleared. Fault rules, forced results and poll settings stay in
    // place.
    accessCounts_.clear();
    writes_.clear();
    commandLog_.clear();
}

}  // namespace sim
