// T3 records into per-channel histograms, and the record range of the load.
#include "t3_histogram.h"

#include <climits>
#include <cmath>
#include <vector>

#include "file_pos.h"

namespace {

constexpr uint32_t kSpecialBit = 0x80000000u;
constexpr uint32_t kOverflowChannel = 63;
// Records per read: large enough that the per-call cost vanishes.
constexpr size_t kChunkRecords = 1u << 18;

}  // namespace

T3Status HistogramT3Records(const uint32_t* records, size_t n, const T3HistogramSetup& setup,
                            T3HistogramState& state) {
    const uint32_t channels = static_cast<uint32_t>(setup.channels);
    uint64_t base = state.overflowBase;
    uint64_t lastSync = state.lastSync;
    uint32_t lastDtime = state.lastDtime;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = records[i];
        const uint32_t channel = (r >> 25) & 0x3Fu;
        const uint32_t nsync = r & 0x3FFu;
        if (r & kSpecialBit) {
            if (channel == kOverflowChannel) base += nsync == 0 ? 1024u : 1024u * uint64_t{nsync};
            continue;  // markers carry no counts
        }
        if (channel >= channels) {
            state.overflowBase = base;
            if (any) state.lastSync = lastSync, state.lastDtime = lastDtime;
            return T3Status::IllegalChannel;
        }
        const uint32_t dtime = (r >> 10) & 0x7FFFu;
        uint32_t& bin = setup.counts[channel][dtime];
        bin += bin != 0xFFFFFFFFu;
        ++state.integral[channel];
        lastSync = nsync + base;
        lastDtime = dtime;
        if (!any) {
            any = true;
            if (!state.haveFirst) {
                state.haveFirst = true;
                state.firstSync = lastSync;
                state.firstDtime = dtime;
            }
        }
    }
    state.overflowBase = base;
    if (any) {
        state.lastSync = lastSync;
        state.lastDtime = lastDtime;
    }
    return T3Status::Ok;
}

T3Status HistogramT3File(std::FILE* file, int64_t headerLength, uint64_t from, uint64_t to,
                         const T3HistogramSetup& setup, T3HistogramState& state) {
    if (from > to || from > static_cast<uint64_t>(INT64_MAX / 4) - 1) return T3Status::SeekFailed;
    const int64_t start = headerLength + static_cast<int64_t>(from * 4);
    if (start < headerLength || !FileSeek64(file, start)) return T3Status::SeekFailed;
    std::vector<uint32_t> chunk(kChunkRecords);
    uint64_t left = to - from + 1;
    while (left > 0) {
        size_t want = left < kChunkRecords ? static_cast<size_t>(left) : kChunkRecords;
        if (std::fread(chunk.data(), 4, want, file) != want) return T3Status::ShortRead;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        for (size_t i = 0; i < want; ++i) chunk[i] = __builtin_bswap32(chunk[i]);
#endif
        T3Status s = HistogramT3Records(chunk.data(), want, setup, state);
        if (s != T3Status::Ok) return s;
        left -= want;
    }
    return T3Status::Ok;
}

int T3CountRate(const T3HistogramState& state, int channel, double resolutionPs, double syncRate) {
    if (!(syncRate > 0) || !state.haveFirst || channel < 0 || channel >= kT3MaxChannels) return 0;
    const double period = std::floor(1e12 / syncRate);  // ps, integer part
    const double r = std::floor(resolutionPs);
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
    range.to = records >= 1 ? records - 1 : 0;
    return range;
}

bool T3RangeIsValid(const T3Range& r) {
    const double last = r.records >= 1 ? r.records - 1 : 0;
    return r.from >= 0 && r.from <= last && r.to >= r.from && r.to <= last;
}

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
    if ((r.from != 0 || r.to != 0) && r.records >= 1) {
        if (r.to >= r.records - 1) return {r.records - 1, true};
        double v = r.to + delta;
        return v > r.records - 1 ? T3SpinStep{r.records - 1, true} : T3SpinStep{v, false};
    }
    return {0, true};
}
