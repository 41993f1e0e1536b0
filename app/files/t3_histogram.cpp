// T3 records into per-channel histograms, and the record range of the load.
#include "t3_histogram.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "file_pos.h"

namespace {

// The top bit marks a special record (an overflow or a marker). For such records, bits 25..30 hold
// the channel, and the value 63 there means overflow.
constexpr uint32_t kSpecialBit = 0x80000000u;
constexpr uint32_t kOverflowChannel = 63;
// Records per read: large enough that the per-call cost vanishes.
constexpr size_t kChunkRecords = 1u << 18;

}  // namespace

namespace {

// The slow path of a record that is not a plain event of a known channel. Returns
// false for an illegal channel.
inline bool SpecialRecord(uint32_t r, uint64_t& base) {
    // Only records with channel at or above the channel count get here. Without the special bit,
    // such a record is an event of a channel the setup does not have.
    if ((r & kSpecialBit) == 0) return false;  // a normal record of an unknown channel
    const uint32_t nsync = r & 0x3FFu;
    // An overflow adds 1024 sync periods per overflow. The count 0 stands for one overflow, so
    // nsync 3 adds 3072 and nsync 0 adds 1024.
    if (((r >> 25) & 0x3Fu) == kOverflowChannel)
        base += nsync == 0 ? 1024u : 1024u * uint64_t{nsync};
    return true;  // markers carry no counts
}

// Counts of both channels side by side: bits 10..25 of an event of channel 0 or 1
// are its index (channel above the 15-bit dtime). The counts are plain, with no
// saturation test per event; they are added to the caller's histograms, with
// saturation, before they could wrap.
class T3Accumulator {
  public:
    // Every record adds at most 1 to one 32-bit bin. Flushing before 2^31 records are pending
    // therefore keeps every plain count below 2^32, so none can wrap.
    static constexpr size_t kMaxPending = size_t{1} << 31;

    // There are two banks of 32768 bins, channel 0 then channel 1. Bits 10..25 of an event are its
    // 15-bit dtime with the channel's low bit on top, which picks the bank.
    T3Accumulator() : m_counts(2 * kT3Bins, 0) {}

    // Resumes from the state's overflow base. events1 sums the channel numbers, which are 0 or 1
    // here, so it counts the events of channel 1, and events minus events1 counts those of channel
    // 0.
    T3Status Add(const uint32_t* records, size_t n, uint32_t channels, T3HistogramState& state) {
        uint64_t base = state.overflowBase;
        size_t i = 0;
        // The search for the first event runs only until some earlier call has found one. After
        // that, every call starts at the chunk's first record.
        if (!state.haveFirst) i = FindFirst(records, n, channels, base, state);
        if (i == kIllegal) {
            state.overflowBase = base;
            return T3Status::IllegalChannel;
        }
        uint32_t* const counts = m_counts.data();
        uint32_t last = 0;
        uint64_t lastBase = 0;
        int64_t events = 0, events1 = 0;
        T3Status status = T3Status::Ok;
        for (; i < n; ++i) {
            const uint32_t r = records[i];
            const uint32_t channel = r >> 25;  // 64 and up for special records
            if (channel < channels) {
                ++counts[(r >> 10) & 0xFFFFu];
                ++events;
                events1 += channel;
                last = r;
                // The base is kept with the event, so later overflows in the same chunk do not
                // move the last event's time.
                lastBase = base;
            } else if (!SpecialRecord(r, base)) {
                status = T3Status::IllegalChannel;
                break;
            }
        }
        state.integral[0] += events - events1;
        state.integral[1] += events1;
        state.overflowBase = base;
        if (events > 0) {
            state.lastSync = (last & 0x3FFu) + lastBase;
            state.lastDtime = (last >> 10) & 0x7FFFu;
        }
        // Counts every record, specials included, which can only overstate the pending counts.
        m_pending += n;
        return status;
    }

    bool MustFlush(size_t next) const { return m_pending + next > kMaxPending; }

    // Adds each bank to the caller's histogram, saturating at 0xFFFFFFFF, and clears the bank for
    // the next records. Only the set-up channels are added.
    void Flush(const T3HistogramSetup& setup) {
        for (int c = 0; c < setup.channels && c < kT3MaxChannels; ++c) {
            uint32_t* to = setup.counts[c];
            uint32_t* from = m_counts.data() + static_cast<size_t>(c) * kT3Bins;
            for (size_t b = 0; b < kT3Bins; ++b) {
                const uint64_t sum = uint64_t{to[b]} + from[b];
                to[b] = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
                from[b] = 0;
            }
        }
        m_pending = 0;
    }

  private:
    static constexpr size_t kT3Bins = 32768;
    static constexpr size_t kIllegal = ~size_t{0};

    // Skips to the first event of the range and records its time.
    static size_t FindFirst(const uint32_t* records, size_t n, uint32_t channels, uint64_t& base,
                            T3HistogramState& state) {
        // Overflows met before the first event still move the base. A chunk without any event
        // returns n, and the search goes on in the next chunk.
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = records[i];
            if ((r >> 25) < channels) {
                state.haveFirst = true;
                state.firstSync = state.lastSync = (r & 0x3FFu) + base;
                state.firstDtime = state.lastDtime = (r >> 10) & 0x7FFFu;
                return i;
            }
            if (!SpecialRecord(r, base)) return kIllegal;
        }
        return n;
    }

    std::vector<uint32_t> m_counts;
    size_t m_pending = 0;
};

// Clamps the channel count to 0..2. With 0 channels, every normal record is illegal.
uint32_t ChannelsOf(const T3HistogramSetup& setup) {
    if (setup.channels < 1) return 0;
    return setup.channels > kT3MaxChannels ? kT3MaxChannels : static_cast<uint32_t>(setup.channels);
}

}  // namespace

// Uses a fresh accumulator per call and flushes after each part of at most kMaxPending records, so
// nothing is left pending when it returns. Times and integrals carry over in state.
T3Status HistogramT3Records(const uint32_t* records, size_t n, const T3HistogramSetup& setup,
                            T3HistogramState& state) {
    T3Accumulator acc;
    T3Status status = T3Status::Ok;
    for (size_t done = 0; done < n && status == T3Status::Ok;) {
        size_t part = std::min(n - done, T3Accumulator::kMaxPending);
        status = acc.Add(records + done, part, ChannelsOf(setup), state);
        acc.Flush(setup);
        done += part;
    }
    return status;
}

T3Status HistogramT3File(std::FILE* file, int64_t headerLength, uint64_t from, uint64_t to,
                         const T3HistogramSetup& setup, T3HistogramState& state,
                         const T3Progress& progress) {
    // The guard keeps from * 4 within int64. A start that still wraps after the header length is
    // added falls below headerLength and is caught next.
    if (from > to || from > static_cast<uint64_t>(INT64_MAX / 4) - 1) return T3Status::SeekFailed;
    const int64_t start = headerLength + static_cast<int64_t>(from * 4);
    if (start < headerLength || !FileSeek64(file, start)) return T3Status::SeekFailed;
    std::vector<uint32_t> chunk(kChunkRecords);
    T3Accumulator acc;
    T3Status status = T3Status::Ok;
    const uint64_t total = to - from + 1;
    for (uint64_t left = total; left > 0 && status == T3Status::Ok;) {
        size_t want = left < kChunkRecords ? static_cast<size_t>(left) : kChunkRecords;
        // A short read stops the loop before that chunk is counted. The chunks already added are
        // still flushed at the end.
        if (std::fread(chunk.data(), 4, want, file) != want) {
            status = T3Status::ShortRead;
            break;
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // The file's records are little-endian, so on a big-endian host each one is swapped before
        // use.
        for (size_t i = 0; i < want; ++i) chunk[i] = __builtin_bswap32(chunk[i]);
#endif
        // Flushes first when this chunk would push the pending count past the cap.
        if (acc.MustFlush(want)) acc.Flush(setup);
        status = acc.Add(chunk.data(), want, ChannelsOf(setup), state);
        left -= want;
        // Progress is told only after a chunk was counted. Its false turns into Cancelled.
        if (status == T3Status::Ok && progress && !progress(total - left, total)) {
            status = T3Status::Cancelled;
        }
    }
    // Flushes on every outcome, so a failed or cancelled run still leaves its partial counts in
    // the caller's buffers.
    acc.Flush(setup);
    return status;
}

// Reads the first n records from the header's end. After each record, last holds that record's
// time: base plus its sync count, or just the new base after an overflow. The final record's value
// is returned.
bool T3FileEndSyncs(std::FILE* file, int64_t headerLength, uint64_t n, uint64_t& syncs) {
    syncs = 0;
    if (!FileSeek64(file, headerLength)) return false;
    std::vector<uint32_t> chunk(kChunkRecords);
    uint64_t base = 0, last = 0;
    for (uint64_t left = n; left > 0;) {
        const size_t want = left < kChunkRecords ? static_cast<size_t>(left) : kChunkRecords;
        if (std::fread(chunk.data(), 4, want, file) != want) return false;
        for (size_t i = 0; i < want; ++i) {
            uint32_t r = chunk[i];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            r = __builtin_bswap32(r);
#endif
            // Events and markers carry their sync count; an overflow moves the base.
            const bool overflow = (r & kSpecialBit) != 0 && ((r >> 25) & 0x3Fu) == kOverflowChannel;
            if (overflow) {
                SpecialRecord(r, base);
                last = base;
            } else {
                last = base + (r & 0x3FFu);
            }
        }
        left -= want;
    }
    syncs = last;
    return true;
}

int T3CountRate(const T3HistogramState& state, int channel, double resolutionPs, double syncRate) {
    if (!(syncRate > 0) || !state.haveFirst || channel < 0 || channel >= kT3MaxChannels) return 0;
    // The period is the integer part of the sync period in ps; a sync rate of 40 MHz gives 25000.
    const double period = std::floor(1e12 / syncRate);  // ps, integer part
    const double r = std::floor(resolutionPs);
    // The span from the first to the last counted event, in ps. For example, syncs 10 to 1010 at a
    // 25000 ps period with equal dtimes give 25,000,000 ps; an integral of 500 over that span
    // gives 500 x 1e12 / 2.5e7 = 20,000,000 counts per second.
    const double span =
        (static_cast<double>(state.lastSync) - static_cast<double>(state.firstSync)) * period +
        (static_cast<double>(state.lastDtime) - static_cast<double>(state.firstDtime)) * r;
    if (!(span > 0)) return 0;
    const double rate = std::floor(static_cast<double>(state.integral[channel]) * 1e12 / span);
    if (!(rate < static_cast<double>(INT_MAX))) return INT_MAX;
    return static_cast<int>(rate);
}

T3Range T3RangeDefaults(double records) {
    T3Range range;
    range.records = records;
    range.from = 0;
    // With fewer than 1 record, To is 0, which gives the range 0..0.
    range.to = records >= 1 ? records - 1 : 0;
    return range;
}

bool T3RangeIsValid(const T3Range& r) {
    const double last = r.records >= 1 ? r.records - 1 : 0;
    return r.from >= 0 && r.from <= last && r.to >= r.from && r.to <= last;
}

// Down steps stop at 0. Up steps stop at To - 1 so that From stays below To. For example, From 5
// and To 6 with delta +1 returns 5 with the limit flag set.
T3SpinStep T3SpinFrom(const T3Range& r, int delta) {
    if (delta < 0) {
        if (r.from <= 0) return {0, true};
        double v = r.from + delta;
        return v < 0 ? T3SpinStep{0, true} : T3SpinStep{v, false};
    }
    if (r.from == 0 && r.to == 0) return {0, true};
    if (r.from >= r.to - 1) return {r.to - 1 < 0 ? 0 : r.to - 1, true};
    double v = r.from + delta;
    return v > r.to - 1 ? T3SpinStep{r.to - 1, true} : T3SpinStep{v, false};
}

T3SpinStep T3SpinTo(const T3Range& r, int delta) {
    if (delta < 0) {
        if (r.to < 0 || r.records < 1) return {0, true};
        if (r.to < r.from + 1) return {r.from + 1, true};
        return {r.to + delta, false};
    }
    // Up steps stop at the last record; records 100, To 98 and delta 5 give 99 with the limit
    // flag. A range of 0..0 never steps up.
    if ((r.from != 0 || r.to != 0) && r.records >= 1) {
        if (r.to >= r.records - 1) return {r.records - 1, true};
        double v = r.to + delta;
        return v > r.records - 1 ? T3SpinStep{r.records - 1, true} : T3SpinStep{v, false};
    }
    return {0, true};
}
