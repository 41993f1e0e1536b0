/*
 * Holds the engine's process-wide state and the run-time counters of the dictionary. TffBeginFile
 * must run before each header pass: it clears the counters and the cached file size. It also makes
 * sure the text buffer exists. During the pass, CountOccurrence records each accepted tag, and
 * TffValidityCheck then reports the first mandatory row never seen.
 */
#include "tagged_file_state.h"

#include <new>

#include "tag_dictionary.h"
#include "tagged_file.h"

namespace tff_detail {

EngineState& State() {
    static EngineState state;
    return state;
}

// Grows only, by doubling, until n plus 9 spare bytes fit. For example, a 1024-byte buffer asked
// for n = 1020 needs 1029 bytes, so it becomes 2048. Returns false instead of overflowing the
// doubling, or when allocation fails.
bool EnsureTextBuffer(size_t n) {
    std::vector<uint8_t>& buffer = State().textBuffer;
    size_t size = buffer.size() < kTextBufferInitialSize ? kTextBufferInitialSize : buffer.size();
    while (n + 9 > size) {
        if (size > (SIZE_MAX >> 1)) return false;
        size *= 2;
    }
    if (size == buffer.size()) return true;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Saturates, so a tag repeated more than 32767 times never wraps to a negative count.
void CountOccurrence(int row) {
    int16_t& count = g_TagDictionary[row].OccurrenceCount;
    if (count < INT16_MAX) ++count;
}

}  // namespace tff_detail

int TffBeginFile() {
    tff_detail::EngineState& state = tff_detail::State();
    state.fastLoadOpen = true;
    // Forgets the cached size, so CheckDataLength measures the new file again.
    state.sizedFile = nullptr;
    state.sizedFileSize = -1;
    for (TagDictRow& row : g_TagDictionary) {
        row.OccurrenceCount = 0;
        row.StoredCount = -1;
    }
    return tff_detail::EnsureTextBuffer(0) ? TFF_OK : TFF_ERR_MEMORY;
}

void TffReleaseBuffers() {
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<uint8_t>().swap(tff_detail::State().textBuffer);
}

int TffValidityCheck(int kind, int version) {
    uint32_t mask = TffKindMask(kind);
    // Starts at row 1, skipping the <no_tag> row. A kind outside the table gives mask 0, so no row
    // applies and the result is 0.
    for (int row = 1; row < TAGROW_COUNT; ++row) {
        const TagDictRow& r = g_TagDictionary[row];
        bool applies =
            (r.KindMask & mask) != 0 && version >= r.FirstVersion && version <= r.LastVersion;
        if (applies && r.MinOccurrences > 0 && r.OccurrenceCount == 0) return row;
    }
    return 0;
}
