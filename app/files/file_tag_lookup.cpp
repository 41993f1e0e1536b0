// The index over a read tag list and the typed getters.
#include "file_tag_lookup.h"

#include <algorithm>
#include <cmath>

#include "ident_hash.h"
#include "tag_dictionary.h"
#include "tag_values.h"
#include "tagged_file.h"

const char kFileBrokenText[] = "Sorry, this file is broken.\nLoading aborted.";

namespace {

// Packs the ident hash into the upper 32 bits and the index, as its unsigned bit pattern, into the
// lower 32. Sorting by key then groups one ident's records by index. For example, hash 0x10 with
// index 2 gives 0x0000001000000002, and index -1 gives a low word of 0xFFFFFFFF.
uint64_t KeyOf(uint32_t hash, int32_t index) {
    return (uint64_t{hash} << 32) | static_cast<uint32_t>(index);
}

}  // namespace

FileTagLookup::FileTagLookup(const std::vector<TagReadRecord>& list, int kind)
    : m_list(list), m_kind(kind) {
    m_entries.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Hash == 0) break;  // a zero record ends the list
        m_entries.push_back(Entry{KeyOf(list[i].Hash, list[i].Head.Idx), static_cast<uint32_t>(i)});
    }
    // The stable sort keeps records with equal keys in file order. Find therefore meets candidates
    // in the order a linear TffFindTag over the whole list would, and returns the first admissible
    // one.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

const TagReadRecord* FileTagLookup::Find(const char* ident, uint32_t type, int32_t index) const {
    const uint64_t key = KeyOf(TffIdentHash(ident), index);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& e, uint64_t k) { return e.key < k; });
    // A hash collision or the same ident with another type shares a key. Each candidate is checked
    // by TffFindTag on a one-record span, and a result of 0 is taken as the match.
    for (; it != m_entries.end() && it->key == key; ++it) {
        // The engine's own rule decides on the one candidate (ident, type, kind).
        if (TffFindTag(m_kind, &m_list[it->position], 1, ident, type, index) == 0) {
            return &m_list[it->position];
        }
    }
    return nullptr;
}

const TagReadRecord* FileTagLookup::FindRow(int row, int32_t index) const {
    // An out-of-range row is reported as not found.
    if (!TagRowIsValid(row)) return nullptr;
    return Find(g_TagDictionary[row].Ident, g_TagDictionary[row].Type, index);
}

const TagReadRecord* FileTagGetters::Get(int row, int32_t index, bool mandatory) const {
    const TagReadRecord* r = m_lookup.FindRow(row, index);
    if (r == nullptr && mandatory) {
        throw FileLoadRefused{std::string(g_TagDictionary[row].Ident) +
                              "  not found. \nLoading aborted."};
    }
    return r;
}

bool FileTagGetters::ReadTagInt(int row, int32_t index, int& out, bool mandatory) const {
    int64_t value = 0;
    if (!ReadTagInt64(row, index, value, mandatory)) return false;
    // Values above INT32_MAX wrap, so a stored 0xFFFFFFFF is read as -1. Callers that need the
    // full range use ReadTagInt64.
    out = static_cast<int>(static_cast<uint32_t>(value));  // the low 32 bits
    return true;
}

bool FileTagGetters::ReadTagInt64(int row, int32_t index, int64_t& out, bool mandatory) const {
    const TagReadRecord* r = Get(row, index, mandatory);
    if (r == nullptr) return false;
    // Bool tags become 0 or 1 whatever their stored value. Every other type is converted by
    // TagValueInt64.
    out = r->Head.Typ == TagTypeBool ? (r->Head.Value != 0 ? 1 : 0) : TagValueInt64(r->Head);
    return true;
}

bool FileTagGetters::ReadTagDouble(int row, int32_t index, double& out, bool mandatory) const {
    const TagReadRecord* r = Get(row, index, mandatory);
    if (r == nullptr) return false;
    out = TagValueDouble(r->Head);
    return true;
}

bool FileTagGetters::ReadTagString(int row, int32_t index, std::string& out, bool mandatory) const {
    const TagReadRecord* r = Get(row, index, mandatory);
    if (r == nullptr) return false;
    out = TagRecordText(*r);
    return true;
}

double FileTagGetters::ReadFinite(int row, int32_t index) const {
    double value = 0;
    // This read is mandatory, so a missing tag throws before the finiteness test. A NaN or
    // infinite value then ends the load as broken.
    ReadTagDouble(row, index, value);
    if (!std::isfinite(value)) throw FileLoadRefused{kFileBrokenText};
    return value;
}
