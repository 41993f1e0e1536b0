#pragma once
// The name a recording has until it is finished, and finding the recordings that never
// were. A recording is written beside its target under a name of its own and renamed
// into place at its end; a run whose program was killed (or whose rename failed) stays
// under that name. The name ends in ".btu", so the program's open dialog lists it and
// the reader takes it, and it says that the recording is incomplete:
// "run_003.btu" records into "run_003.incomplete-<unique>.btu".

#include <string>
#include <vector>

// The recording name of target for a unique text.
std::string IncompleteRecordingName(const std::string& target, const std::string& unique);
// True for a file name (without folder) that IncompleteRecordingName makes.
bool IsIncompleteRecordingName(const std::string& fileName);
// The incomplete recordings in folder, as full paths in name order (named as
// RecordingPath names the folder's files); none when the folder cannot be read.
std::vector<std::string> FindIncompleteRecordings(const std::string& folder);
// What the user is told about them: where they are and how to load them.
std::string IncompleteRecordingsText(const std::vector<std::string>& paths);
// What the user is told about a finished recording that could not be renamed to its
// target: where its records are instead and how to load them.
std::string UnplacedRecordingText(const std::string& target, const std::string& left);
