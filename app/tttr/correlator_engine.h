#pragma once
// The real-time correlator: one process-wide engine that correlates the photons of two
// channel groups, A and B, while a time-tagged recording runs. The recording's
// measuring thread hands it every block of event records (CorrFeedRecords), which the
// feed copies into a pending batch; a compute pass thread takes the batch, decodes it and
// counts, on a pool of threads as large as the machine, the photon pairs of each group in
// the windows of a multi-tau lag grid, and writes the normalised correlations G(A,A),
// G(A,B), G(B,B) and G(B,A) into arrays that the caller registered with CorrInit. Blocks
// that come while a pass runs wait in the other batch for the next pass, so counting runs
// alongside the read-out and the feed costs one copy of its block.
//
// Calling order: CorrInit, CorrRequestReset, then CorrFeedRecords for every block. Read
// the outputs only between CorrSetAbort(1) and CorrSetAbort(0). Before the output
// arrays go away, call CorrWaitIdle so that no compute pass still writes them.

#include <cstdint>

inline constexpr int kCorrFormatT3 = 3;
inline constexpr int kCorrFormatT2 = 4;
inline constexpr int kCorrMaxFeedRecords = 2097152;
inline constexpr int kCorrOutputLength = 640;  // doubles in each output array
// Records that may wait for a pass while one runs, by default (50 ms at 85 M records/s)
// and at most.
inline constexpr int kCorrDefaultPendingRecords = 2 * kCorrMaxFeedRecords;
inline constexpr int kCorrMaxPendingRecords = 1 << 26;

// Sets the engine up for a run and builds the lag grid (lags in correlator units of
// `subsampling` raw units; tau[i] = lag x unit x subsampling seconds). Returns the
// number of lags, or -1 for an invalid argument (format outside 0..4, unit negative or
// not a number, subsampling not 1..2^32-1, points per octave outside 1..32, a mask
// outside 0..511), -2 when an output pointer is missing, -3 when the photon ring cannot
// be allocated. Waits for a running compute pass first. After a failure every feed is
// refused until a CorrInit succeeds.
int CorrInit(int compute, int format, double subsampling, double unit, double* tau, double* gAA,
             double* gAB, double* gBB, double* gBA, double* startTime, double* timeSpan, int* nA,
             int* nB, int pointsPerOctave, int maskA, int maskB);

// Takes one block of event records. Returns 0; -1 when count is negative or above
// 2,097,152; -2 when records is missing; -3 when no CorrInit has succeeded; -4 when the
// compute pass cannot be started (the block stays stored; the next pass counts it).
// Waits for the previous compute pass first, unless feeds must not wait
// (CorrSetFeedNeverWaits). Without the compute flag it decodes the block itself.
int CorrFeedRecords(const unsigned int* records, int count);

// Asks the next feed to clear all accumulated counts.
void CorrRequestReset();

// While set, a compute pass ends after counting, without writing any output. Setting it
// returns only when no compute pass is writing the outputs. Clearing it writes the
// results that passes ended meanwhile owe, unless a pass under way will.
void CorrSetAbort(int on);

// The share of the photons since the last reset that were counted as start photons, as of
// the results last written: 1 while the counting keeps up. When it cannot (more photons
// than the counting threads manage, or blocks dropped), whole stretches of start photons
// are skipped and the results cover the counted ones only (their time span, nA and nB).
// Read it with the outputs, between CorrSetAbort(1) and (0).
double CorrCountedShare();

// Waits until every record fed so far has been through a compute pass and the pass thread
// has ended. It does not hold up feeds meanwhile.
void CorrWaitIdle();

// When on, a feed never waits for a compute pass: a block that comes while a pass runs
// waits in the pending batch for the next pass, as long as the batch then holds at most
// the pending limit (CorrSetPendingLimit). Only a block that does not fit is not
// correlated, and with it every later block until a pass takes the batch: their overflows
// and times still advance the time base; the photons that they would have given partners
// to are given up as start photons; counting resumes with the next batch; and the results
// are normalised to the time and the start photons actually counted. The recording turns
// it on so that the correlator never holds up the instrument's read-out. Off after
// start-up. A feed then holds its caller only for the copy of its block (and, when no
// pass runs, the start of one).
void CorrSetFeedNeverWaits(int on);

// Sets how many records may wait while a pass runs (0: none, every such block is dropped;
// up to kCorrMaxPendingRecords) and returns it; -1 for a value outside, -3 when the memory
// cannot be had (the limit stays). Waits for a running pass. Two batches of at least
// kCorrMaxFeedRecords records each are kept, so that an empty batch takes any block.
int CorrSetPendingLimit(int records);

// What was dropped since CorrInit: blocks and their records, and the photons that were
// not used as start photons because of it (those of the dropped blocks and those given up
// before them). Any pointer may be null.
void CorrGetDropped(uint64_t* blocks, uint64_t* records, uint64_t* photons);

// The feed's account since CorrInit. Correlated records are fedRecords - droppedRecords;
// start photons that were never counted are givenUpPhotons + ringLostPhotons.
struct CorrFeedStats {
    uint64_t fedRecords = 0;          // records taken by feeds
    uint64_t droppedBlocks = 0;       // blocks not correlated (no room while a pass ran)
    uint64_t droppedRecords = 0;      // their records
    uint64_t givenUpPhotons = 0;      // photons of dropped blocks and those given up before them
    uint64_t ringLostPhotons = 0;     // start photons overwritten in a full ring before a pass
    uint64_t mostPendingRecords = 0;  // the most records that waited for a pass
    uint64_t pendingRecords = 0;      // the records that wait for a pass now
};
void CorrGetFeedStats(CorrFeedStats* stats);

// Sets how many threads count a compute pass (0: as many as the machine has cores; 1:
// the pass's own threads only) and returns the number that will. Waits for a running pass.
int CorrSetCountingThreads(int threads);

// A function that every compute pass calls first, on its thread (null: none). For
// diagnostics and tests, which use it to hold a pass.
void CorrSetPassStartHook(void (*hook)());

// Thread procedure of the compute passes, and the counting routines of the start photons
// of group A and of group B. They are started by the engine itself (the thread once, on
// the first feed that needs it; it then waits for work). The thread takes the pending
// batch and decodes it in steps, each on one of the counting threads while the others
// count the photons stored before it, until no batch waits. A pass counts both groups
// together on the counting threads;
// when the photons' times do not ascend (a stretch fed out of order) it runs the two
// routines, one on a second thread.
void CorrComputeThread();
void CorrCountThreadA();
void CorrCountThreadB();

// Stores one photon: raw time (overflows included) and its record's channel field.
// Waits for a running compute pass (and the records fed before) first; ignored before a
// successful CorrInit.
void CorrAddPhoton(int64_t rawTime, int channel);
