#include "corr_fast_count.h"

#include <algorithm>
#include <mutex>

#include "corr_walk.h"
#include "corr_worker_pool.h"

namespace {

// Start photons per tile: the 32-bit lane sums of the running counts stay below 2^31
// (each count lies less than the ring size above the tile's first one).
constexpr int kTile = 1024;
constexpr uint64_t kMinStretch = 8192;  // photons per job: the job's set-up stays small
constexpr int kMaxJobs = 64;
// A lag is handled by listing partners while the partners listed per start photon stay
// below this many per lag handled so (a listed partner costs about a walk step).
constexpr double kListedPerLag = 1.0;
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

// The first photon after i that lies more than `lag` after photon i, found by galloping
// and bisection: times ascend from i on and `last` (the newest photon) lies beyond.
uint64_t FirstBeyond(const uint32_t* times, uint64_t i, uint64_t last, uint32_t lag) {
    const uint32_t b = times[i & kCorrRingMask];
    auto beyond = [&](uint64_t k) { return times[k & kCorrRingMask] - b > lag; };
    uint64_t within = i, over = last;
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

struct Pass {
    int x;  // the start group; the other group is 1 - x
    const CorrRing* ring;
    const CorrGrid* grid;
    CorrGroupState* state;
    uint64_t first, stop, last;  // last: the newest photon
    int jobs;
    CorrWalkTileFn walk;
    bool list;
    std::mutex merge;
    int lastJobWithStarts = -1;
};

// The lags 0 .. J-1 whose partners are listed for this tile, from the density of the
// photons among its start photons.
int ListedLags(const Pass& p, const uint64_t* starts, int m) {
    const CorrGrid& g = *p.grid;
    if (!p.list || g.windows == nullptr) return 0;
    const uint32_t* times = p.ring->Times();
    const double photons = static_cast<double>(starts[m - 1] - starts[0] + 1);
    const double span = static_cast<double>(times[starts[m - 1] & kCorrRingMask] -
                                            times[starts[0] & kCorrRingMask]) +
                        1.0;
    const double density = photons / span;
    int j = 0;
    while (j < g.count && g.lags[j] <= g.windows->limit &&
           density * g.lags[j] <= kListedPerLag * (j + 1))
        ++j;
    return j;
}

// Lists the partners of each start photon up to lags[J-1] and counts them by window:
// hist[j] ends up with the photons (of A, of B) whose lag to their start photon falls
// into window j, the start photon itself in window 0.
void ListPartners(const Pass& p, const uint64_t* starts, int m, int J, uint32_t (*hist)[2]) {
    const uint32_t* times = p.ring->Times();
    const CorrCounts* counts = p.ring->Counts();
    const uint16_t* windowOf = p.grid->windows->lagIndex;
    const uint32_t limit = p.grid->lags[J - 1];
    for (int j = 0; j < J; ++j) hist[j][0] = hist[j][1] = 0;
    for (int s = 0; s < m; ++s) {
        uint64_t k = starts[s];
        const uint32_t b = times[k & kCorrRingMask];
        CorrCounts before = counts[k & kCorrRingMask];
        for (;; ++k) {
            const uint32_t d = times[k & kCorrRingMask] - b;
            if (d > limit) break;
            const CorrCounts after = counts[(k + 1) & kCorrRingMask];
            uint32_t* h = hist[windowOf[d]];
            h[0] += after.n[0] - before.n[0];
            h[1] += after.n[1] - before.n[1];
            before = after;
        }
    }
}

// What one stretch of start photons adds up to.
struct Stretch {
    uint64_t starts = 0;
    uint64_t lastStart = 0;
    uint64_t own[kCorrMaxLags] = {};
    uint64_t other[kCorrMaxLags] = {};
    uint64_t pointer[kCorrMaxLags];
};

void CountTile(const Pass& p, const uint64_t* starts, int m, int& walkedFrom, Stretch& r) {
    const int x = p.x, y = 1 - p.x;
    const CorrGrid& g = *p.grid;
    const uint32_t* times = p.ring->Times();
    const CorrCounts* counts = p.ring->Counts();
    const int listed = ListedLags(p, starts, m);
    // Pointers of walked lags are carried from tile to tile; those of lags that were
    // listed until now are found afresh.
    for (int j = listed; j < walkedFrom; ++j)
        r.pointer[j] = FirstBeyond(times, starts[0], p.last, g.lags[j]);
    walkedFrom = listed;

    if (listed < g.count) {
        CorrLaneSums sums[kCorrMaxLags];
        p.walk(times, counts, starts, m, g.lags + listed, g.count - listed, r.pointer + listed,
               sums + listed);
        // The sums are relative to the counts before the tile's first start photon; all
        // differences are 32-bit and exact.
        const CorrCounts base = counts[starts[0] & kCorrRingMask];
        uint32_t ownBefore = 0, otherBefore = 0;  // the start photons' own counts
        for (int s = 0; s < m; ++s) {
            const CorrCounts c = counts[starts[s] & kCorrRingMask];
            ownBefore += c.n[x] - base.n[x];
            otherBefore += c.n[y] - base.n[y];
        }
        const uint32_t tileCount = static_cast<uint32_t>(m);
        for (int j = listed; j < g.count; ++j) {
            r.own[j] += static_cast<uint32_t>(sums[j].n[x] - tileCount * base.n[x] - ownBefore);
            r.other[j] += static_cast<uint32_t>(sums[j].n[y] - tileCount * base.n[y] - otherBefore);
        }
    }
    if (listed > 0) {
        uint32_t hist[kCorrMaxLags][2];
        ListPartners(p, starts, m, listed, hist);
        uint64_t own = 0, other = 0;  // photons within lag j: the windows up to j
        for (int j = 0; j < listed; ++j) {
            own += hist[j][x];
            other += hist[j][y];
            r.own[j] += own;
            r.other[j] += other;
        }
    }
}

void CountStretch(Pass& p, int job) {
    const uint64_t length = p.stop - p.first;
    const uint64_t from = p.first + length * static_cast<uint64_t>(job) / p.jobs;
    const uint64_t to = p.first + length * static_cast<uint64_t>(job + 1) / p.jobs;
    const CorrCounts* counts = p.ring->Counts();
    const int n = p.grid->count;
    Stretch r;
    int walkedFrom = n;  // pointers of lags from here on are valid
    uint64_t starts[kTile];
    for (uint64_t i = from; i < to;) {
        int m = 0;
        for (; i < to && m < kTile; ++i)
            if (counts[(i + 1) & kCorrRingMask].n[p.x] != counts[i & kCorrRingMask].n[p.x])
                starts[m++] = i;
        if (m == 0) continue;
        r.starts += static_cast<uint64_t>(m);
        r.lastStart = starts[m - 1];
        CountTile(p, starts, m, walkedFrom, r);
    }
    if (r.starts == 0) return;
    for (int j = 0; j < walkedFrom; ++j)
        r.pointer[j] = FirstBeyond(p.ring->Times(), r.lastStart, p.last, p.grid->lags[j]);

    std::lock_guard<std::mutex> lock(p.merge);
    CorrGroupState& state = *p.state;
    state.starts += r.starts;
    for (int j = 0; j < n; ++j) {
        state.withinOwn[j] += r.own[j];
        state.withinOther[j] += r.other[j];
    }
    if (job > p.lastJobWithStarts) {  // the pointers of the pass's last start photon
        p.lastJobWithStarts = job;
        std::copy(r.pointer, r.pointer + n, state.pointer);
    }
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

bool CorrFastPathApplies(const CorrRing& ring, const CorrGrid& grid, const CorrGroupState& state,
                         uint64_t first) {
    const uint64_t end = ring.Count();
    if (first >= end || ring.LastWideGap() > first || grid.maxLag >= kCorrWideGap / 2) return false;
    // No gap after `first` is wide, so the sum of the gaps is the span of the times.
    const uint32_t* times = ring.Times();
    uint64_t span = 0;
    for (uint64_t k = first + 1; k < end;) {
        const uint64_t blockEnd = std::min(end, k + 4096);
        for (; k < blockEnd; ++k)
            span +=
                static_cast<uint32_t>(times[k & kCorrRingMask] - times[(k - 1) & kCorrRingMask]);
        if (span >= kSpanLimit) return false;
    }
    const uint32_t b = ring.Time(first);
    for (int j = 0; j < grid.count; ++j) {
        const uint64_t k = state.pointer[j];
        if (k <= first) continue;
        if (k >= end || static_cast<uint32_t>(ring.Time(k - 1) - b) > grid.lags[j]) return false;
    }
    return true;
}

void CorrCountFast(int group, const CorrRing& ring, const CorrGrid& grid, CorrGroupState& state,
                   uint64_t first, uint64_t stop, const CorrCountOptions& options) {
    if (stop <= first) return;
    Pass p;
    p.x = group;
    p.ring = &ring;
    p.grid = &grid;
    p.state = &state;
    p.first = first;
    p.stop = stop;
    p.last = ring.Count() - 1;
    p.walk = WalkFor(options.kernel);
    p.list = options.listPartners;
    p.jobs = 1;
    if (options.pool != nullptr) {
        const uint64_t byLength = (stop - first) / kMinStretch;
        const uint64_t most =
            static_cast<uint64_t>(std::min(kMaxJobs, 4 * options.pool->Threads()));
        p.jobs = static_cast<int>(std::max<uint64_t>(1, std::min(byLength, most)));
    }
    if (p.jobs == 1) {
        CountStretch(p, 0);
        return;
    }
    auto job = [&p](int index) { CountStretch(p, index); };
    options.pool->Run(p.jobs, job);
}
