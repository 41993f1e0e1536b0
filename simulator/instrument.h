#pragma once
// The simulated Tessarin 770: one instrument model behind every test and the demo.
//
// The core (this file) is a register file with the instrument's mailbox, fault
// injection and an access log. Everything the instrument does beyond storing bytes is
// added from separate files through the extension points, without touching the core:
//
//   * A mailbox command register: OnCommand(address, handler). The handler runs when the
//     command word is written; it may put an answer into the mailbox data register
//     (0x704, PokeBytes) and returns the command's result code (0 = success). The
//     acknowledgement then shows after the configured number of status polls.
//   * A plain register with behaviour: OnWrite(address, handler) for writes (0x04, 0x08,
//     0x44), OnRead(address, handler) to fill the bytes before a read goes out (status,
//     error, rates, FIFO level, elapsed time, ...).
//   * Another vendor request (0xE4 FIFO reset): OnRequest(request, handler).
//   * Event records on the bulk-in endpoint: SetBulkSource(a BulkSource).
//   * Identity (vendor/product id, bcdDevice, packet size, strings): SetIdentity.
//
// A feature file typically offers `void InstallXxx(Instrument&, ...)` that registers its
// handlers (and keeps its own state in an object the handlers capture). Handlers run
// with the instrument's (recursive) lock held and may call any method of it.
//
// The same model is driven in-process by sim::TransportAdapter (transport_adapter.h)
// and below the real libusb by the usbfs emulator, both through sim::UsbDeviceModel.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "registers.h"
#include "usb_device_model.h"

namespace sim {

enum class Access { Read, Write };

constexpr uint16_t kAnyRegister = 0xFFFF;    // fault rules: every register
constexpr uint32_t kRegisterSpace = 0x1000;  // byte addresses 0 .. 0xFFF
constexpr uint8_t kVendorRegisterRequest = reg::kRegisterRequest;
constexpr uint8_t kVendorFifoResetRequest = reg::kFifoResetRequest;
constexpr uint16_t kMailboxStatusRegister = reg::kMailboxStatus;
constexpr uint16_t kMailboxDataRegister = reg::kMailboxData;
constexpr int kNeverAck = -1;                // SetAckAfterPolls: the mailbox never acknowledges
constexpr size_t kWriteHistoryLimit = 4096;  // per register; also the command log's

class Instrument;

// Runs when a mailbox command word is written; returns the result code (bits 0-30).
using CommandHandler =
    std::function<uint32_t(Instrument&, uint16_t address, const uint8_t* data, uint16_t length)>;
// Runs after the bytes of a plain register write are stored.
using WriteHandler =
    std::function<void(Instrument&, uint16_t address, const uint8_t* data, uint16_t length)>;
// Runs before a register read goes out; typically Poke()s the register's current value.
using ReadHandler = std::function<void(Instrument&, uint16_t address, uint16_t length)>;
// Another vendor request: returns the bytes transferred, or -1 to stall.
using RequestHandler = std::function<int(Instrument&, bool in, uint16_t value, uint16_t index,
                                         uint8_t* data, uint16_t length)>;

// Source of the bulk-in stream (event records).
class BulkSource {
  public:
    virtual ~BulkSource() = default;
    // Copies up to `capacity` bytes (whole 4-byte records); 0 when nothing is ready,
    // -1 when the transfer fails.
    virtual long Read(uint8_t* data, size_t capacity) = 0;
};

class Instrument : public UsbDeviceModel {
  public:
    Instrument();

    // --- UsbDeviceModel -------------------------------------------------------------
    UsbIdentity Identity() const override;
    int ControlIn(uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                  uint16_t length) override;
    int ControlOut(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                   uint16_t length) override;
    long BulkIn(uint8_t* data, size_t capacity) override;
    bool Connected() const override;

    void SetIdentity(const UsbIdentity& identity);

    // --- register file (little-endian bytes; no handlers, no log) --------------------
    uint32_t Peek32(uint16_t address) const;
    void Poke32(uint16_t address, uint32_t value);
    std::vector<uint8_t> PeekBytes(uint16_t address, uint16_t length) const;
    void PokeBytes(uint16_t address, const uint8_t* data, uint16_t length);

    // --- extension points ------------------------------------------------------------
    // Every register the library writes as a mailbox command is one already (with a
    // handler that accepts and answers nothing); OnCommand replaces the handler.
    void OnCommand(uint16_t address, CommandHandler handler);
    void OnWrite(uint16_t address, WriteHandler handler);
    void OnRead(uint16_t address, ReadHandler handler);
    void OnRequest(uint8_t request, RequestHandler handler);
    void SetBulkSource(std::shared_ptr<BulkSource> source);
    bool IsCommandRegister(uint16_t address) const;

    // --- mailbox behaviour -----------------------------------------------------------
    // The acknowledgement shows on the n-th read of 0x104 after a command (n >= 1;
    // default 1); kNeverAck: never. Applies to the next command on.
    void SetAckAfterPolls(int polls);
    // The same for commands to one register only (overrides the general setting).
    void SetCommandAckAfterPolls(uint16_t address, int polls);
    // Forces the result code of every command to `address` (instead of its handler's).
    void SetCommandResult(uint16_t address, uint32_t result);
    void ClearCommandResults();
    // Counts of the last command: status reads since it was written.
    int PollsSinceCommand() const;

    // --- fault injection -------------------------------------------------------------
    // The nth next matching register access (1 = the very next) fails, and the `count`
    // after it too. `address` kAnyRegister matches every register.
    void FailAccess(uint16_t address, Access access, int nth = 1, int count = 1);
    // The nth next bulk-in transfer fails (`count` times).
    void FailBulkIn(int nth = 1, int count = 1);
    void ClearFaults();
    // Unplugged: every transfer fails until Replug.
    void Unplug();
    void Replug();

    // --- observation -----------------------------------------------------------------
    int AccessCount(uint16_t address, Access access) const;
    // Every data block written to the register, oldest first (the most recent
    // kWriteHistoryLimit of them: a long demo run must not grow without bound).
    std::vector<std::vector<uint8_t>> Writes(uint16_t address) const;
    // Addresses of command registers in the order the commands were written.
    std::vector<uint16_t> CommandLog() const;
    void ClearLog();

  private:
    struct FaultRule {
        uint16_t address;
        Access access;
        int skip;   // matching accesses still to pass before failing
        int count;  // failures still to deliver
    };
    struct Mailbox {
        bool pending = false;
        int pollsLeft = 0;
        uint32_t result = 0;
        int pollsSinceCommand = 0;
    };

    bool TakeFault(uint16_t address, Access access);
    bool InRange(uint16_t address, uint16_t length) const;
    int RegisterRead(uint16_t address, uint8_t* data, uint16_t length);
    int RegisterWrite(uint16_t address, const uint8_t* data, uint16_t length);
    void StartCommand(uint16_t address, const uint8_t* data, uint16_t length);
    void PollMailbox();

    mutable std::recursive_mutex mutex_;
    UsbIdentity identity_;
    bool connected_ = true;
    std::vector<uint8_t> registers_;
    std::map<uint16_t, CommandHandler> commands_;
    std::map<uint16_t, WriteHandler> writeHandlers_;
    std::map<uint16_t, ReadHandler> readHandlers_;
    std::map<uint8_t, RequestHandler> requestHandlers_;
    std::map<uint16_t, uint32_t> forcedResults_;
    std::map<uint16_t, int> ackAfterPollsFor_;
    std::shared_ptr<BulkSource> bulkSource_;
    int ackAfterPolls_ = 1;
    Mailbox mailbox_;
    std::vector<FaultRule> faults_;
    int bulkFailSkip_ = 0;
    int bulkFailCount_ = 0;
    std::map<std::pair<uint16_t, int>, int> accessCounts_;
    std::map<uint16_t, std::vector<std::vector<uint8_t>>> writes_;
    std::vector<uint16_t> commandLog_;
};

}  // namespace sim
