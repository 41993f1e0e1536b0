#pragma once
// The fast counting of a pass (see corr_counter.h): for ascending times, spread over the
// worker pool in stretches of start photons.

#include <cstdint>

#include "corr_counter.h"

// Whether the fast counting gives exactly the plain walk's counts and pointers for a
// pass from `first` on: times ascend from `first` to the newest photon and span less
// than 2^31 units, and no pointer left by an earlier pass lies beyond where the first
// start photon's walk would put it.
// States that are null are not looked at.
bool CorrFastPathApplies(const CorrRing& ring, const CorrGrid& grid, const CorrGroupState* a,
                         const CorrGroupState* b, uint64_t first);

// Work that a pass runs alongside its counting, as one more job of its batch: the engine
// decodes the next records into the ring meanwhile. It may store photons (CorrRing::Add)
// as long as the ring keeps every photon from the pass's first start photon on. The
// counting then reads no photon from the newest kCorrAlongsideGuard photons of the ring
// on (as it was when the pass began), so that nothing it reads is being written.
struct CorrAlongside {
    void (*run)(void* context);
    void* context;
};
// The most photons that the counting reads beyond the newest photon it looks at (the
// widest kernels read sixteen times at once).
inline constexpr uint64_t kCorrAlongsideGuard = 16;

// Counts the start photons in [first, stop) of group A into *a and of group B into *b
// (either may be null: that group is not counted), leaving each group's pointers where
// the plain walk leaves them (at the group's last start photon). One walk serves both.
// `newest` is the newest photon that the counting looks at: at most the ring's newest, and
// with `alongside` at most the one kCorrAlongsideGuard photons before it; `stop` must be at
// most CorrFirstWaiting(ring, maxLag, first, newest). (Photons stored after the fast path
// was found to apply may not ascend, so a pass keeps to the newest photon of its start.)
// Returns the seconds from the call until the last stretch was counted (the work alongside
// may have ended later).
double CorrCountFast(CorrGroupState* a, CorrGroupState* b, const CorrRing& ring,
                     const CorrGrid& grid, uint64_t first, uint64_t stop, uint64_t newest,
                     const CorrCountOptions& options, const CorrAlongside* alongside = nullptr);
