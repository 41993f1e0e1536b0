#pragma once
// Looking up the tags of a read header: an index over the tag list (a file of 512
// curves has some 26,000 tags; a linear search per look-up would be quadratic) and
// the reader's typed getters. A look-up finds the same record as TffFindTag over
// the whole list: the first one with that ident, index and type whose row admits
// the file kind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tag_types.h"

class FileTagLookup {
  public:
    // list: the tags read, in file order; kind: the file kind being read.
    FileTagLookup(const std::vector<TagReadRecord>& list, int kind);

    // The record, or null when the file has none.
    const TagReadRecord* Find(const char* ident, uint32_t type, int32_t index) const;
    // The record of a dictionary row (its ident and type).
    const TagReadRecord* FindRow(int row, int32_t index) const;
    int kind() const { return m_kind; }

  private:
    struct Entry {
        uint64_t key;  // ident hash and index
        uint32_t position;
    };
    const std::vector<TagReadRecord>& m_list;
    int m_kind;
    std::vector<Entry> m_entries;  // sorted by key, then by position
};

// Thrown by the reader's steps to end a load: the message to show ("" for none).
struct FileLoadRefused {
    std::string message;
};

// The typed getters. A mandatory look-up that fails ends the load with the ident
// followed by "  not found. \nLoading aborted."; an optional one returns false and
// leaves the destination alone.
class FileTagGetters {
  public:
    explicit FileTagGetters(const FileTagLookup& lookup) : m_lookup(lookup) {}

    bool ReadTagInt(int row, int32_t index, int& out, bool mandatory = true) const;
    bool ReadTagInt64(int row, int32_t index, int64_t& out, bool mandatory = true) const;
    bool ReadTagDouble(int row, int32_t index, double& out, bool mandatory = true) const;
    bool ReadTagString(int row, int32_t index, std::string& out, bool mandatory = true) const;
    // Text into a fixed field, cut to fit with its NUL.
    template <size_t N>
    bool ReadTagText(int row, int32_t index, char (&field)[N], bool mandatory = true) const {
        std::string text;
        if (!ReadTagString(row, index, text, mandatory)) return false;
        size_t n = text.size() < N - 1 ? text.size() : N - 1;
        for (size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : '\0';
        return true;
    }
    // A finite double, else the file is broken.
    double ReadFinite(int row, int32_t index) const;
    const FileTagLookup& lookup() const { return m_lookup; }

  private:
    const TagReadRecord* Get(int row, int32_t index, bool mandatory) const;
    const FileTagLookup& m_lookup;
};

// The message of a file that fails a plausibility check.
extern const char kFileBrokenText[];

// Ends a load with the message; CheckPlausible ends it as broken unless the value holds.
[[noreturn]] inline void RefuseLoad(const std::string& message) {
    throw FileLoadRefused{message};
}
inline void CheckPlausible(bool plausible) {
    if (!plausible) RefuseLoad(kFileBrokenText);
}
