#pragma once
// The simulated instrument's time-tagged settings: overflow compression (0x44), the
// marker word (0x244), the event filter commands (0x294, pending until the apply
// command), the filter test mode (0x29C) and the filter rate registers (0x84, 0x88).
// The T2/T3 generator (tttr_generator.h) reads them through Snapshot() when a run
// begins and reports the filter's counts back for the rate registers.
//
//   auto control = sim::InstallTttr(inst);
//   ... library setters ...
//   control->Snapshot().filter.enabled, control->AppliedFilterCommands()

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "instrument.h"

namespace sim {

// The event filter as the instrument applies it.
struct FilterSettings {
    bool enabled = false;
    uint32_t timeRange = 0;  // coincidence range in base-resolution units (15 bits)
    int matchValue = 0;      // bits 0-2 of the match command
    bool inverse = false;
    uint32_t useMask = 0;   // bit 8 sync, bits 0-3 input channels
    uint32_t passMask = 0;  // bit 8 sync, bits 0-3 input channels
};

struct TttrSettings {
    int holdTimeMs = 2;     // register 0x44 byte 0
    int markerHoldoff = 0;  // units of 100 ns
    uint8_t markerEnables = 0;
    uint8_t markerEdges = 0xF;        // 1 = rising
    FilterSettings filter;            // applied settings
    bool testMode = false;            // filter decides, the stream passes unfiltered
    bool syncChannelEnabled = false;  // T2: sync events recorded (0x25C selector 0)
};

// Counts of one run at the filter, for the rate registers.
struct FilterCounts {
    uint64_t in[3] = {0, 0, 0};  // sync, channel 0, channel 1
    uint64_t out[3] = {0, 0, 0};
    double countedNs = 0;
};

class TttrControl {
  public:
    // Result code for a filter command with an unknown selector.
    static constexpr uint32_t kResultBadCommand = 0x31;

    explicit TttrControl(Instrument* inst) : inst_(inst) {}

    TttrSettings Snapshot() const;
    // Filter command words in the order received, and those of the last apply.
    std::vector<uint32_t> FilterCommands() const;
    int Applies() const;

    // Register behaviour (installed by InstallTttr).
    void WriteHoldTime(uint32_t word);
    uint32_t MarkerCommand(uint32_t word);
    uint32_t FilterCommand(uint32_t word);
    uint32_t TestModeCommand(uint32_t word);
    void ReadRates(Instrument& inst, uint16_t address, uint16_t length);

    // The generator's counts (replaces those of the run so far).
    void ReportCounts(const FilterCounts& counts);

  private:
    bool SyncEnabled() const;

    mutable std::mutex mutex_;
    Instrument* inst_;
    TttrSettings settings_;
    FilterSettings pending_;
    std::vector<uint32_t> commands_;
    int applies_ = 0;
    FilterCounts counts_;
};

// Registers the handlers of 0x44, 0x244, 0x294, 0x29C, 0x84 and 0x88. The returned
// object is shared with the handlers and must not outlive `inst`.
std::shared_ptr<TttrControl> InstallTttr(Instrument& inst);

}  // namespace sim
