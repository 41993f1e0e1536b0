/*
 * Implements the register behaviour of the simulated instrument's time-tagged settings.
 * InstallTttr creates one shared TttrControl and registers lambdas on the instrument that decode a
 * little-endian 32-bit word and call the matching method. All state is guarded by the object's
 * mutex. Filter commands accumulate in a pending copy that becomes the applied filter only on the
 * apply selector. The generator pushes counts through ReportCounts, and ReadRates turns them into
 * rate register values.
 */
#include "tttr_control.h"

#include <algorithm>
#include <cmath>

#include "little_endian.h"

namespace sim {

namespace {

using reg::kChannelEnable;
using reg::kEventFilter;
using reg::kFilterInRates;
using reg::kFilterOutRates;
using reg::kFilterTestMode;
using reg::kOflCompression;
constexpr uint16_t kMarker = reg::kMarkers;

}  // namespace

TttrSettings TttrControl::Snapshot() const {
    const bool syncEnabled = SyncEnabled();  // takes the instrument's lock: not under ours
    std::lock_guard<std::mutex> lock(mutex_);
    TttrSettings s = settings_;
    s.syncChannelEnabled = syncEnabled;
    return s;
}

// The sync input is an event channel in T2 only when the library enabled it (selector 0
// of the channel-enable register); it powers up disabled.
bool TttrControl::SyncEnabled() const {
    if (inst_ == nullptr) return false;
    const auto writes = inst_->Writes(kChannelEnable);
    // Scans newest write first; the latest write whose low byte is selector 0 decides, so
    // 0x00000100 means enabled and 0x00000000 disabled. Writes shorter than 4 bytes are skipped.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
        if (it->size() < 4) continue;
        const uint32_t word = Le32(it->data(), 4);
        if ((word & 0xFF) == 0) return ((word >> 8) & 1) != 0;
    }
    return false;
}

std::vector<uint32_t> TttrControl::FilterCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

int TttrControl::Applies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return applies_;
}

void TttrControl::WriteHoldTime(uint32_t word) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.holdTimeMs = static_cast<int>(word & 0xFF);
}

// Layout: bits 0-7 holdoff, bits 8-11 enables, bits 12-15 edges; for example 0x0F305 gives holdoff
// 5, enables 3, edges 0.
uint32_t TttrControl::MarkerCommand(uint32_t word) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.markerHoldoff = static_cast<int>(word & 0xFF);
    settings_.markerEnables = static_cast<uint8_t>((word >> 8) & 0xF);
    settings_.markerEdges = static_cast<uint8_t>((word >> 12) & 0xF);
    return 0;
}

uint32_t TttrControl::FilterCommand(uint32_t word) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(word);
    // The top 4 bits select the command, so 0x20000064 sets the pending time range to 100.
    switch (word >> 28) {
        case 0x1:
            pending_.enabled = (word & 1) != 0;
            return 0;
        case 0x2:
            pending_.timeRange = word & 0x7FFF;
            return 0;
        case 0x3:
            pending_.inverse = ((word >> 3) & 1) != 0;
            pending_.matchValue = static_cast<int>(word & 7);
            return 0;
        case 0x4:
            // Selector 4 sets only bit 8 (sync) of both masks and keeps bits 0-3; selector 5
            // replaces bits 0-3 and keeps bit 8, so the two commands combine in either order.
            pending_.useMask = (pending_.useMask & 0xFF) | (word & 1) << 8;
            pending_.passMask = (pending_.passMask & 0xFF) | ((word >> 1) & 1) << 8;
            return 0;
        case 0x5:
            pending_.useMask = (pending_.useMask & 0x100) | (word & 0xF);
            pending_.passMask = (pending_.passMask & 0x100) | ((word >> 4) & 0xF);
            return 0;
        case 0xF:
            // pending_ is not reset, so later commands edit on top of the last applied filter.
            settings_.filter = pending_;
            ++applies_;
            return 0;
        default:
            // The word was already appended to commands_ above, so unknown selectors still appear
            // in FilterCommands().
            return kResultBadCommand;
    }
}

uint32_t TttrControl::TestModeCommand(uint32_t word) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.testMode = (word & 1) != 0;
    return 0;
}

void TttrControl::ReportCounts(const FilterCounts& counts) {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_ = counts;
}

// Counts per 100 ms over the counting time of the run; zeros before any counting.
void TttrControl::ReadRates(Instrument& inst, uint16_t address, uint16_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t* values = address == kFilterInRates ? counts_.in : counts_.out;
    // Writes at most three 4-byte words and only as many as `length` covers; a length of 8 fills
    // the first two.
    for (uint16_t i = 0; i < 3 && i * 4u + 4 <= length; ++i) {
        // For example, 500 counts over 1e9 ns give 500 * 1e8 / 1e9 = 50 per 100 ms.
        const double perGate =
            counts_.countedNs > 0 ? static_cast<double>(values[i]) * 1e8 / counts_.countedNs : 0.0;
        inst.Poke32(static_cast<uint16_t>(address + 4 * i),
                    static_cast<uint32_t>(std::lround(perGate)));
    }
}

std::shared_ptr<TttrControl> InstallTttr(Instrument& inst) {
    auto control = std::make_shared<TttrControl>(&inst);
    // Each handler captures its own copy of the shared pointer, which keeps the control alive
    // while the instrument holds the handler.
    auto c = control;
    inst.OnWrite(kOflCompression, [c](Instrument&, uint16_t, const uint8_t* d, uint16_t n) {
        c->WriteHoldTime(Le32(d, n));
    });
    inst.OnCommand(kMarker, [c](Instrument&, uint16_t, const uint8_t* d, uint16_t n) {
        return c->MarkerCommand(Le32(d, n));
    });
    inst.OnCommand(kEventFilter, [c](Instrument&, uint16_t, const uint8_t* d, uint16_t n) {
        return c->FilterCommand(Le32(d, n));
    });
    inst.OnCommand(kFilterTestMode, [c](Instrument&, uint16_t, const uint8_t* d, uint16_t n) {
        return c->TestModeCommand(Le32(d, n));
    });
    for (uint16_t address : {kFilterInRates, kFilterOutRates}) {
        inst.OnRead(address, [c](Instrument& i, uint16_t a, uint16_t n) { c->ReadRates(i, a, n); });
    }
    return control;
}

}  // namespace sim
