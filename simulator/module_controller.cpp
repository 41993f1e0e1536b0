/*
 * Models the instrument's start-up. InstallModuleController pokes the gateware word, register 0x78
 * and the ready bit, then routes the init command register to Initialise. Initialise parses a
 * 12-byte command, records it, checks it, writes the 16-byte module information into the mailbox
 * data register and then calls the listeners. SetReadyAfterPolls clears the ready bit and hooks
 * status reads, so StatusRead can count polls down. All state is guarded by mutex_.
 */
#include "module_controller.h"

#include <cstring>

namespace sim {

namespace {

constexpr uint32_t kReadyBit = 0x1;

// The read-modify-write touches only bit 0, so bits that other features own in the status register
// survive.
void SetReadyBit(Instrument& inst, bool ready) {
    const uint32_t status = inst.Peek32(ModuleController::kStatusRegister);
    inst.Poke32(ModuleController::kStatusRegister,
                ready ? status | kReadyBit : status & ~kReadyBit);
}

}  // namespace

void ModuleController::SetModuleInfo(const ModuleInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    info_ = info;
}

ModuleInfo ModuleController::GetModuleInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return info_;
}

void ModuleController::SetExternalReferenceMissing(bool missing) {
    std::lock_guard<std::mutex> lock(mutex_);
    referenceMissing_ = missing;
}

void ModuleController::SetReadyAfterPolls(Instrument& inst, int polls) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readyPollsLeft_ = polls;
    }
    // With polls 0 the bit is set at once and no handler is added. Any other value, including
    // kNeverReady, clears the bit and installs the handler.
    SetReadyBit(inst, polls == 0);
    if (polls != 0) {
        inst.OnRead(kStatusRegister, [this](Instrument& i, uint16_t, uint16_t) { StatusRead(i); });
    }
}

void ModuleController::StatusRead(Instrument& inst) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++statusPolls_;
    if (readyPollsLeft_ == kNeverReady) return;
    if (readyPollsLeft_ > 0) --readyPollsLeft_;
    // With polls 2, the first read leaves 1 and the second sets the bit. Reads after that set it
    // again, which changes nothing.
    if (readyPollsLeft_ == 0) SetReadyBit(inst, true);
}

std::vector<InitCommand> ModuleController::InitCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

int ModuleController::StatusPolls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return statusPolls_;
}

void ModuleController::AddInitListener(std::function<void(const InitCommand&)> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(std::move(listener));
}

uint32_t ModuleController::Initialise(Instrument& inst, const uint8_t* data, uint16_t length) {
    InitCommand cmd;
    std::vector<std::function<void(const InitCommand&)>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A command this short is rejected before it is recorded, so InitCommands never lists it.
        if (length < 12) return kResultBadMode;
        cmd.modeCode = data[0];
        cmd.refSource = data[1];
        std::memcpy(&cmd.hostTime, data + 4, 8);  // little-endian host
        // The command is recorded before validation, so InitCommands also lists commands that were
        // rejected for their mode or reference. Bytes 2 and 3 are ignored.
        commands_.push_back(cmd);
        if (cmd.modeCode != 5 && cmd.modeCode != 2 && cmd.modeCode != 3) return kResultBadMode;
        if (cmd.refSource > 3) return kResultBadMode;
        // An internal reference (0) is accepted even while the external one is marked missing.
        if (cmd.refSource != 0 && referenceMissing_) return kResultRefClockMissing;
        const uint32_t words[4] = {info_.baseResolutionPs, info_.channels, info_.word2,
                                   info_.interfaceVersion};
        uint8_t answer[16];
        // The four words go out in host byte order as 16 bytes.
        std::memcpy(answer, words, sizeof answer);
        inst.PokeBytes(kMailboxDataRegister, answer, sizeof answer);
        // The listeners are copied under the lock and called after it is released, so a listener
        // may call back into the controller without deadlocking. Listeners run only on success.
        listeners = listeners_;
    }
    for (auto& listener : listeners) listener(cmd);
    return 0;
}

void InstallModuleController(Instrument& inst, std::shared_ptr<ModuleController> controller,
                             uint32_t gatewareWord, uint64_t reg78) {
    inst.Poke32(ModuleController::kGatewareRegister, gatewareWord);
    uint8_t bytes[8];
    // The value is split least significant byte first, so bytes[0] is reg78 & 0xFF.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(reg78 >> (8 * i));
    inst.PokeBytes(ModuleController::kReg78, bytes, 8);
    SetReadyBit(inst, true);
    inst.OnCommand(ModuleController::kInitRegister,
                   [controller](Instrument& i, uint16_t, const uint8_t* d, uint16_t n) {
                       return controller->Initialise(i, d, n);
                   });
}

}  // namespace sim
