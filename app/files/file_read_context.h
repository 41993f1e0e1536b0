#pragma once
// The state of one file load, shared by the steps of the reader (header and
// settings, the histogram curves, the T3 records).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file_load_stage.h"
#include "file_tag_lookup.h"

class CHistogram;

enum class FileCreator { Own, Tolvix, Orvenica };

struct FileReadContext {
    FileReadContext(CHistogram& m, std::FILE* f, int k, FileLoadStage& s, const FileTagGetters& g)
        : model(m), file(f), kind(k), stage(s), get(g) {}

    CHistogram& model;
    std::FILE* file;
    int kind;
    FileLoadStage& stage;
    const FileTagGetters& get;
    int64_t headerLength = 0;  // where the data begin
    int64_t fileSize = 0;
    FileCreator creator = FileCreator::Own;
    // The file has the name of a recording that never ended.
    bool namedUnfinished = false;
    // A time-tagged file whose recording never ended: no checksum, no results.
    bool incompleteRecording = false;
    std::string fileGuid;
    int params = 0;  // sweep parameters stored, 0..3
    bool paramsIncomplete = false;
    std::vector<std::string> paramTagNames;

    // Shows a note of a load that goes on.
    void Note(const char* text) const;
};

// The two data parts of the reader; they throw FileLoadRefused to end the load.
void ReadHistogramCurves(FileReadContext& c);
void ReadT3Records(FileReadContext& c);
// The decimal number of a serial number text, 0 when it is none.
int SerialNumberOf(const std::string& text);
// A binning factor as a binning code (the nearest power of two); the file is
// broken when the factor is not positive.
int BinningCodeOf(int64_t factor);
