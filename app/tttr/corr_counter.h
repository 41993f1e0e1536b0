#pragma once
// The correlator's photon ring and the pair counting of one start group.
//
// The ring keeps, per photon, its time (correlator units, low 32 bits) and the numbers
// of group-A and group-B photons stored before it. With those running counts the
// photons of a group inside any index range are one subtraction, so a start photon
// needs, per lag, only the position of the first photon beyond that lag: the window
// counts of the lags follow as differences between neighbouring lags. The positions
// only move forward, so a pass costs (lags + photons passed) per start photon.
//
// All times are compared as 32-bit unsigned differences; indices are 64-bit and never
// wrap. Nothing is allocated after Allocate(), except a scratch table per counting
// thread on its first dense tile.
//
// The fast counting works on ascending times (the normal case): then the position of the
// first photon beyond a lag is a function of the start photon alone, so stretches of start
// photons can be counted independently, on several threads, and give the same sums.
// Within a stretch it goes over the start photons in tiles and, within a tile,
//  - for the short lags whose windows hold less than about one photon (a sparse stream),
//    it lists the partners of each start photon and puts each straight into its window;
//  - for the other lags it walks the pointers in groups, so that several independent
//    walks overlap in the CPU while the stretches of the ring they read stay in the cache
//    (AVX2 where the processor has it, SSE2 otherwise);
//  - with AVX2, where the start photons of a tile are dense, it counts the other lags by
//    the ranks of the photons among the tile's start photons instead (corr_rank_avx2.cpp,
//    corr_rank_avx512.cpp where the processor has AVX-512); ranks cost so little per lag
//    that it then lists partners only for the sparsest short lags. Tiles whose every lag
//    is counted by ranks are counted in batches, lag by lag over the batch's tiles, so that
//    neighbouring lags find much of their stretches of the ring still in the cache; runs
//    of short lags whose windows overlap for the most part share one histogram of the
//    photons by time instead (corr_rank_histogram.h).
// As long as no two neighbouring photons lie 2^30 units or more apart and the photons of
// a pass span less than 2^31 units, every difference it looks at is below 2^31, which
// lets it compare signed; otherwise (a long dark stretch in fine units, or times fed out
// of order) the plain walk with unsigned differences counts the pass. Both give the same
// counts and pointers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "corr_lag_grid.h"

// Photons, a power of two: the look-ahead of the longest lag (about 0.105 s) at the
// instrument's top rate of 85 M photons/s is about 8.9 M photons; the rest is room for
// photons that wait to be counted. 13 bytes a photon: 208 MiB.
inline constexpr uint32_t kCorrRingSize = 16777216;
inline constexpr uint32_t kCorrRingMask = kCorrRingSize - 1;
inline constexpr uint32_t kCorrRingPad = 16;  // slots kept free after the newest photon

// Running photon counts of groups A (index 0) and B (index 1).
struct CorrCounts {
    uint32_t n[2];
};

class CorrRing {
  public:
    // Allocates the ring once; false when the memory cannot be had.
    bool Allocate();
    bool Allocated() const { return !time_.empty(); }
    // Forgets every photon (keeps the memory).
    void Clear();

    // Stores one photon; `firstNeeded` is the oldest photon still to be used as a start
    // photon. When the ring is full that index moves on (those start photons are lost)
    // and the new value is returned.
    uint64_t Add(uint32_t time, bool inA, bool inB, uint64_t firstNeeded) {
        const uint8_t bits = static_cast<uint8_t>(inA | inB << 1);
        return AddMany(&time, &bits, 1, firstNeeded);
    }
    // Stores `n` photons in order, as n calls of Add would (bits: bit 0 in A, bit 1 in B),
    // with the ring's state held in registers meanwhile: the feed's path.
    uint64_t AddMany(const uint32_t* times, const uint8_t* bits, size_t n, uint64_t firstNeeded);

    uint64_t Count() const { return count_; }
    // The newest photon that came 2^30 units or more after the one before it (0: none).
    uint64_t LastWideGap() const { return lastWideGap_; }
    // The sum of the 32-bit time differences of neighbouring photons from photon `first`
    // (in the ring) to the newest: their span, where no difference wraps. Reads at most a
    // few thousand times, however many photons lie between.
    uint64_t SpanFrom(uint64_t first) const { return elapsed_ - ElapsedAt(first); }
    uint32_t Time(uint64_t index) const { return time_[index & kCorrRingMask]; }
    const CorrCounts& CountsBefore(uint64_t index) const { return counts_[index & kCorrRingMask]; }
    const uint32_t* Times() const { return time_.data(); }
    // Per slot the photon's group bits (bit 0: in A, bit 1: in B), with the same copy of
    // the first slots past the end as the times.
    const uint8_t* GroupBits() const { return groupBits_.data(); }
    const CorrCounts* Counts() const { return counts_.data(); }

  private:
    uint64_t ElapsedAt(uint64_t index) const;

    // Every kCheckpointStride-th photon's elapsed time (the sum of the differences from
    // photon 0), in a table twice the ring's span, so that the entry after any photon in
    // the ring is intact.
    static constexpr uint64_t kCheckpointStride = 4096;
    static constexpr uint64_t kCheckpointMask = 2 * kCorrRingSize / kCheckpointStride - 1;

    // kCorrRingSize slots, then a copy of the first few so that eight in a row can be
    // read from any slot; the slot after the newest photon holds an end marker.
    std::vector<uint32_t> time_;
    std::vector<uint8_t> groupBits_;
    std::vector<CorrCounts> counts_;  // counts_[k]: photons of each group before photon k
    CorrCounts total_{};
    uint64_t count_ = 0;
    uint32_t newest_ = 0;  // time of the newest photon
    uint64_t lastWideGap_ = 0;
    uint64_t elapsed_ = 0;  // elapsed time of the newest photon
    std::vector<uint64_t> checkpoint_;
};

inline constexpr uint32_t kCorrWideGap = 0x40000000u;  // 2^30 units

// Counting state of one start group X (the other group is Y).
struct CorrGroupState {
    uint64_t starts = 0;                  // start photons of X counted
    uint64_t pointer[kCorrMaxLags] = {};  // first photon beyond lag j of the last start
    // Sums over start photons of the X (own) and Y (other) photons within lag j of the
    // start photon, counted from the start photon itself. Window j holds the
    // difference of entries j and j-1.
    uint64_t withinOwn[kCorrMaxLags] = {};
    uint64_t withinOther[kCorrMaxLags] = {};

    void Clear() { *this = CorrGroupState{}; }
    // Photon pairs of window j (j >= 1), X followed by X or by Y.
    int64_t WindowOwn(int j) const { return static_cast<int64_t>(withinOwn[j] - withinOwn[j - 1]); }
    int64_t WindowOther(int j) const {
        return static_cast<int64_t>(withinOther[j] - withinOther[j - 1]);
    }
};

// For the listing of partners: the window of every lag difference d up to `limit`
// (lagIndex[d] = the first lag index j with lags[j] >= d).
inline constexpr uint32_t kCorrWindowTableSize = 16384;
struct CorrWindowTable {
    uint32_t limit = 0;  // the largest lag that the table covers (a lag of the grid)
    uint16_t lagIndex[kCorrWindowTableSize];
};
void BuildCorrWindowTable(const uint32_t* lags, int count, CorrWindowTable& table);

// The lag grid as the counting sees it. Without a window table every lag is walked.
struct CorrGrid {
    const uint32_t* lags;
    int count;
    uint32_t maxLag;
    const CorrWindowTable* windows = nullptr;
};

class CorrWorkerPool;

// The instruction set of the pointer walks.
enum class CorrKernel { kBest, kPortable, kSse2, kAvx2 };
bool CorrKernelAvailable(CorrKernel kernel);

struct CorrCountOptions {
    CorrWorkerPool* pool = nullptr;  // null: count on the calling thread
    CorrKernel kernel = CorrKernel::kBest;
    bool listPartners = true;  // list partners for the sparse short lags (needs the table)
    bool rankTiles = true;     // count dense tiles by ranks (with the AVX2 kernel)
    bool wideRanks = true;     // the ranks with AVX-512 where the processor has it
};

// Counts the start photons of group `group` (0 = A, 1 = B) from index `first` on and
// returns the index where it stopped: the first photon whose lag range is not yet
// complete, that is, the newest photon is not beyond its maximum lag. Both groups stop
// at the same index. The counts do not depend on the options.
uint64_t CorrCountGroup(int group, const CorrRing& ring, const CorrGrid& grid,
                        CorrGroupState& state, uint64_t first,
                        const CorrCountOptions& options = {});

// Both groups at once (one walk serves the start photons of both): the same counts as
// CorrCountGroup for each. Where the fast counting does not apply (see CorrCountsTogether)
// it counts one group after the other with the plain walk.
uint64_t CorrCountGroups(const CorrRing& ring, const CorrGrid& grid, CorrGroupState& a,
                         CorrGroupState& b, uint64_t first, const CorrCountOptions& options = {});

// Where the fast counting applies: the first photon from `first` on that waits for later
// photons (the newest photon is not beyond its maximum lag). `newest`: the photon taken as
// the newest (at least `first`; by default the ring's newest).
uint64_t CorrFirstWaiting(const CorrRing& ring, uint32_t maxLag, uint64_t first,
                          uint64_t newest = UINT64_MAX);

// Whether CorrCountGroups counts the groups together (the fast counting applies to both).
bool CorrCountsTogether(const CorrRing& ring, const CorrGrid& grid, const CorrGroupState& a,
                        const CorrGroupState& b, uint64_t first);

// The same counting, one start photon at a time over all lags with unsigned differences
// throughout: what CorrCountGroup falls back to, and the reference it is tested against.
uint64_t CorrCountGroupPlain(int group, const CorrRing& ring, const CorrGrid& grid,
                             CorrGroupState& state, uint64_t first);
