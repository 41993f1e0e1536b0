#include "tttr_pipeline.h"

#include <algorithm>
#include <cstdint>

namespace sim {

namespace {

using event_key::Code;
using event_key::Time;

constexpr uint64_t kT2Period = 1ull << 25;
constexpr uint32_t kT2TagMask = 0x1FFFFFF;
constexpr uint64_t kT3Period = 1024;
constexpr uint32_t kT3NsyncMask = 0x3FF;
constexpr uint64_t kT3DtimeMax = 0x7FFF;
constexpr size_t kCompactFrom = 4096;  // filter arrays drop their decided head from here
constexpr int kDirectMatchMax = 7;     // match values decided without a moving window
constexpr size_t kUsePad = kDirectMatchMax + 1;
// Counts per event code (0-2) are kept in lanes of one 64-bit word while a run of
// events is taken, so that counting is an add to a register; a run is short enough
// that no lane overflows.
constexpr unsigned kLaneBits = 21;
constexpr uint64_t kLaneMask = (uint64_t{1} << kLaneBits) - 1;
constexpr size_t kLaneRun = size_t{1} << 20;

// The filter channel of an event: 8 the sync, 0-1 the inputs; -1 (markers) always passes.
int FilterBit(unsigned code) {
    if (code == event_key::kSync) return 8;
    if (code < event_key::kMarker) return static_cast<int>(code - event_key::kInput0);
    return -1;
}

}  // namespace

void TttrPipeline::Begin(const PipelineConfig& config) {
    config_ = config;
    syncUnits_ = config_.baseResPs > 0 ? config_.syncPeriodPs / config_.baseResPs : 0;
    unitsToSync_ = syncUnits_ > 0 ? 1.0 / syncUnits_ : 0;
    whole_ = WholeSyncDivider::For(syncUnits_);
    if (config_.t3) {  // no sync events in T3: the filter never sees the sync bit
        config_.filter.useMask &= 0xFF;
        config_.filter.passMask &= 0xFF;
    }
    held_.Clear();
    heldHead_ = 0;
    useTimes_.Clear();
    useHead_ = useLo_ = useHi_ = useNext_ = 0;
    counts_ = FilterCounts{};
    boundaries_ = 0;
    nextBoundary_ = NextBoundaryTime();
    pending_ = 0;
    firstPending_ = 0;
    syncIndex_ = syncFrom_ = 0;
    syncTo_ = syncUnits_ > 0 ? SyncTime(1) : UINT64_MAX;
    Settle();
}

void TttrPipeline::SkipTo(uint64_t t) {
    held_.Clear();
    heldHead_ = 0;
    useTimes_.Clear();
    useHead_ = useLo_ = useHi_ = useNext_ = 0;
    pending_ = 0;
    if (nextBoundary_ <= t) {
        // A long skip goes most of the way at once (the estimate is a little short),
        // then boundary by boundary.
        const double periods = config_.t3 ? static_cast<double>(t) * unitsToSync_ / kT3Period
                                          : static_cast<double>(t / kT2Period);
        const uint64_t estimate = static_cast<uint64_t>(std::max(periods - 2, 0.0));
        boundaries_ = std::max(boundaries_, estimate);
        nextBoundary_ = NextBoundaryTime();
    }
    while (nextBoundary_ <= t) {
        ++boundaries_;
        nextBoundary_ = NextBoundaryTime();
    }
    if (syncUnits_ > 0) JumpToSync(t);
    Settle();
}

uint64_t TttrPipeline::SyncTime(uint64_t index) const {
    return static_cast<uint64_t>(
        static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(index)) * syncUnits_));
}

// The sync interval of t, for events in time order: most fall into the interval of the
// one before or the next one.
inline void TttrPipeline::LocateSync(uint64_t t) {
    if (t < syncTo_) return;
    ++syncIndex_;
    syncFrom_ = syncTo_;
    syncTo_ = SyncTime(syncIndex_ + 1);
    if (t >= syncTo_) JumpToSync(t);
}

void TttrPipeline::JumpToSync(uint64_t t) {
    uint64_t i = static_cast<uint64_t>(static_cast<double>(t) * unitsToSync_);
    while (i > 0 && SyncTime(i) > t) --i;
    while (SyncTime(i + 1) <= t) ++i;
    syncIndex_ = i;
    syncFrom_ = SyncTime(i);
    syncTo_ = SyncTime(i + 1);
}

uint64_t TttrPipeline::NextBoundaryTime() const {
    if (!config_.t3) return (boundaries_ + 1) * kT2Period;
    if (syncUnits_ <= 0) return UINT64_MAX;
    return SyncTime((boundaries_ + 1) * kT3Period);
}

size_t TttrPipeline::Bound(size_t count, uint64_t safeTime) const {
    uint64_t boundaries = 0;
    if (safeTime >= nextBoundary_) {
        if (!config_.t3) {
            boundaries = (safeTime - nextBoundary_) / kT2Period + 1;
        } else {
            const double syncs = static_cast<double>(safeTime) * unitsToSync_;
            boundaries = static_cast<uint64_t>(syncs / kT3Period) + 2 - boundaries_;
        }
    }
    return count + (held_.Size() - heldHead_) + static_cast<size_t>(boundaries) + 2;
}

size_t TttrPipeline::Push(const uint64_t* keys, size_t count, uint64_t safeTime, uint32_t* out) {
    uint32_t* w = out;
    if (Filtering()) {
        w = FilterAndEncode(keys, count, safeTime, w);
    } else {
        w = config_.t3 ? EncodeT3<true>(keys, count, w) : EncodeT2<true>(keys, count, w);
    }
    const uint64_t until = heldHead_ < held_.Size() ? Time(held_[heldHead_]) : safeTime;
    w = AdvanceTo(until, w);
    Settle();
    return static_cast<size_t>(w - out);
}

size_t TttrPipeline::EndBlock(uint64_t end, uint32_t* out) {
    held_.Clear();
    heldHead_ = 0;
    useTimes_.Clear();
    useHead_ = useLo_ = useHi_ = useNext_ = 0;
    uint32_t* w = AdvanceTo(end, out);
    if (pending_ > 0) w = EmitOverflow(w);
    Settle();
    return static_cast<size_t>(w - out);
}

// --- encoder -------------------------------------------------------------------------

// T2 without the filter: a time tag per event; overflow boundaries, held overflows and
// markers take the general path. Photons (and recorded syncs) before the next boundary
// are encoded 16 at a time without a branch per event: the block's last event (they are
// in time order) and the codes of all say whether the block may go so.
template <bool kCount>
uint32_t* TttrPipeline::EncodeT2(const uint64_t* keys, size_t count, uint32_t* w) {
    constexpr size_t kBlock = 16;
    const uint32_t high[3] = {config_.recordSync ? kSpecial : 0u, 0u, 1u << 25};
    // Codes lowest..2 are written here, as a time tag with high[code] above it (a range
    // test, so that a block's codes are checked in vector registers).
    const unsigned lowest = config_.recordSync ? event_key::kSync : event_key::kInput0;
    const unsigned span = 2 - lowest;
    uint64_t n[3] = {0, 0, 0};
    size_t i = 0;
    while (i < count) {
        if (count - i >= kBlock && Time(keys[i + kBlock - 1]) < slowFrom_) {
            const uint64_t* const k = keys + i;
            uint32_t other = 0;
            for (size_t j = 0; j < kBlock; ++j) other |= Code(k[j]) - lowest > span;
            if (other == 0) {
                uint64_t syncs = 0, second = 0;
                for (size_t j = 0; j < kBlock; ++j) {
                    const unsigned code = Code(k[j]);
                    const uint32_t isSync = code == event_key::kSync;
                    const uint32_t input1 = code >> 1;  // codes here are 0, 1 and 2
                    syncs += isSync;
                    second += input1;
                    w[j] = (isSync << 31) | (input1 << 25) |
                           static_cast<uint32_t>(Time(k[j]) & kT2TagMask);
                }
                n[0] += syncs;
                n[2] += second;
                n[1] += kBlock - syncs - second;
                w += kBlock;
                i += kBlock;
                continue;
            }
        }
        const size_t blockEnd = std::min(count, i + kBlock);
        for (; i < blockEnd; ++i) {
            const uint64_t key = keys[i];
            const uint64_t t = Time(key);
            const unsigned code = Code(key);
            if (t >= slowFrom_ || code - lowest > span) {
                if (kCount) {
                    CountIn(code);
                    CountOut(code);
                }
                w = EncodeOne(key, w);
                continue;
            }
            ++n[code];
            *w++ = high[code] | static_cast<uint32_t>(t & kT2TagMask);
        }
    }
    for (int c = 0; c < 3 && kCount; ++c) {
        counts_.in[c] += n[c];
        counts_.out[c] += n[c];
    }
    return w;
}

// T3 without the filter: sync number and dtime per event, without a branch that depends
// on how the events fall into syncs.
template <bool kCount>
uint32_t* TttrPipeline::EncodeT3(const uint64_t* keys, size_t count, uint32_t* w) {
    if (syncUnits_ <= 0) {  // no sync, no records; the inputs are counted
        for (size_t i = 0; i < count && kCount; ++i) {
            CountIn(Code(keys[i]));
            CountOut(Code(keys[i]));
        }
        return w;
    }
    // Events are in time order: the last one says whether all are in the exact range.
    return count > 0 && whole_.step > 0 && Time(keys[count - 1]) < whole_.below
               ? EncodeT3Run<kCount, true>(keys, count, w)
               : EncodeT3Run<kCount, false>(keys, count, w);
}

// kWholePeriod: the sync number is the time divided exactly by the whole period
// (t3_whole_period.h). Otherwise it comes from the time by one floating multiply,
// checked against the sync times around it (which only rarely corrects it). The
// settings live in locals: the record stores could otherwise alias them.
template <bool kCount, bool kWholePeriod>
uint32_t* TttrPipeline::EncodeT3Run(const uint64_t* keys, size_t count, uint32_t* w) {
    const unsigned shift = config_.dtimeShift;
    const double inverse = unitsToSync_;
    const double period = syncUnits_;
    const uint64_t nearEnd = static_cast<uint64_t>(period) - 1;  // from here check the next sync
    uint64_t slow = slowFrom_;        // events from here on take the general path
    uint64_t events = 0, second = 0;  // photons, and those of input 1 (counted in registers)
    size_t i = 0;
    for (;;) {
        // The photons up to the next event for the general path.
        if (kWholePeriod) {
            const PhotonRun run = WholePeriodPhotons(whole_, keys, i, count, slow, shift, w);
            events += run.next - i;
            second += run.second;
            i = run.next;
            w = run.w;
        }
        for (; i < count && !kWholePeriod; ++i) {
            const uint64_t key = keys[i];
            const uint64_t t = Time(key);
            const unsigned code = Code(key);
            if (t >= slow || code - event_key::kInput0 > 1u) break;
            ++events;
            second += code - event_key::kInput0;
            const double estimate = static_cast<double>(static_cast<int64_t>(t)) * inverse;
            uint64_t index = static_cast<uint64_t>(static_cast<int64_t>(estimate));
            uint64_t from = static_cast<uint64_t>(
                static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(index)) * period));
            if (__builtin_expect(from > t || t - from >= nearEnd, 0)) {
                JumpToSync(t);
                index = syncIndex_;
                from = syncFrom_;
            }
            const uint64_t dtime = (t - from) >> shift;
            *w = static_cast<uint32_t>(code - event_key::kInput0) << 25 |
                 static_cast<uint32_t>(dtime) << 10 | static_cast<uint32_t>(index & kT3NsyncMask);
            w += dtime <= kT3DtimeMax ? 1 : 0;  // beyond the dtime range: not recorded
        }
        if (i == count) break;
        const unsigned code = Code(keys[i]);
        if (kCount) {
            CountIn(code);
            CountOut(code);
        }
        w = EncodeOne(keys[i++], w);
        slow = slowFrom_;
    }
    if (kCount) {
        counts_.in[1] += events - second;
        counts_.out[1] += events - second;
        counts_.in[2] += second;
        counts_.out[2] += second;
    }
    return w;
}

// Any event, with the overflows due before it.
uint32_t* TttrPipeline::EncodeOne(uint64_t key, uint32_t* w) {
    const uint64_t t = Time(key);
    const unsigned code = Code(key);
    w = AdvanceTo(t, w);
    if (!config_.t3) {
        const uint32_t tag = static_cast<uint32_t>(t & kT2TagMask);
        if (code == event_key::kSync) {
            if (config_.recordSync) w = Write(kSpecial | tag, w);
        } else if (code < event_key::kMarker) {
            w = Write((code - event_key::kInput0) << 25 | tag, w);
        } else {
            w = Write(kSpecial | (code & 0xFu) << 25 | tag, w);
        }
    } else if (code != event_key::kSync && syncUnits_ > 0) {  // no events without sync
        LocateSync(t);
        const uint64_t dtime = (t - syncFrom_) >> config_.dtimeShift;
        const uint32_t nsync = static_cast<uint32_t>(syncIndex_ & kT3NsyncMask);
        if (code < event_key::kMarker) {
            if (dtime <= kT3DtimeMax) {  // beyond the dtime range: not recorded
                w = Write(
                    (code - event_key::kInput0) << 25 | static_cast<uint32_t>(dtime) << 10 | nsync,
                    w);
            }
        } else {
            const uint32_t d = static_cast<uint32_t>(std::min(dtime, kT3DtimeMax));
            w = Write(kSpecial | (code & 0xFu) << 25 | d << 10 | nsync, w);
        }
    }
    Settle();
    return w;
}

uint32_t* TttrPipeline::AdvanceTo(uint64_t t, uint32_t* w) {
    while (nextBoundary_ <= t) {
        w = Boundary(nextBoundary_, w);
        ++boundaries_;
        nextBoundary_ = NextBoundaryTime();
    }
    if (pending_ > 0 && t - firstPending_ >= config_.holdUnits) w = EmitOverflow(w);
    return w;
}

// One more overflow period has passed at `at`. Overflows are held and written as one
// record once the hold time since the first of them is over, when an event must be
// written, or when the count field is full.
uint32_t* TttrPipeline::Boundary(uint64_t at, uint32_t* w) {
    if (pending_ > 0 && at - firstPending_ >= config_.holdUnits) w = EmitOverflow(w);
    if (pending_ == 0) firstPending_ = at;
    ++pending_;
    if (pending_ >= (config_.t3 ? kT3NsyncMask : kT2TagMask)) w = EmitOverflow(w);
    return w;
}

uint32_t* TttrPipeline::EmitOverflow(uint32_t* w) {
    const uint32_t field =
        pending_ == 1 && config_.oneOverflowAsZero ? 0u : static_cast<uint32_t>(pending_);
    pending_ = 0;
    *w++ = kOverflowRecord | field;
    return w;
}

uint32_t* TttrPipeline::Write(uint32_t record, uint32_t* w) {
    if (pending_ > 0) w = EmitOverflow(w);
    *w++ = record;
    return w;
}

// --- filter --------------------------------------------------------------------------

inline void TttrPipeline::CountIn(unsigned code) {
    if (code < event_key::kMarker) ++counts_.in[code];
}

inline void TttrPipeline::CountOut(unsigned code) {
    if (code < event_key::kMarker) ++counts_.out[code];
}

namespace {

// Whether a held event passes; events are decided in time order, so the window
// [lo, hi) of use-channel times around the event only moves on. The window lives in
// the caller's locals (registers) while a run of events is decided.
inline bool Decide(const FilterSettings& f, uint64_t key, const uint64_t* use, size_t& lo,
                   size_t& hi) {
    const int bit = FilterBit(Code(key));
    if (bit < 0) return true;
    if ((f.useMask >> bit & 1u) == 0) return (f.passMask >> bit & 1u) != 0;
    const uint64_t t = Time(key);
    const uint64_t from = t > f.timeRange ? t - f.timeRange : 0;
    const uint64_t to = t + f.timeRange;
    // use[end] is a sentinel above every time. The window moves by about one time per
    // event: two steps without a branch, a loop for the rare rest.
    lo += use[lo] < from;
    lo += use[lo] < from;
    while (use[lo] < from) ++lo;
    hi = std::max(hi, lo);
    hi += use[hi] <= to;
    hi += use[hi] <= to;
    while (use[hi] <= to) ++hi;
    return (static_cast<long>(hi - lo) > f.matchValue) != f.inverse;
}

// The same for the use-channel event use[j] itself (time t), without walking a window
// from event to event (a chain of loads): more than m use times lie within the range
// when some m + 1 consecutive ones around j do, i.e. use[a] >= t - range and
// use[a + m] <= t + range for an a in [j - m, j]. The array has kUsePad sentinels above
// every time after its last; j >= M >= 1. use[j] is t itself, so the first and the last
// candidate need one comparison each.
template <size_t M>
inline bool MoreThan(uint64_t from, uint64_t to, const uint64_t* use, size_t j) {
    bool more = (use[j + M] <= to) | (use[j - M] >= from);
    for (size_t k = 1; k < M; ++k) more |= (use[j - k] >= from) & (use[j - k + M] <= to);
    return more;
}

// Which event codes a mask of filter channels selects: bit `code` for codes below the
// markers (markers are never selected), so that a code's channel bit is one shift.
uint32_t CodesOf(uint32_t channelMask) {
    uint32_t codes = 0;
    for (unsigned code = 0; code < event_key::kMarker; ++code)
        codes |= (channelMask >> FilterBit(code) & 1u) << code;
    return codes;
}

// How a run of held events is decided (what stays the same from event to event).
struct DecideSetup {
    const FilterSettings* f;
    uint32_t usedCodes;  // CodesOf(useMask)
    uint32_t passCodes;  // events not on a use channel that pass: CodesOf(passMask), markers
    bool keepAll;        // test mode: every event goes on, decided or not
};

// The use-channel event use[j] (time t) with match value M, the range and the
// inversion in registers.
template <size_t M>
inline bool DecideUse(uint64_t range, bool inverse, uint64_t t, const uint64_t* use, size_t j) {
    if constexpr (M == 0) return !inverse;  // the event itself is one
    const uint64_t from = t > range ? t - range : 0;
    const uint64_t to = t + range;
    bool more = false;
    if (__builtin_expect(j < M, 0)) {  // near the array's start: the candidates that exist
        for (size_t a = 0; a <= j; ++a) more |= (use[a] >= from) & (use[a + M] <= to);
    } else if constexpr (M > 0) {
        more = MoreThan<M>(from, to, use, j);
    }
    return more != inverse;
}

// Decides held[head, stop) in one pass: the events that go on are copied to `out`,
// those that pass counted in passed[]. kDirect (match values up to kDirectMatchMax):
// use-channel events are decided by DecideUse<M>, the others by their channel's pass
// bit (markers always pass); otherwise every event by its moving window.
// Every setting is copied into a local first: the stores to `out` could otherwise
// alias them, and they would be loaded anew for every event.
template <bool kDirect, size_t M>
uint64_t* DecideRun(const DecideSetup& s, const uint64_t* held, size_t head, size_t stop,
                    const uint64_t* use, size_t& next, size_t& lo, size_t& hi, uint64_t* out,
                    uint64_t passed[3]) {
    const FilterSettings f = *s.f;
    const uint32_t usedCodes = s.usedCodes;
    const uint32_t passCodes = s.passCodes;
    const bool keepAll = s.keepAll;
    const uint64_t range = f.timeRange;
    const bool inverse = f.inverse;
    size_t l = lo, h = hi;
    size_t j = next;
    for (size_t runFrom = head; runFrom < stop; runFrom += kLaneRun) {
        const size_t runTo = std::min(stop, runFrom + kLaneRun);
        uint64_t lanes = 0;
        for (size_t i = runFrom; i < runTo; ++i) {
            const uint64_t key = held[i];
            const unsigned code = Code(key);
            const bool used = (usedCodes >> code & 1u) != 0;  // never a marker (16-31)
            bool pass;
            if (kDirect) {  // only use-channel events need the window
                pass = used ? DecideUse<M>(range, inverse, Time(key), use, j)
                            : (passCodes >> code & 1u) != 0;
            } else {
                pass = Decide(f, key, use, l, h);
            }
            j += used;
            lanes += static_cast<uint64_t>(pass & (code < 3)) << (kLaneBits * (code & 3));
            *out = key;
            out += pass | keepAll;
        }
        for (int c = 0; c < 3; ++c) passed[c] += lanes >> (kLaneBits * c) & kLaneMask;
    }
    lo = l;
    hi = h;
    next = j;
    return out;
}

using RunFn = uint64_t* (*)(const DecideSetup&, const uint64_t*, size_t, size_t, const uint64_t*,
                            size_t&, size_t&, size_t&, uint64_t*, uint64_t*);

RunFn RunFor(int matchValue) {
    switch (matchValue) {
        case 0:
            return DecideRun<true, 0>;
        case 1:
            return DecideRun<true, 1>;
        case 2:
            return DecideRun<true, 2>;
        case 3:
            return DecideRun<true, 3>;
        case 4:
            return DecideRun<true, 4>;
        case 5:
            return DecideRun<true, 5>;
        case 6:
            return DecideRun<true, 6>;
        case 7:
            return DecideRun<true, 7>;
        default:
            return DecideRun<false, 0>;
    }
}

}  // namespace

// The events are taken in (counted, the use-channel times noted), every held event
// whose whole window lies before the safe time is decided, and those to be written go
// through the encoder's fast path in one run.
uint32_t* TttrPipeline::FilterAndEncode(const uint64_t* keys, size_t count, uint64_t safeTime,
                                        uint32_t* w) {
    const FilterSettings& f = config_.filter;
    const uint32_t usedCodes = CodesOf(f.useMask);
    uint64_t* held = held_.Room(count);
    uint64_t* use = useTimes_.Room(count + kUsePad);
    std::copy(keys, keys + count, held);
    // Events of codes 0-2 counted in three lanes of one word, as the passed ones are.
    for (size_t from = 0; from < count; from += kLaneRun) {
        const size_t to = std::min(count, from + kLaneRun);
        uint64_t lanes = 0;
        for (size_t i = from; i < to; ++i) {
            const uint64_t key = keys[i];
            const unsigned code = Code(key);
            lanes += static_cast<uint64_t>(code < 3) << (kLaneBits * (code & 3));
            *use = Time(key);
            use += usedCodes >> code & 1u;
        }
        for (int c = 0; c < 3; ++c) counts_.in[c] += lanes >> (kLaneBits * c) & kLaneMask;
    }
    held_.CommitTo(held + count);
    useTimes_.CommitTo(use);
    std::fill(use, use + kUsePad, UINT64_MAX);  // sentinels after the last time (room above)
    const size_t size = held_.Size();
    uint64_t* const out = written_.Room(size - heldHead_);
    const uint64_t* const heldKeys = held_.Data();
    // Held events are in time order: those decided now end at the first whose window
    // reaches the safe time (time + range >= safe time).
    size_t stop = heldHead_;
    if (safeTime > f.timeRange) {
        const uint64_t limit = event_key::Make(safeTime - f.timeRange, 0);
        stop = static_cast<size_t>(std::lower_bound(heldKeys + heldHead_, heldKeys + size, limit) -
                                   heldKeys);
    }
    size_t lo = std::max(useLo_, useHead_);
    size_t hi = std::max(useHi_, lo);
    uint64_t passed[3] = {0, 0, 0};
    const DecideSetup setup{&f, usedCodes, CodesOf(f.passMask) | 0xFFFF0000u, config_.testMode};
    uint64_t* const end = RunFor(f.matchValue)(setup, heldKeys, heldHead_, stop, useTimes_.Data(),
                                               useNext_, lo, hi, out, passed);
    for (int c = 0; c < 3; ++c) counts_.out[c] += passed[c];
    useLo_ = lo;
    useHi_ = hi;
    heldHead_ = stop;
    written_.CommitTo(end);
    const uint64_t* pass = written_.Data();
    const size_t n = written_.Size();
    w = config_.t3 ? EncodeT3<false>(pass, n, w) : EncodeT2<false>(pass, n, w);
    written_.Clear();
    TrimFilter();
    return w;
}

// Drops the decided events and the use-channel times no held event can see any more.
void TttrPipeline::TrimFilter() {
    const uint64_t range = config_.filter.timeRange;
    if (heldHead_ < held_.Size()) {
        const uint64_t first = Time(held_[heldHead_]);
        const uint64_t keepFrom = first > range ? first - range : 0;
        while (useHead_ < useTimes_.Size() && useTimes_[useHead_] < keepFrom) ++useHead_;
    } else {
        useHead_ = useTimes_.Size();
    }
    if (heldHead_ >= kCompactFrom || heldHead_ == held_.Size()) {
        held_.EraseFront(heldHead_);
        heldHead_ = 0;
    }
    if (useHead_ >= kCompactFrom || useHead_ == useTimes_.Size()) {
        const size_t drop = useHead_;
        useTimes_.EraseFront(drop);
        useHead_ = 0;
        useNext_ = useNext_ > drop ? useNext_ - drop : 0;
        useLo_ = useLo_ > drop ? useLo_ - drop : 0;
        useHi_ = useHi_ > drop ? useHi_ - drop : 0;
    }
}

}  // namespace sim
