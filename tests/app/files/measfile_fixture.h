#pragma once
// Fixture of the measurement file tests: models with a fixed clock and GUID whose
// messages are collected, a model filled with distinctive settings and curves, and
// saving and loading through real files.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "histogram.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "settings_environment.h"
#include "tff_test_util.h"

namespace measfile {

constexpr std::time_t kFixedClock = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr const char kFixedGuid[] = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";

class MeasFileTest : public ::testing::Test {
  protected:
    void SetUp() override;
    std::unique_ptr<CHistogram> NewModel();
    // A model with settings that differ from every default, one or two channels.
    std::unique_ptr<CHistogram> FilledModel(int channels = 2);
    // Gives block b a valid curve of `bins` bins with counts derived from seed.
    static void AddCurve(CHistogram& m, int block, int bins, uint32_t seed, int channel = 0);

    // Writes the model as a histogram file; fails the test when the writer fails.
    std::vector<uint8_t> Save(CHistogram& m);
    // Loads bytes as a file of the kind into the model; the reader's result.
    bool Load(CHistogram& m, const std::vector<uint8_t>& bytes, int kind = 2);

    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    int applyCalls = 0;
    // The T3 range answer: false cancels; otherwise From/To are replaced when set.
    bool rangeAnswer = true;
    double rangeFrom = -1, rangeTo = -1;
    double rangeOffered = -1;
    // When set, asked in place of the answer above (a real dialog, say).
    std::function<bool(double records, double& from, double& to)> rangeDialog;
    // The progress display of long load steps; null: none.
    std::function<std::unique_ptr<LoadProgress>()> loadProgress;
};

// Every header and data byte of the model that a file stores, as a text for
// comparison (by writing it with the fixed clock and GUID).
std::vector<uint8_t> Resave(CHistogram& m);

// Compares two files, naming the tag where they first differ.
void ExpectSameFile(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want);
// Writes to temp the time-tagged file of m's recording settings that holds `records`
// records: a hole (zero records, events of channel 0 at dtime 0, costing no disk)
// followed by tail, with a complete signed header. False when a step failed.
bool WriteSparseT3File(CHistogram& m, tfftest::TempFile& temp, int64_t records,
                       const std::vector<uint32_t>& tail);

// Re-signs a header that a test has changed: the checksum over its new bytes.
void Resign(std::vector<uint8_t>& bytes);
// Header length (position after Header_End) of a written file; 0 when none.
int64_t HeaderLengthOf(const std::vector<uint8_t>& bytes);
// Offset of the head of the first tag with that ident and index; -1 when none.
int64_t TagOffset(const std::vector<uint8_t>& bytes, const std::string& ident, int32_t index);
// Value bytes of a tag head as an int64 / double, and setting them.
int64_t TagInt(const std::vector<uint8_t>& bytes, int64_t head);
void SetTagValue(std::vector<uint8_t>& bytes, int64_t head, uint64_t value);

// Edits of a written file (the test re-signs the header afterwards when it wants
// only the edit to count): a tag's text (within its padded length), its ident, its
// value as integer or double. Each fails the test when the tag is not there.
void SetTagText(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
                const std::string& text);
void RenameTag(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
               const std::string& newIdent);
void SetTagInt(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index, int64_t value);
void SetTagDouble(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
                  double value);

}  // namespace measfile
