#pragma once
// The model's measurement files: the histogram file writer, the header of a
// time-tagged recording and the reader of both kinds. They live beside the tagged
// file engine they drive; the model itself knows nothing of files.

#include <cstdint>
#include <cstdio>

#include "tttr_run_state.h"

class CHistogram;

// Writes the model's valid curves as a histogram file from the file's start: true
// when the whole file, its data offsets and its checksum were written. Shows the
// status text only.
bool WriteHistogramFile(CHistogram& model, std::FILE* file);
// The instrument's tags (identity, input settings, resolution) at the file's
// position; the identity is refreshed first while the instrument is active.
bool WriteHardwareTags(CHistogram& model, std::FILE* file);
// The header of the time-tagged recording whose data file the model's run holds open;
// remembers where the result tags stand. True when every tag was written and the file
// was flushed; false without a data file.
// Until the run's results are in, the header carries a run-start mark (see
// tttr_header_mark.h) that tells an unfinished recording from a damaged file.
bool WriteTTTRHeader(CHistogram& model);

// The results of a recording as the engine knows them at its end.
struct TTTRResults {
    int mode = 0;  // decides whether the global resolution is rewritten (T3)
    double meanSyncRate = 0;
    double meanChannelRates[kModelInputChannels] = {};
    int elapsedTime = 0;  // ms
    int stopReason = 0;
    uint64_t recordCount = 0;
    int warningFlags = 0;
};
enum class TTTRPatchStatus { Ok, SeekFailed, WriteFailed };
// Writes the results into the header of the recording's file in place, each result
// tag again at its remembered head with the same row and index (so the header keeps
// its size), then clears the run-start mark; the header checksum comes after. A tag
// that fails does not stop the others; the last failure is returned.
TTTRPatchStatus PatchTTTRResults(std::FILE* file, const TTTRTagPositions& at,
                                 const TTTRResults& results);

// Loads a measurement file of the model's file kind (1 or 2) from its start. The
// model changes only when the whole file loaded; a refused file shows its message.
// namedUnfinished: the file has the name of a recording that never ended, which is
// all that tells such a file of earlier versions (written without the run-start
// mark) from a damaged one.
bool ReadFile(CHistogram& model, std::FILE* file, bool namedUnfinished = false);
