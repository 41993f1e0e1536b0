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

// The rank table of the calling thread, made on its first dense tile (null when the
// memory cannot be had: the thread walks instead).
int32_t* RankTable() {
    thread_local std::vector<int32_t> table;
    if (table.empty()) {
        try {
            table.resize(kCorrRankTableSize + 16);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const auto at = (reinterpret_cast<uintptr_t>(table.data()) + 63) & ~uintptr_t{63};
    return reinterpret_cast<int32_t*>(at);
}

// Counts lags `from` on of the tile by ranks where that applies (else false).
bool CountByRanks(const Pass& p, const uint64_t* starts, const uint8_t* groups, int m, int from,
                  bool ranks, uint64_t* pointer, CorrLaneSums* sums) {
#if defined(TS770_CORR_X86)
    int32_t* table = ranks ? RankTable() : nullptr;
    if (table == nullptr) return false;
    const CorrGrid& g = *p.grid;
    const auto tile = p.wideRanks ? CorrRankTileAvx512 : CorrRankTileAvx2;
    tile(p.ring->Times(), p.ring->GroupBits(), p.ring->Counts(), starts, groups, m, g.lags + from,
         g.count - from, pointer + from, sums + from, table);
    return true;
#else
    (void)p, (void)starts, (void)groups, (void)m, (void)from, (void)ranks, (void)pointer,
        (void)sums;
    return false;
#endif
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
            const uint32_t sum = sums[j].n[lane] - static_cast<uint32_t>(
                                                       before[lane] + startsOf[lane] * at);
            wide[j][lane] = upper - static_cast<uint32_t>(static_cast<uint32_t>(upper) - sum);
        }
    }
    return true;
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
    for (int j = listed; j < walkedFrom; ++j) {
        const uint64_t within = j > listed ? r.pointer[j - 1] - 1 : starts[0];
        r.pointer[j] = CorrFirstBeyondFrom(times, starts[0], within, p.last, g.lags[j]);
    }
    walkedFrom = listed;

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
    for (int x = 0; x < 2; ++x) {
        if (p.state[x] == nullptr) continue;
        const int own = 2 * x + x, other = 2 * x + (1 - x);
        for (int j = 0; j < g.count; ++j) {
            r.own[x][j] += wide[j][own];
            r.other[x][j] += wide[j][other];
        }
    }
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
        CountTile(p, starts, groups, m, walkedFrom, r);
    }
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
