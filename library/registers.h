#pragma once
// The instrument's register protocol over the transport table: register reads and
// writes by vendor request 0xE3, the FIFO reset request 0xE4, and the mailbox
// handshake of every instrument command.
//
// A mailbox command, in this order:
//   MbClear; write the command register; MbWaitAck(pause, tries); read the answer
//   from reg::kMbData where the command has one.
// MbCommand does the first three. Registers 0x04, 0x08, 0x44 and all reads are plain
// transfers without the mailbox. All of it runs under the caller's API lock (and the
// acquisition lock where the function needs it).

#include <cstdint>

// Register byte addresses.
namespace reg {
constexpr uint16_t kStatus = 0x00;           // read 4
constexpr uint16_t kReg04 = 0x04;            // write 4 (256 at initialisation)
constexpr uint16_t kFifoResetArm = 0x08;     // write 4 (3 before request 0xE4)
constexpr uint16_t kError = 0x0C;            // read 4
constexpr uint16_t kElapsed = 0x28;          // read 4, units of 0.1 ms
constexpr uint16_t kSyncPeriod = 0x34;       // read 8
constexpr uint16_t kFifoLevel = 0x3C;        // read 4
constexpr uint16_t kOflCompression = 0x44;   // write 4
constexpr uint16_t kGatewareVersion = 0x48;  // read 4
constexpr uint16_t kCtcStatus = 0x6C;        // read 4
constexpr uint16_t kReg78 = 0x78;            // read 8
constexpr uint16_t kRates = 0x80;            // read (channels + 1) x 4
constexpr uint16_t kFilterInRates = 0x84;
constexpr uint16_t kFilterOutRates = 0x88;
constexpr uint16_t kMbStatus = 0x104;        // read and write 4
constexpr uint16_t kInitCommand = 0x200;     // mb, 12
constexpr uint16_t kMeasCommand = 0x204;     // mb, 8
constexpr uint16_t kSyncDiv = 0x214;         // mb, 4
constexpr uint16_t kBinning = 0x218;         // mb, 4
constexpr uint16_t kTrigLevel = 0x228;       // mb, 4
constexpr uint16_t kTrigEdge = 0x22C;        // mb, 4
constexpr uint16_t kChanOffset = 0x230;      // mb, 8
constexpr uint16_t kOffset = 0x234;          // mb, 4
constexpr uint16_t kMarker = 0x244;          // mb, 4
constexpr uint16_t kChannelEnable = 0x25C;   // mb, 4
constexpr uint16_t kTriggerOutput = 0x268;   // mb, 4
constexpr uint16_t kDeadTime = 0x280;        // mb, 8
constexpr uint16_t kHysteresis = 0x290;      // mb, 4
constexpr uint16_t kEventFilter = 0x294;     // mb, 4
constexpr uint16_t kFilterTestMode = 0x29C;  // mb, 4
constexpr uint16_t kFlashBankQuery = 0x300;  // mb, 4
constexpr uint16_t kCfdZeroCross = 0x304;    // mb, 4
constexpr uint16_t kTrigMode = 0x308;        // mb, 4
constexpr uint16_t kFlashCommand = 0x700;    // mb, 4
constexpr uint16_t kMbData = 0x704;          // read and write 4, 16 or 512
}  // namespace reg

// Bytes of one FIFO read for the fill-level word of register 0x3C: the level (bits 0-16)
// in units of 8 KiB, at least 64 KiB and at most 4 MiB (the stream buffer). The
// histogramming thread and the time-tagged read-out both size their reads with it.
constexpr uint32_t kFifoLevelMask = 0x1FFFF;
constexpr int kFifoLevelUnitBytes = 8192;
constexpr int kFifoMinReadBytes = 65536;
constexpr int kFifoMaxReadBytes = 4194304;
constexpr int FifoReadBytes(uint32_t levelWord) {
    const int64_t bytes = static_cast<int64_t>(levelWord & kFifoLevelMask) * kFifoLevelUnitBytes;
    return bytes < kFifoMinReadBytes   ? kFifoMinReadBytes
           : bytes > kFifoMaxReadBytes ? kFifoMaxReadBytes
                                       : static_cast<int>(bytes);
}

constexpr uint32_t kMbAckBit = 0x80000000u;      // mailbox status: acknowledged
constexpr uint32_t kMbResultMask = 0x7FFFFFFFu;  // mailbox status: result code

// One register read into / write from `word` (one of the record's register words).
// 0, or TS770_ERROR_USB_VCMD_FAIL when the transfer fails.
int RegRead(int devidx, uint16_t address, void* word, uint16_t length);
int RegWrite(int devidx, uint16_t address, const void* word, uint16_t length);

// Vendor request 0xE4 (out, no data): resets the event FIFO and the transfer path.
// 0 or TS770_ERROR_USB_VCMD_FAIL.
int FifoResetRequest(int devidx);

// Sets the record's mailbox status word to 0 and writes it into 0x104.
// 0 or TS770_ERROR_USB_VCMD_FAIL.
int MbClear(int devidx);

// Up to `tries` reads of 0x104 into the mailbox status word, `pauseMs` apart (a
// zero-length sleep for 0), until bit 31 is set. Returns 0 (acknowledged, result 0),
// TS770_ERROR_MB_ACK_FAIL (acknowledged with a result code; the word stays in the
// record), TS770_ERROR_MB_ACK_TIMEOUT (no acknowledgement in `tries` reads; 0 or fewer
// tries read nothing) or TS770_ERROR_USB_VCMD_FAIL (a read failed).
int MbWaitAck(int devidx, int pauseMs, int tries);

// MbClear, the command write from `word`, MbWaitAck. 0 or the first failure's code.
int MbCommand(int devidx, uint16_t address, const void* word, uint16_t length, int pauseMs,
              int tries);

// What a transport slot's result means for the library.
enum class TransportOp {
    Open,              // slot 0: >= 0 or -202 success, -207 DEVICE_BUSY, else DEVICE_OPEN_FAIL
    DriverVersion,     // slot 1: USB_GETDRIVERVER_FAIL
    FwVersion,         // slot 2: DEVICE_GETVERSION_FAIL
    MaxPacketSize,     // slot 4: USB_GETIFINFO_FAIL
    StringDescriptor,  // slot 5: USB_VCMD_FAIL
    VendorRequest,     // slot 6: USB_VCMD_FAIL
    BulkRead,          // slot 7: USB_BULKRD_FAIL
    IsOpen,            // slot 11: DEVICE_NOT_OPEN
    StartBulkReads,    // slot 17: BULKRDINIT_FAIL
};

// Turns a slot's result into a library code: 0 for success, else the TS770_ERROR_
// code of the operation.
int TransportResultToCode(TransportOp op, int result);
