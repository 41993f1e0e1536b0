#pragma once
// T3 records of photons when the sync period is a whole number P of base-resolution
// units (as at 80 MHz and 5 ps): the sync number of a time is then floor(t / P),
// divided exactly by multiplies (Granlund and Montgomery) instead of a division or the
// floating estimate and check the general period needs. Runs of photons are encoded
// eight at a time in SIMD registers where the processor has them (SSE2: every x86-64),
// the same records as one at a time.
//
//   WholeSyncDivider d = WholeSyncDivider::For(periodUnits);  // d.step == 0: not whole
//   PhotonRun run = WholePeriodPhotons(d, keys, i, count, slowFrom, binning, out);

#include <cstddef>
#include <cstdint>

namespace sim {

struct WholeSyncDivider {
    uint64_t step = 0;     // P; 0 when the period is not whole
    uint64_t magic = 0;    // floor(t / P) is the high word of t * magic ...
    uint64_t below = 0;    // ... for t below this, where sync i also lies at i * P
    uint64_t magic32 = 0;  // floor(r / P) = (r * magic32) >> shift32 for r < 2^31
    unsigned shift32 = 0;
    static WholeSyncDivider For(double periodUnits);
};

// Where a run of photons stopped: the next key, the next record, and how many of the
// photons were on input 1.
struct PhotonRun {
    size_t next;
    uint32_t* w;
    uint64_t second;
};

// The records of the photon events keys[i, count) (event_key words, in time order, all
// below d.below), up to the first event that is no photon or lies at or after `slow`:
// those take the general path. Photons whose dtime (after the binning shift) is beyond
// the record's range are not recorded. `w` has room for one record per key.
PhotonRun WholePeriodPhotons(const WholeSyncDivider& d, const uint64_t* keys, size_t i,
                             size_t count, uint64_t slow, unsigned binning, uint32_t* w);

}  // namespace sim
