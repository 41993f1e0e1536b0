#pragma once
// The data file of a recording: written under a name of its own in the target's
// folder (incomplete_recording.h) and renamed into place when the run ends, so that a
// refused start, a failed header or a crash never leaves a truncated file under the
// user's name or destroys the file that was there; what a crash leaves can be found
// and loaded.

#include <string>

struct TTTRRunState;

// Opens a new file beside path, under its incomplete-recording name, for reading and
// writing as the run's data file (run.dataFile, with its two names). False: the folder
// refused it.
bool OpenRecordingFile(TTTRRunState& run, const std::string& path);
// Closes and removes the data file of a start that did not happen; the target stays.
void DiscardRecordingFile(TTTRRunState& run);
// Puts the finished data file in place: its bytes down to the disk, closed, renamed
// over the target. False when any step failed; a file that could not be renamed
// keeps its temporary name (nothing recorded is removed), which run.dataFileLeftAt
// then names.
bool CommitRecordingFile(TTTRRunState& run);

// True when something exists at path (also a file this user cannot read).
bool FileExists(const std::string& path);
