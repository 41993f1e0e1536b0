#pragma once
// Process-wide state of the tagged file engine (internal to app/files).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tff_detail {

constexpr size_t kTextBufferInitialSize = 65536;

struct EngineState {
    bool fastLoadOpen = false;  // set by TffBeginFile, closed by the first unmarked tag
    std::vector<uint8_t> textBuffer;
    int64_t lastTagPosition = -1;  // head of the last tag TffWriteTag wrote
    // Size of the file a header pass reads, found once per pass (a header of 512
    // curves has thousands of long tags, each checked against it).
    const void* sizedFile = nullptr;
    int64_t sizedFileSize = -1;
};

EngineState& State();

// Makes the text buffer hold at least n data bytes plus their padding (n must fit in
// size - 9), doubling its size; false when memory runs out.
bool EnsureTextBuffer(size_t n);

// Adds 1 to a row's occurrence count, saturating.
void CountOccurrence(int row);

}  // namespace tff_detail
