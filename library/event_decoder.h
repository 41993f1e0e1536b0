#pragma once
// Decoder of the instrument's T2 and T3 event record streams, used by the correlator.
// Overflow records are summed into a running time base; markers and ordinary events
// come out with full (overflow-corrected) times. The layouts below are also spelled out
// where records are made (the simulator), filtered (the library's event filter) or
// histogrammed in one pass (the program's T3 load, the marker count of the service run).
//
// The decoder keeps its overflow sum between calls, so a stream fed in blocks split at
// any record decodes exactly as in one piece. It allocates nothing and is portable.
//
// Record layout (one little-endian uint32 per event):
//   bit 31      special flag
//   bits 25-30  channel field (6 bits)
//   T2: bits 0-24  time tag in base-resolution units (25 bits)
//   T3: bits 10-24 dtime, bits 0-9 nsync (sync counter, 10 bits)
// Special records: channel 63 is an overflow (T2: bits 0-24 count time-tag overflows of
// 2^25 units; T3: bits 0-9 count sync-counter overflows of 1024 syncs; a count of 0
// stands for 1). Channels 1 to 15 are marker records (bit k = marker k+1) carrying the
// same time fields as an event. Every other special record is passed over.

#include <cstddef>
#include <cstdint>

enum class EventFormat : uint8_t { kT2, kT3 };

enum class EventKind : uint8_t {
    kEvent,     // an ordinary event of input channel `channel`
    kMarker,    // a marker record; `channel` holds the marker bits (1..15)
    kOverflow,  // an overflow record; `time` holds the new overflow sum
    kOther,     // any other special record, not interpreted
};

struct DecodedEvent {
    EventKind kind;
    uint8_t channel;  // the 6-bit channel field (marker bits for markers)
    uint16_t dtime;   // T3: time after the sync, in resolution units; T2: 0
    // T2: overflow sum + time tag, in base-resolution units.
    // T3: the sync number, overflow sum + nsync.
    // Overflow: the overflow sum after this record. Other: the overflow sum.
    uint64_t time;
    uint32_t record;  // the record as read
};

inline constexpr uint32_t kEventSpecialBit = 0x80000000u;
inline constexpr unsigned kEventChannelShift = 25;
inline constexpr uint32_t kEventChannelMask = 0x3Fu;
inline constexpr uint32_t kEventOverflowChannel = 63;
inline constexpr uint32_t kT2TagMask = 0x1FFFFFFu;       // bits 0-24
inline constexpr uint64_t kT2OverflowPeriod = 1u << 25;  // 33,554,432 tag units
inline constexpr uint32_t kT3NsyncMask = 0x3FFu;         // bits 0-9
inline constexpr unsigned kT3DtimeShift = 10;
inline constexpr uint32_t kT3DtimeMask = 0x7FFFu;  // 15 bits
inline constexpr uint64_t kT3OverflowPeriod = 1024;

class EventDecoder {
  public:
    explicit EventDecoder(EventFormat format) : format_(format) {}

    EventFormat Format() const { return format_; }
    // The overflow sum so far: T2 in tag units, T3 in syncs.
    uint64_t OverflowSum() const { return overflow_; }
    // Starts a new stream (keeps the format).
    void Reset() { overflow_ = 0; }

    // Decodes one record and advances the overflow sum when it is an overflow.
    inline DecodedEvent Decode(uint32_t record);

    // Decodes `count` records in order, calling sink(const DecodedEvent&) for each.
    // The sink is inlined: this is the fast path for bulk decoding.
    template <class Sink>
    void DecodeBlock(const uint32_t* records, size_t count, Sink&& sink) {
        for (size_t i = 0; i < count; ++i) sink(Decode(records[i]));
    }

    // Convenience for callers that want an array: decodes `count` records into `out`
    // (room for `count` entries) and returns `count`.
    size_t DecodeInto(const uint32_t* records, size_t count, DecodedEvent* out);

  private:
    EventFormat format_;
    uint64_t overflow_ = 0;
};

// The overflow count of an overflow record (0 stands for 1), in overflow periods.
inline uint32_t EventOverflowCount(EventFormat format, uint32_t record) {
    const uint32_t n = record & (format == EventFormat::kT2 ? kT2TagMask : kT3NsyncMask);
    return n == 0 ? 1u : n;
}

inline DecodedEvent EventDecoder::Decode(uint32_t record) {
    const uint32_t channel = (record >> kEventChannelShift) & kEventChannelMask;
    DecodedEvent e;
    e.channel = static_cast<uint8_t>(channel);
    e.record = record;
    const bool t2 = format_ == EventFormat::kT2;
    e.dtime = t2 ? 0 : static_cast<uint16_t>((record >> kT3DtimeShift) & kT3DtimeMask);
    const uint32_t stamp = record & (t2 ? kT2TagMask : kT3NsyncMask);
    if ((record & kEventSpecialBit) == 0) {
        e.kind = EventKind::kEvent;
        e.time = overflow_ + stamp;
    } else if (channel == kEventOverflowChannel) {
        const uint64_t period = t2 ? kT2OverflowPeriod : kT3OverflowPeriod;
        overflow_ += period * EventOverflowCount(format_, record);
        e.kind = EventKind::kOverflow;
        e.time = overflow_;
    } else if (channel >= 1 && channel <= 15) {
        e.kind = EventKind::kMarker;
        e.time = overflow_ + stamp;
    } else {
        e.kind = EventKind::kOther;
        e.time = overflow_;
    }
    return e;
}
