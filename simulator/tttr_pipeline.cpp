#include "tttr_pipeline.h"

#include <algorithm>
#include <cstdint>

namespace sim {

namespace {

constexpr uint64_t kT2Period = 1ull << 25;
constexpr uint32_t kT2TagMask = 0x1FFFFFF;
constexpr uint64_t kT3Period = 1024;
constexpr uint32_t kT3NsyncMask = 0x3FF;
constexpr uint64_t kT3DtimeMax = 0x7FFF;

}  // namespace

void TttrPipeline::Begin(const PipelineConfig& config) {
    config_ = config;
    syncUnits_ = config_.baseResPs > 0 ? config_.syncPeriodPs / config_.baseResPs : 0;
    if (config_.t3) {  // no sync events in T3: the filter never sees the sync bit
        config_.filter.useMask &= 0xFF;
        config_.filter.passMask &= 0xFF;
    }
    held_.clear();
    useTimes_.clear();
    counts_ = FilterCounts{};
    boundaries_ = 0;
    nextBoundary_ = NextBoundaryTime();
    pending_ = 0;
    firstPending_ = 0;
    lastMarkerOut_ = nullptr;
    syncIndex_ = syncFrom_ = syncTo_ = 0;
}

void TttrPipeline::SkipTo(uint64_t t) {
    held_.clear();
    useTimes_.clear();
    pending_ = 0;
    lastMarkerOut_ = nullptr;
    while (nextBoundary_ <= t) {
        ++boundaries_;
        nextBoundary_ = NextBoundaryTime();
    }
}

uint64_t TttrPipeline::SyncTime(uint64_t index) const {
    return static_cast<uint64_t>(static_cast<double>(index) * syncUnits_);
}

// The number of the last sync at or before t. Events come in time order, so most fall
// into the interval of the one before.
uint64_t TttrPipeline::SyncIndexAt(uint64_t t) {
    if (t >= syncFrom_ && t < syncTo_) return syncIndex_;
    if (t >= syncTo_ && syncTo_ > 0) {  // most often the next interval
        const uint64_t next = SyncTime(syncIndex_ + 2);
        if (t < next) {
            ++syncIndex_;
            syncFrom_ = syncTo_;
            syncTo_ = next;
            return syncIndex_;
        }
    }
    uint64_t i = static_cast<uint64_t>(static_cast<double>(t) / syncUnits_);
    while (i > 0 && SyncTime(i) > t) --i;
    while (SyncTime(i + 1) <= t) ++i;
    syncIndex_ = i;
    syncFrom_ = SyncTime(i);
    syncTo_ = SyncTime(i + 1);
    return i;
}

uint64_t TttrPipeline::NextBoundaryTime() const {
    if (!config_.t3) return (boundaries_ + 1) * kT2Period;
    if (config_.syncPeriodPs <= 0) return UINT64_MAX;
    return SyncTime((boundaries_ + 1) * kT3Period);
}

// --- filter --------------------------------------------------------------------------

int TttrPipeline::FilterBit(const Pulse& p) const {
    switch (p.kind) {
        case PulseKind::kSync:
            return 8;
        case PulseKind::kPhoton:
            return p.channel;
        default:
            return -1;
    }
}

void TttrPipeline::CountIn(int bit) {
    if (bit == 8) ++counts_.in[0];
    if (bit >= 0 && bit < 2) ++counts_.in[bit + 1];
}

void TttrPipeline::CountOut(int bit) {
    if (bit == 8) ++counts_.out[0];
    if (bit >= 0 && bit < 2) ++counts_.out[bit + 1];
}

bool TttrPipeline::Decide(const Held& h) const {
    if (h.bit < 0) return true;
    const FilterSettings& f = config_.filter;
    const uint32_t mask = 1u << h.bit;
    if ((f.useMask & mask) != 0) {
        const uint64_t t = h.pulse.t;
        const uint64_t lo = t > f.timeRange ? t - f.timeRange : 0;
        const auto first = std::lower_bound(useTimes_.begin(), useTimes_.end(), lo);
        const auto last = std::upper_bound(first, useTimes_.end(), t + f.timeRange);
        const long n = last - first;
        return (n > f.matchValue) != f.inverse;
    }
    return (f.passMask & mask) != 0;
}

void TttrPipeline::Push(const Pulse& pulse, std::vector<uint32_t>& out) {
    const int bit = FilterBit(pulse);
    CountIn(bit);
    if (!Filtering()) {
        CountOut(bit);
        Encode(pulse, out);
        return;
    }
    if (bit >= 0 && (config_.filter.useMask & (1u << bit)) != 0) useTimes_.push_back(pulse.t);
    held_.push_back({pulse, bit});
    Release(pulse.t, out);
}

void TttrPipeline::PushAll(const Pulse* pulses, size_t count, std::vector<uint32_t>& out) {
    if (Filtering()) {
        for (size_t i = 0; i < count; ++i) Push(pulses[i], out);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const Pulse& p = pulses[i];
        const int bit = FilterBit(p);
        CountIn(bit);
        CountOut(bit);
        Encode(p, out);
    }
}

// Decides every held event whose whole window lies before `horizon`.
void TttrPipeline::Release(uint64_t horizon, std::vector<uint32_t>& out) {
    const uint64_t range = config_.filter.timeRange;
    while (!held_.empty() && held_.front().pulse.t + range < horizon) {
        const Held h = held_.front();
        const bool pass = Decide(h);
        held_.pop_front();
        if (pass) CountOut(h.bit);
        if (pass || config_.testMode) Encode(h.pulse, out);
        const uint64_t keepFrom = held_.empty() ? horizon : held_.front().pulse.t;
        while (!useTimes_.empty() && useTimes_.front() + range < keepFrom) useTimes_.pop_front();
    }
}

void TttrPipeline::Flush(uint64_t safeTime, std::vector<uint32_t>& out) {
    if (Filtering()) Release(safeTime, out);
    AdvanceTo(held_.empty() ? safeTime : held_.front().pulse.t, out);
    lastMarkerOut_ = nullptr;  // the caller may reuse `out` for other records
}

void TttrPipeline::EndBlock(uint64_t end, std::vector<uint32_t>& out) {
    held_.clear();
    useTimes_.clear();
    AdvanceTo(end, out);
    if (pending_ > 0) EmitOverflow(out);
}

// --- encoder -------------------------------------------------------------------------

void TttrPipeline::AdvanceTo(uint64_t t, std::vector<uint32_t>& out) {
    while (nextBoundary_ <= t) {
        Boundary(nextBoundary_, out);
        ++boundaries_;
        nextBoundary_ = NextBoundaryTime();
    }
    Tick(t, out);
}

// One more overflow period has passed at `at`. Overflows are held and written as one
// record once the hold time since the first of them is over, when an event must be
// written, or when the count field is full.
void TttrPipeline::Boundary(uint64_t at, std::vector<uint32_t>& out) {
    if (pending_ > 0 && at - firstPending_ >= config_.holdUnits) EmitOverflow(out);
    if (pending_ == 0) firstPending_ = at;
    ++pending_;
    if (pending_ >= (config_.t3 ? kT3NsyncMask : kT2TagMask)) EmitOverflow(out);
}

void TttrPipeline::Tick(uint64_t now, std::vector<uint32_t>& out) {
    if (pending_ > 0 && now - firstPending_ >= config_.holdUnits) EmitOverflow(out);
}

void TttrPipeline::EmitOverflow(std::vector<uint32_t>& out) {
    const uint32_t field =
        pending_ == 1 && config_.oneOverflowAsZero ? 0u : static_cast<uint32_t>(pending_);
    pending_ = 0;
    out.push_back(kOverflowRecord | field);
    lastMarkerOut_ = nullptr;
}

void TttrPipeline::Write(uint32_t record, std::vector<uint32_t>& out) {
    if (pending_ > 0) EmitOverflow(out);
    out.push_back(record);
    lastMarkerOut_ = nullptr;
}

// Markers at the same time come out as one record with their bits together.
void TttrPipeline::WriteMarker(uint32_t record, uint32_t bits, uint64_t t,
                               std::vector<uint32_t>& out) {
    if (pending_ == 0 && lastMarkerOut_ == &out && lastMarkerPos_ + 1 == out.size() &&
        lastMarkerT_ == t) {
        out.back() |= bits << 25;
        return;
    }
    Write(record | bits << 25, out);
    lastMarkerOut_ = &out;
    lastMarkerPos_ = out.size() - 1;
    lastMarkerT_ = t;
}

void TttrPipeline::Encode(const Pulse& p, std::vector<uint32_t>& out) {
    if (!config_.t3) {
        AdvanceTo(p.t, out);
        const uint32_t tag = static_cast<uint32_t>(p.t & kT2TagMask);
        switch (p.kind) {
            case PulseKind::kSync:
                if (config_.recordSync) Write(kSpecial | tag, out);
                return;
            case PulseKind::kPhoton:
                Write(static_cast<uint32_t>(p.channel) << 25 | tag, out);
                return;
            case PulseKind::kMarker:
                WriteMarker(kSpecial | tag, p.channel & 0xFu, p.t, out);
                return;
        }
        return;
    }
    AdvanceTo(p.t, out);
    if (p.kind == PulseKind::kSync || config_.syncPeriodPs <= 0) return;  // no events without sync
    const uint64_t index = SyncIndexAt(p.t);
    uint64_t dtime = (p.t - syncFrom_) >> config_.dtimeShift;
    const uint32_t nsync = static_cast<uint32_t>(index & kT3NsyncMask);
    if (p.kind == PulseKind::kPhoton) {
        if (dtime > kT3DtimeMax) return;  // beyond the dtime range: not recorded
        Write(static_cast<uint32_t>(p.channel) << 25 | static_cast<uint32_t>(dtime) << 10 | nsync,
              out);
        return;
    }
    dtime = std::min(dtime, kT3DtimeMax);
    WriteMarker(kSpecial | static_cast<uint32_t>(dtime) << 10 | nsync, p.channel & 0xFu, p.t, out);
}

}  // namespace sim
