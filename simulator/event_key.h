#pragma once
// The simulator's events as one sortable word each, shared by the time-tagged pipeline
// and its whole-period fast path.

#include <cstdint>

namespace sim {

// An event as one word: the time in base-resolution units above the low kBits bits,
// what the event is below them. At equal times the order is sync, input 0, input 1,
// markers. Markers at the same time share one word (their bits together).
namespace event_key {
constexpr unsigned kBits = 5;
constexpr uint64_t kCodeMask = (1u << kBits) - 1;
constexpr unsigned kSync = 0;
constexpr unsigned kInput0 = 1;   // input c is kInput0 + c
constexpr unsigned kMarker = 16;  // kMarker | marker bits 1..15
// The latest time a run reaches (about 16 days at 5 ps); events made up to then stay
// below 2^59 whatever their delay and decay.
constexpr uint64_t kLastTime = 1ull << 58;
constexpr uint64_t Make(uint64_t t, unsigned code) {
    return t << kBits | code;
}
constexpr uint64_t Time(uint64_t key) {
    return key >> kBits;
}
constexpr unsigned Code(uint64_t key) {
    return static_cast<unsigned>(key & kCodeMask);
}
}  // namespace event_key

}  // namespace sim
