#include "corr_fast_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "corr_rank.h"
#include "corr_walk.h"
#include "corr_worker_pool.h"

namespace {

// Start photons per tile. The kernels' 32-bit lane sums are widened per tile (see
// WidenWalkedSums); a tile of at most 256 start photons always can be (each count lies less
// than the ring size, 2^24, above the tile's first one).
constexpr int kTile = 1024;
static_assert(256ull * kCorrRingSize <= (1ull << 32), "a quarter tile's sums fit in 32 bits");
static_assert(kTile <= kCorrRankMaxStarts, "the rank table packs the start counts in 16 bits");
// Where ranks are counted, a tile ends early when its span would exceed the table, as
// long as it holds this many start photons: on sparser streams the tiles are shorter.
constexpr int kMinRankTile = 128;
constexpr uint64_t kRankUnitsPerStart = kCorrRankMaxSpan / kMinRankTile;
constexpr uint64_t kMinStretch = 8192;  // photons per job: the job's set-up stays small
constexpr int kMaxJobs = 64;
// A lag is handled by listing partners while the partners listed per start photon stay
// below this many per lag handled so (a listed partner costs about a walk step).
constexpr double kListedPerLag = 0.5;
// The same where the other lags are counted by ranks, which cost much less per lag.
constexpr double kListedPerRankedLag = 0.03;
constexpr uint64_t kSpanLimit = 0x80000000u;

CorrWalkTileFn WalkFor(CorrKernel kernel) {
#if defined(TS770_CORR_X86)
    if (kernel == CorrKernel::kPortable) return CorrWalkTilePortable;
    if (kernel == CorrKernel::kSse2 || !CorrKernelAvailable(CorrKernel::kAvx2))
        return CorrWalkTileSse2;
    return CorrWalkTileAvx2;
#else
    (void)kernel;
    return CorrWalkTilePortable;
#endif
}

}  // namespace

uint64_t CorrFirstBeyondFrom(const uint32_t* times, uint64_t i, uint64_t within, uint64_t last,
                             uint32_t lag) {
    const uint32_t b = times[i & kCorrRingMask];
    auto beyond = [&](uint64_t k) { return times[k & kCorrRingMask] - b > lag; };
    uint64_t over = last;
    for (uint64_t step = 1; within + step < last; step *= 2) {
        if (beyond(within + step)) {
            over = within + step;
            break;
        }
        within += step;
    }
    while (over - within > 1) {
        const uint64_t mid = within + (over - within) / 2;
        (beyond(mid) ? over : within) = mid;
    }
    return over;
}

namespace {

struct Pass {
    CorrGroupState* state[2];  // null: the group is not counted
    uint8_t counted;           // group bits of the counted groups
    const CorrRing* ring;
    const CorrGrid* grid;
    uint64_t first, stop, last;  // last: the newest photon
    int jobs;
    CorrWalkTileFn walk;
    bool list;
    bool rank;       // dense tiles are counted by ranks
    bool wideRanks;  // with AVX-512
    std::mutex merge;
    int lastJobWithStarts[2] = {-1, -1};
    uint64_t lastStart[2] = {};  // of each group, in the last job with its start photons
    int pointersFound[2] = {};   // lags below this: the pointers are still to be found
};

// Whether the tile is counted by ranks: its start photons are dense among the photons
// (the ranks cost a little per photon, a walk a step per start photon) and not too sparse
// in time (the table of ranks costs a store per unit of the tile's span; a vector store
// writes many).
bool RankApplies(const Pass& p, const uint64_t* starts, int m) {
    if (!p.rank) return false;
    const uint32_t* times = p.ring->Times();
    const uint32_t span = times[starts[m - 1] & kCorrRingMask] - times[starts[0] & kCorrRingMask];
    const uint64_t count = static_cast<uint64_t>(m);
    return span <= kCorrRankMaxSpan && span <= kRankUnitsPerStart * count &&
           starts[m - 1] - starts[0] < 4 * count;
}

// The lags 0 .. J-1 whose partners are listed for this tile, from the density of the
// photons among its start photons.
int ListedLags(const Pass& p, const uint64_t* starts, int m, bool ranks) {
    const CorrGrid& g = *p.grid;
    const double perLag = ranks ? kListedPerRankedLag : kListedPerLag;
    if (!p.list || g.windows == nullptr) return 0;
    const uint32_t* times = p.ring->Times();
    const double photons = static_cast<double>(starts[m - 1] - starts[0] + 1);
    const double span = static_cast<double>(times[starts[m - 1] & kCorrRingMask] -
                                            times[starts[0] & kCorrRingMask]) +
                        1.0;
    const double density = photons / span;
    int j = 0;
    while (j < g.count && g.lags[j] <= g.windows->limit && density * g.lags[j] <= perLag * (j + 1))
        ++j;
    // Lag 0 alone costs a listing a visit or two per start photon, and ranks a sixteenth
    // of a step per photon: ranks count it.
    return ranks && j < 2 ? 0 : j;
}

// The scratch of a counting thread for tiles counted by ranks, made on its first dense
// tile: the tables of a batch of tiles (the tables start within the first
// kCorrRankTableSize entries, and the lookups of each may read as many from its start),
// and the batch's start photons, sums and pointers.
struct RankScratch {
    std::vector<int32_t> tables;
    std::vector<uint64_t> starts;
    std::vector<uint8_t> groups;
    std::vector<CorrLaneSums> sums;
    std::vector<uint64_t> pointers;
    std::vector<uint32_t> histogram;

    int32_t* Tables() {
        const auto at = (reinterpret_cast<uintptr_t>(tables.data()) + 63) & ~uintptr_t{63};
        return reinterpret_cast<int32_t*>(at);
    }
};

// Null when the memory cannot be had: the thread walks instead.
RankScratch* ThreadRankScratch() {
    thread_local RankScratch scratch;
    if (scratch.tables.empty()) {
        try {
            scratch.starts.resize(size_t{kCorrRankMaxBatch} * kTile);
            scratch.groups.resize(size_t{kCorrRankMaxBatch} * kTile);
            scratch.sums.resize(size_t{kCorrRankMaxBatch} * kCorrMaxLags);
            scratch.pointers.resize(size_t{kCorrRankMaxBatch} * kCorrMaxLags);
            scratch.tables.resize(2 * size_t{kCorrRankTableSize} + 64);
            scratch.histogram.resize(kCorrRankHistogramScratch);
        } catch (const std::bad_alloc&) {
            scratch = RankScratch{};
            return nullptr;
        }
    }
    return &scratch;
}

// Counts lags `from` on of the tiles by ranks (pointer: as CorrRankTiles').
void CountRankTiles(const Pass& p, const CorrRankTileJob* tiles, int count, int from,
                    uint64_t* pointer, uint32_t* histogram) {
#if defined(TS770_CORR_X86)
    const CorrGrid& g = *p.grid;
    const auto kernel = p.wideRanks ? CorrRankTilesAvx512 : CorrRankTilesAvx2;
    kernel(p.ring->Times(), p.ring->GroupBits(), p.ring->Counts(), tiles, count, g.lags + from,
           g.count - from, pointer + from, histogram);
#else
    (void)p, (void)tiles, (void)count, (void)from, (void)pointer, (void)histogram;
#endif
}

// Counts lags `from` on of the tile by ranks where that applies (else false).
bool CountByRanks(const Pass& p, const uint64_t* starts, const uint8_t* groups, int m, int from,
                  bool ranks, uint64_t* pointer, CorrLaneSums* sums) {
    RankScratch* scratch = ranks ? ThreadRankScratch() : nullptr;
    if (scratch == nullptr) return false;
    const CorrRankTileJob tile{starts, groups, m, scratch->Tables(), sums + from, pointer + from};
    CountRankTiles(p, &tile, 1, from, pointer, scratch->histogram.data());
    return true;
}

// What a partner photon adds to the window sums, by the start photon's group bits and the
// partner's: lanes as the walks' (A and B after start photons of A, A and B after those
// of B).
struct PartnerLanes {
    CorrLaneSums byPartner[4];
};
constexpr PartnerLanes MakePartnerLanes(int startBits) {
    PartnerLanes t{};
    for (uint32_t partner = 0; partner < 4; ++partner) {
        const uint32_t inA = partner & 1, inB = partner >> 1;
        const uint32_t ofA = startBits & 1, ofB = static_cast<uint32_t>(startBits) >> 1;
        t.byPartner[partner] = CorrLaneSums{{inA & ofA, inB & ofA, inA & ofB, inB & ofB}};
    }
    return t;
}
constexpr PartnerLanes kPartnerLanes[4] = {MakePartnerLanes(0), MakePartnerLanes(1),
                                           MakePartnerLanes(2), MakePartnerLanes(3)};

// Neighbouring partners mostly fall into the same window. Each goes to one of this many
// copies of the window sums in turn, so that an addition does not wait for the previous
// partner's store.
constexpr int kListCopies = 4;

// Lists the partners of each start photon up to lags[J-1] and counts them by window:
// hist[j] ends up with the photons (lanes as the walks') whose lag to their start photon
// falls into window j, the start photon itself in window 0.
void ListPartners(const Pass& p, const uint64_t* starts, const uint8_t* groups, int m, int J,
                  CorrLaneSums* hist) {
    const uint32_t* times = p.ring->Times();
    const uint8_t* bits = p.ring->GroupBits();
    const uint16_t* windowOf = p.grid->windows->lagIndex;
    const uint32_t limit = p.grid->lags[J - 1];
    CorrLaneSums copies[kListCopies][kCorrMaxLags];
    for (auto& copy : copies)
        for (int j = 0; j < J; ++j) copy[j] = CorrLaneSums{};
    for (int s = 0; s < m; ++s) {
        uint64_t k = starts[s];
        const uint32_t b = times[k & kCorrRingMask];
        const CorrLaneSums* lanes = kPartnerLanes[groups[s]].byPartner;
        for (unsigned n = 0;; ++k, ++n) {
            const uint32_t slot = static_cast<uint32_t>(k) & kCorrRingMask;
            const uint32_t d = times[slot] - b;
            if (d > limit) break;
            const CorrLaneSums& add = lanes[bits[slot]];
            uint32_t* h = copies[n % kListCopies][windowOf[d]].n;
            for (int lane = 0; lane < 4; ++lane) h[lane] += add.n[lane];
        }
    }
    for (int j = 0; j < J; ++j)
        for (int lane = 0; lane < 4; ++lane) {
            uint32_t sum = 0;
            for (const auto& copy : copies) sum += copy[j].n[lane];
            hist[j].n[lane] = sum;
        }
}

// What one stretch of start photons adds up to, per group.
struct Stretch {
    uint64_t starts[2] = {};
    uint64_t lastStart[2] = {};
    uint64_t own[2][kCorrMaxLags] = {};
    uint64_t other[2][kCorrMaxLags] = {};
    uint64_t pointer[kCorrMaxLags];  // of the walked lags, at the last start photon
};

// The walked lags' sums of a tile as 64-bit numbers. The kernels sum modulo 2^32, and at
// the top rate a tile's sum of a long lag passes 2^32 (1024 start photons times millions of
// photons within the lag). Its true value lies at most m x (photons the pointer moved over
// in the tile) below the sum at the tile's last pointers, which is known exactly; while that
// distance stays below 2^32 the modulo sum fixes the true value. False (nothing written)
// where it does not: the tile is then counted in halves.
bool WidenWalkedSums(const Pass& p, const uint64_t* starts, const uint8_t* groups, int m, int from,
                     const uint64_t* pointerBefore, const uint64_t* pointer,
                     const CorrLaneSums* sums, uint64_t (*wide)[4]) {
    const CorrGrid& g = *p.grid;
    const CorrCounts* counts = p.ring->Counts();
    for (int j = from; j < g.count; ++j)
        if (static_cast<uint64_t>(m) * (pointer[j] - pointerBefore[j]) >= (1ull << 32))
            return false;
    // Counts relative to the first start photon's: every difference is below the ring size.
    const CorrCounts base = counts[starts[0] & kCorrRingMask];
    uint64_t before[4] = {}, startsOf[4] = {};
    for (int s = 0; s < m; ++s) {
        const CorrCounts c = counts[starts[s] & kCorrRingMask];
        const uint32_t* mask = kCorrLaneMasks[groups[s]];
        for (int lane = 0; lane < 4; ++lane) {
            before[lane] += (c.n[lane & 1] - base.n[lane & 1]) & mask[lane];
            startsOf[lane] += mask[lane] & 1u;
        }
    }
    for (int j = from; j < g.count; ++j) {
        const CorrCounts end = counts[pointer[j] & kCorrRingMask];
        for (int lane = 0; lane < 4; ++lane) {
            const uint32_t at = base.n[lane & 1];
            const uint64_t upper = startsOf[lane] * (end.n[lane & 1] - at) - before[lane];
            // The kernel's sum less the counts at the start photons, modulo 2^32.
            const uint32_t sum =
                sums[j].n[lane] - static_cast<uint32_t>(before[lane] + startsOf[lane] * at);
            wide[j][lane] = upper - static_cast<uint32_t>(static_cast<uint32_t>(upper) - sum);
        }
    }
    return true;
}

// Adds a tile's sums (lanes as the walks') to the stretch's.
void AddTile(const Pass& p, const uint64_t (*wide)[4], Stretch& r) {
    for (int x = 0; x < 2; ++x) {
        if (p.state[x] == nullptr) continue;
        const int own = 2 * x + x, other = 2 * x + (1 - x);
        for (int j = 0; j < p.grid->count; ++j) {
            r.own[x][j] += wide[j][own];
            r.other[x][j] += wide[j][other];
        }
    }
}

// Moves the pointers of the lags that were listed until now (below walkedFrom) to the
// tile's first start photon, from `listed` on: those are walked from here.
void FindListedPointers(const Pass& p, const uint64_t* starts, int listed, int& walkedFrom,
                        Stretch& r) {
    for (int j = listed; j < walkedFrom; ++j) {
        const uint64_t within = j > listed ? r.pointer[j - 1] - 1 : starts[0];
        r.pointer[j] =
            CorrFirstBeyondFrom(p.ring->Times(), starts[0], within, p.last, p.grid->lags[j]);
    }
    walkedFrom = listed;
}

void CountTile(const Pass& p, const uint64_t* starts, const uint8_t* groups, int m, int& walkedFrom,
               Stretch& r) {
    const CorrGrid& g = *p.grid;
    const uint32_t* times = p.ring->Times();
    const CorrCounts* counts = p.ring->Counts();
    const bool ranks = RankApplies(p, starts, m);
    const int listed = ListedLags(p, starts, m, ranks);
    // Pointers of walked lags are carried from tile to tile; those of lags that were
    // listed until now are found afresh.
    FindListedPointers(p, starts, listed, walkedFrom, r);

    CorrLaneSums sums[kCorrMaxLags];
    uint64_t wide[kCorrMaxLags][4];
    if (listed < g.count) {
        uint64_t pointerBefore[kCorrMaxLags];
        std::copy(r.pointer + listed, r.pointer + g.count, pointerBefore + listed);
        if (!CountByRanks(p, starts, groups, m, listed, ranks, r.pointer, sums))
            p.walk(times, counts, starts, groups, m, g.lags + listed, g.count - listed,
                   r.pointer + listed, sums + listed, p.last);
        // Both sum the counts at the pointers; the photons within a lag are those less
        // the counts at the start photons.
        if (!WidenWalkedSums(p, starts, groups, m, listed, pointerBefore, r.pointer, sums, wide)) {
            std::copy(pointerBefore + listed, pointerBefore + g.count, r.pointer + listed);
            const int half = m / 2;
            CountTile(p, starts, groups, half, walkedFrom, r);
            CountTile(p, starts + half, groups + half, m - half, walkedFrom, r);
            return;
        }
    }
    if (listed > 0) {
        ListPartners(p, starts, groups, m, listed, sums);
        for (int j = 0; j < listed; ++j)  // photons within lag j: the windows up to j
            for (int lane = 0; lane < 4; ++lane)
                wide[j][lane] = sums[j].n[lane] + (j > 0 ? wide[j - 1][lane] : 0);
    }
    AddTile(p, wide, r);
}

// Dense tiles whose every lag is counted by ranks, gathered to be counted as a batch
// (see CorrRankTiles), in the thread's scratch.
struct RankBatch {
    RankScratch* scratch = nullptr;  // null: tiles are not batched
    CorrRankTileJob tiles[kCorrRankMaxBatch];
    int count = 0;
    uint32_t tableEntries = 0;  // of the tables so far
};

// Counts the batch's tiles (lag by lag over all of them) into the stretch and empties it.
void CountBatch(const Pass& p, RankBatch& batch, int& walkedFrom, Stretch& r) {
    if (batch.count == 0) return;
    const CorrGrid& g = *p.grid;
    FindListedPointers(p, batch.tiles[0].starts, 0, walkedFrom, r);
    uint64_t before[kCorrMaxLags];
    std::copy(r.pointer, r.pointer + g.count, before);
    CountRankTiles(p, batch.tiles, batch.count, 0, r.pointer, batch.scratch->histogram.data());
    uint64_t wide[kCorrMaxLags][4];
    for (int i = 0; i < batch.count; ++i) {
        const CorrRankTileJob& t = batch.tiles[i];
        const uint64_t* pointerBefore = i > 0 ? batch.tiles[i - 1].pointer : before;
        if (WidenWalkedSums(p, t.starts, t.groups, t.m, 0, pointerBefore, t.pointer, t.sums,
                            wide)) {
            AddTile(p, wide, r);
            continue;
        }
        // As CountTile: the tile is counted in halves, from its pointers before (with the
        // start of the scratch's tables: the batch's are no longer read).
        std::copy(pointerBefore, pointerBefore + g.count, r.pointer);
        int halvesFrom = 0;
        const int half = t.m / 2;
        CountTile(p, t.starts, t.groups, half, halvesFrom, r);
        CountTile(p, t.starts + half, t.groups + half, t.m - half, halvesFrom, r);
    }
    // The last tile's pointers of every lag (the halves may have left some to be found).
    const uint64_t* last = batch.tiles[batch.count - 1].pointer;
    std::copy(last, last + g.count, r.pointer);
    walkedFrom = 0;
    batch.count = 0;
    batch.tableEntries = 0;
}

// Takes the tile into the batch where all of its lags are counted by ranks (counting the
// batch first where its tables leave no room); false where the tile is counted alone.
bool Batched(const Pass& p, RankBatch& batch, const uint64_t* starts, const uint8_t* groups, int m,
             int& walkedFrom, Stretch& r) {
    if (batch.scratch == nullptr || !RankApplies(p, starts, m) ||
        ListedLags(p, starts, m, true) > 0)
        return false;
    const uint32_t* times = p.ring->Times();
    const uint32_t entries = CorrRankTableEntries(times[starts[m - 1] & kCorrRingMask] -
                                                  times[starts[0] & kCorrRingMask]);
    if (batch.count == kCorrRankMaxBatch || batch.tableEntries + entries > kCorrRankTableSize)
        CountBatch(p, batch, walkedFrom, r);
    RankScratch& scratch = *batch.scratch;
    const size_t at = static_cast<size_t>(batch.count);
    CorrRankTileJob& t = batch.tiles[batch.count++];
    uint64_t* tileStarts = scratch.starts.data() + at * kTile;
    uint8_t* tileGroups = scratch.groups.data() + at * kTile;
    std::copy(starts, starts + m, tileStarts);
    std::copy(groups, groups + m, tileGroups);
    t = CorrRankTileJob{tileStarts,
                        tileGroups,
                        m,
                        scratch.Tables() + batch.tableEntries,
                        scratch.sums.data() + at * kCorrMaxLags,
                        scratch.pointers.data() + at * kCorrMaxLags};
    batch.tableEntries += entries;
    return true;
}

void Merge(Pass& p, int job, const Stretch& r, int walkedFrom) {
    const int n = p.grid->count;
    for (int x = 0; x < 2; ++x) {
        if (p.state[x] == nullptr || r.starts[x] == 0) continue;
        std::lock_guard<std::mutex> lock(p.merge);
        CorrGroupState& state = *p.state[x];
        state.starts += r.starts[x];
        for (int j = 0; j < n; ++j) {
            state.withinOwn[j] += r.own[x][j];
            state.withinOther[j] += r.other[x][j];
        }
        if (job > p.lastJobWithStarts[x]) {
            // The pointers of the group's last start photon: the walks' own when it is
            // the stretch's last start photon; the others are found once the pass is
            // counted (FindLastPointers), for the last job with start photons only.
            p.lastJobWithStarts[x] = job;
            p.lastStart[x] = r.lastStart[x];
            const bool walkedHere = r.lastStart[x] == std::max(r.lastStart[0], r.lastStart[1]);
            p.pointersFound[x] = walkedHere ? walkedFrom : n;
            std::copy(r.pointer + p.pointersFound[x], r.pointer + n,
                      state.pointer + p.pointersFound[x]);
        }
    }
}

// The pointers of each group's last start photon that Merge left to be found.
void FindLastPointers(const Pass& p) {
    for (int x = 0; x < 2; ++x) {
        if (p.state[x] == nullptr || p.lastJobWithStarts[x] < 0) continue;
        uint64_t* pointer = p.state[x]->pointer;
        const uint64_t last = p.lastStart[x];
        for (int j = 0; j < p.pointersFound[x]; ++j) {
            const uint64_t within = j > 0 ? pointer[j - 1] - 1 : last;
            pointer[j] =
                CorrFirstBeyondFrom(p.ring->Times(), last, within, p.last, p.grid->lags[j]);
        }
    }
}

// Where the stretch of job k begins (k = jobs: the pass's end). The stretches shrink from
// the first job to the last (the first is about twice the mean, the last a small part of
// it), so that the threads that take the last jobs end at about the same time.
uint64_t StretchStart(const Pass& p, int k) {
    const uint64_t n = static_cast<uint64_t>(p.jobs), j = static_cast<uint64_t>(k);
    return p.first + (p.stop - p.first) * j * (2 * n - j) / (n * n);
}

void CountStretch(Pass& p, int job) {
    const uint64_t from = StretchStart(p, job);
    const uint64_t to = StretchStart(p, job + 1);
    const CorrCounts* counts = p.ring->Counts();
    const uint32_t* times = p.ring->Times();
    const uint32_t spanLimit = p.rank ? kCorrRankMaxSpan : UINT32_MAX;
    Stretch r;
    int walkedFrom = p.grid->count;  // pointers of lags from here on are valid
    RankBatch batch;
    if (p.rank) batch.scratch = ThreadRankScratch();
    uint64_t starts[kTile];
    uint8_t groups[kTile];
    for (uint64_t i = from; i < to;) {
        int m = 0;
        for (; i < to && m < kTile; ++i) {
            const CorrCounts& c0 = counts[i & kCorrRingMask];
            const CorrCounts& c1 = counts[(i + 1) & kCorrRingMask];
            const uint8_t in =
                static_cast<uint8_t>(((c1.n[0] - c0.n[0]) | (c1.n[1] - c0.n[1]) << 1) & p.counted);
            if (in != 0 && m >= kMinRankTile &&
                times[i & kCorrRingMask] - times[starts[0] & kCorrRingMask] > spanLimit)
                break;
            starts[m] = i;
            groups[m] = in;
            m += in != 0;
        }
        if (m == 0) continue;
        uint32_t ofA = 0, ofB = 0;
        for (int s = 0; s < m; ++s) {
            ofA += groups[s] & 1u;
            ofB += groups[s] >> 1;
        }
        r.starts[0] += ofA;
        r.starts[1] += ofB;
        // The last start photon of each group, searched from the tile's end: a few steps
        // where the group is dense, and the tile's photons are few where it is not.
        for (int x = 0; x < 2; ++x) {
            int s = m - 1;
            while (s >= 0 && (groups[s] >> x & 1) == 0) --s;
            if (s >= 0) r.lastStart[x] = starts[s];
        }
        if (Batched(p, batch, starts, groups, m, walkedFrom, r)) continue;
        CountBatch(p, batch, walkedFrom, r);
        CountTile(p, starts, groups, m, walkedFrom, r);
    }
    CountBatch(p, batch, walkedFrom, r);
    Merge(p, job, r, walkedFrom);
}

}  // namespace

bool CorrKernelAvailable(CorrKernel kernel) {
#if defined(TS770_CORR_X86)
    if (kernel == CorrKernel::kAvx2) {
        static const bool avx2 = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
        }();
        return avx2;
    }
    return true;
#else
    return kernel == CorrKernel::kBest || kernel == CorrKernel::kPortable;
#endif
}

bool CorrFastPathApplies(const CorrRing& ring, const CorrGrid& grid, const CorrGroupState* a,
                         const CorrGroupState* b, uint64_t first) {
    const uint64_t end = ring.Count();
    if (first >= end || ring.LastWideGap() > first || grid.maxLag >= kCorrWideGap / 2) return false;
    // No gap after `first` is wide, so the sum of the gaps is the span of the times.
    if (ring.SpanFrom(first) >= kSpanLimit) return false;
    const uint32_t t = ring.Time(first);
    for (const CorrGroupState* state : {a, b}) {
        if (state == nullptr) continue;
        for (int j = 0; j < grid.count; ++j) {
            const uint64_t k = state->pointer[j];
            if (k <= first) continue;
            if (k >= end || static_cast<uint32_t>(ring.Time(k - 1) - t) > grid.lags[j])
                return false;
        }
    }
    return true;
}

double CorrCountFast(CorrGroupState* a, CorrGroupState* b, const CorrRing& ring,
                     const CorrGrid& grid, uint64_t first, uint64_t stop, uint64_t newest,
                     const CorrCountOptions& options, const CorrAlongside* alongside) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point called = Clock::now();
    auto since = [called] { return std::chrono::duration<double>(Clock::now() - called).count(); };
    if (stop <= first) {
        if (alongside != nullptr) alongside->run(alongside->context);
        return 0;
    }
    Pass p;
    p.state[0] = a;
    p.state[1] = b;
    p.counted = static_cast<uint8_t>((a ? 1 : 0) | (b ? 2 : 0));
    p.ring = &ring;
    p.grid = &grid;
    p.first = first;
    p.stop = stop;
    p.last = newest;
    p.walk = WalkFor(options.kernel);
    p.list = options.listPartners;
    p.rank = options.rankTiles && p.walk == WalkFor(CorrKernel::kAvx2) &&
             CorrKernelAvailable(CorrKernel::kAvx2);
#if defined(TS770_CORR_X86)
    p.wideRanks = p.rank && options.wideRanks && CorrRankAvx512Available();
#else
    p.wideRanks = false;
#endif
    p.jobs = 1;
    if (options.pool != nullptr) {
        const uint64_t byLength = (stop - first) / kMinStretch;
        const uint64_t most =
            static_cast<uint64_t>(std::min(kMaxJobs, 3 * options.pool->Threads()));
        p.jobs = static_cast<int>(std::max<uint64_t>(1, std::min(byLength, most)));
    }
    if (options.pool == nullptr || (p.jobs == 1 && alongside == nullptr)) {
        if (alongside != nullptr) alongside->run(alongside->context);
        const double before = since();
        for (int j = 0; j < p.jobs; ++j) CountStretch(p, j);
        FindLastPointers(p);
        return since() - before;
    }
    // The work alongside is job 0, taken first.
    const int extra = alongside != nullptr ? 1 : 0;
    std::atomic<double> counted{0};  // when the last stretch ended
    auto job = [&p, alongside, extra, &counted, &since](int index) {
        if (index < extra) {
            alongside->run(alongside->context);
            return;
        }
        CountStretch(p, index - extra);
        const double now = since();
        double seen = counted.load();
        while (now > seen && !counted.compare_exchange_weak(seen, now)) {
        }
    };
    options.pool->Run(p.jobs + extra, job);
    const double found = since();
    FindLastPointers(p);
    return counted.load() + (since() - found);
}
