#pragma once
// The library's per-device state: eight records in static storage, one per device
// index. Nothing is allocated per device; the host histogram and the bulk buffer live
// inside the record (about 8 MiB each).
//
// Sharing rules: the two locks are atomics. Everything else is plain memory that a
// TS770_ call touches only while it holds the device's API lock, and that the
// histogramming thread touches only while it holds the acquisition lock. The few
// words that both sides reach without a common lock (thread state, thread flag word,
// thread result, overflow-stop mark) are atomics; the warnings accumulator sits inside
// the copyable state block and is reached through the helpers in atomic_word.h.

#include <atomic>
#include <cstdint>

#include "flash_records.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

constexpr uint32_t kGuardWord = 0x1234ABCD;
constexpr int kTextFieldSize = 64;  // last error name, last function name, SYS-ERROR name
constexpr int kBulkBufferBytes = 4194304;

// Device states, printed by the debug report.
enum DeviceState : int32_t {
    STATE_BLANK = 0,
    STATE_OPENED = 1,
    STATE_INITIALIZING = 2,
    STATE_HLINIT_START = 3,
    STATE_HLINIT_DONE = 4,
    STATE_INITDONE = 5,
    STATE_STARTING = 6,
    STATE_STARTED = 7,
    STATE_STOPPING = 8,
    STATE_STOPPED = 9,
    STATE_CLOSED = 10,
};

// One little-endian data block per instrument register that the library reads or
// writes: the last value sent to or read from it. Commands are built here and sent
// from here (RegRead/RegWrite in registers.h take a pointer to one of these).
struct RegisterWords {
    uint32_t gatewareVersion;  // 0x48
    uint32_t mbStatus;         // 0x104 mailbox status
    uint8_t initCommand[12];   // 0x200 initialisation command
    uint32_t status;           // 0x00 status register
    uint8_t measCommand[8];    // 0x204 measurement command
    uint32_t error;            // 0x0C error register
    uint32_t reg04;            // 0x04 (256 at initialisation)
    uint32_t reg08;            // 0x08 (3 before the FIFO reset)
    uint32_t moduleInfo[4];    // 0x704 module information after the init command
    uint32_t marker;           // 0x244 marker word
    uint32_t channelEnable;    // 0x25C
    uint32_t triggerOutput;    // 0x268
    uint32_t flashCommand;     // 0x700
    uint8_t reg78[8];          // 0x78, read once at initialisation and kept
    uint32_t fifoLevel;        // 0x3C
    uint32_t oflCompression;   // 0x44
    // Input and measurement settings.
    uint32_t syncDiv;       // 0x214
    uint32_t binning;       // 0x218
    uint32_t trigLevel;     // 0x228
    uint32_t trigEdge;      // 0x22C
    uint8_t chanOffset[8];  // 0x230
    uint32_t offset;        // 0x234
    uint8_t deadTime[8];    // 0x280
    uint32_t hysteresis;    // 0x290
    uint32_t cfdZeroCross;  // 0x304
    uint32_t trigMode;      // 0x308
    // Measurement and read-out.
    uint32_t elapsed;                         // 0x28
    uint64_t syncPeriod;                      // 0x34
    uint32_t ctcStatus;                       // 0x6C
    uint32_t rates[MAXINPCHAN + 1];           // 0x80: sync count, then one per channel
    uint32_t filterInRates[MAXINPCHAN + 1];   // 0x84
    uint32_t filterOutRates[MAXINPCHAN + 1];  // 0x88
    uint32_t eventFilter;                     // 0x294
    uint32_t filterTestMode;                  // 0x29C
    // Flash access.
    uint32_t flashBankQuery;  // 0x300 (bank number out, answer through 0x704)
    uint32_t flashBankBase;   // 0x704 answer of the bank query
    uint8_t mbPage[512];      // 0x704 flash page read or written
};

// Settings and state variables. Trivially copyable: copied whole into the snapshot at
// the first hardware error.
struct StateBlock {
    double baseResolutionFs;  // module base resolution in ps x 1000
    int32_t binning;
    int32_t binSteps;  // 23, or 24 after a valid hardware-info record
    int32_t offsetNs;
    uint32_t acqTime;  // tacq x 10 of the last start (0.1 ms units)
    int32_t stopOnOverflow;
    uint32_t stopCount;
    int32_t syncDivider;  // 1, 2, 4 or 8
    uint32_t hwInfoWord;  // HwInfoRecord bytes 212-215
    int32_t usbFwMajor, usbFwMinor, gwMajor, gwMinor;
    int32_t mode;         // MODE_HIST, MODE_T2, MODE_T3
    int32_t refSource;    // REFSRC_ value
    uint8_t measControl;  // MEASCTRL_ value
    int32_t histLen;      // bins
    int32_t hwInfoValid;
    int32_t moduleChannels;
    int32_t moduleWord2;
    int32_t trigOutPeriod;                                       // units of 100 ns
    int32_t progDeadTime, progHysteresis, eventFilterAvailable;  // feature flags
    int32_t inputChannels;                                       // 1 or 2
    int32_t flashBankBase[2];                                    // 0 = not yet asked
    uint8_t markerEnables, markerEdges;                          // 4-bit masks
    uint16_t markerHoldoff;                                      // units of 100 ns
    int32_t startEdge, stopEdge;
    int32_t syncTrgMode;
    int32_t inputTrgMode[MAXINPCHAN];
    int32_t syncRate;
    int32_t channelRates[MAXINPCHAN];
    uint32_t warnings;    // WARNING_ accumulator: use atomic_word.h helpers
    int32_t usb3;         // bulk endpoint's packet size above 512
    int32_t deviceState;  // DeviceState
    int32_t sysErrorCaptured;
    char sysErrorFunction[kTextFieldSize];
    uint32_t sysErrorStatus, sysErrorError;
    char lastErrorName[kTextFieldSize];     // "NONE" or the last error's name
    char lastFunctionName[kTextFieldSize];  // the TS770_ function that failed
    int32_t modeArgument;                   // mode argument of the last TS770_Initialize
    int32_t lastErrorCode, lastErrorLine;   // written by TS770_Initialize on failure
    double startTimeMs, stopTimeMs;
};

// State of a device's histogramming thread (DeviceRecord::threadState).
enum HistoThreadState : int32_t {
    kHistoThreadNone = 0,
    kHistoThreadRunning = 1,
    kHistoThreadStopRequested = 2,
};

struct DeviceRecord {
    uint32_t headGuard;            // kGuardWord while the record is valid
    int32_t deviceIndex;           // the histogramming thread's only argument points here
    std::atomic<int32_t> apiLock;  // 0 free, 1 held by a running TS770_ call
    std::atomic<int32_t> acqLock;  // 0 free, 1 held (API call or histogramming thread)
    uint32_t histogram[MAXINPCHAN][MAXHISTLEN];
    void* threadHandle;  // OS thread handle (Windows builds; none on Linux)
    uint32_t threadId;
    std::atomic<int32_t> threadState;       // HistoThreadState
    std::atomic<int32_t> threadResult;      // 0, -1, -2, -3
    std::atomic<uint32_t> threadFlags;      // FLAG_ bits gathered by the thread
    std::atomic<int32_t> overflowStopMark;  // 1 once a bin reached the stop count
    RegisterWords regs;
    uint8_t kind3[kFlashBankCount][kKind3Size];  // flash record copies (flash_records.h)
    uint8_t kind0[kFlashBankCount][kKind0Size];
    uint8_t hwInfo[kHwInfoSize];
    StateBlock state;
    StateBlock snapshot;  // zero until the first SYS-ERROR after initialisation
    int32_t initialised;  // 1 after a completed TS770_Initialize
    int32_t threadStopReason;
    uint8_t bulkBuffer[kBulkBufferBytes];
    uint32_t tailGuard;  // kGuardWord while the record is valid
};

static_assert(MAXDEVNUM == kTransportDeviceCount, "one device count for library and back-ends");

// The table. Indexed by device index 0 .. kTransportDeviceCount - 1.
extern DeviceRecord g_devices[kTransportDeviceCount];

// True for the device indices; negative indices fail too (compared unsigned).
inline bool ValidDeviceIndex(int devidx) {
    return ValidTransportIndex(devidx);
}

inline bool GuardsIntact(const DeviceRecord& rec) {
    return rec.headGuard == kGuardWord && rec.tailGuard == kGuardWord;
}

// The serial number text lives in the HwInfoRecord copy (bytes 96-103).
inline char* SerialText(DeviceRecord& rec) {
    return reinterpret_cast<char*>(rec.hwInfo + kHwInfoSerial);
}

// Makes all eight records valid (both guards, API lock 0) exactly once per process,
// whichever thread gets there first; the others wait until it is done. Called by the
// first TS770_OpenDevice and by the DLL's load.
void EnsureRecordsValid();

// The DLL's load: EnsureRecordsValid plus every device state STATE_BLANK.
void InitialiseRecordsOnLoad();

// Name of a device state for the debug report: "STATE_BLANK" ... "STATE_UNKNOWN".
const char* DeviceStateName(int32_t state);

// Tests only: zero one record completely, guards included (as before the first open).
// MakeRecordValidForTests then sets its guards and frees its locks, as the first open
// does for every record.
void ResetRecordForTests(int devidx);
void MakeRecordValidForTests(int devidx);
