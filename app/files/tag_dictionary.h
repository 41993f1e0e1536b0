#pragma once
// Static tables of the tagged file format: the tag dictionary that governs every
// tag, the file kinds with their magic texts and kind-mask bits, the record types
// of time-tagged files and the dictionary versions. Compiled in as initialised
// data; only the two run-time counters of each dictionary row change.

#include <cstdint>

#include "ident_hash.h"
#include "tag_types.h"

// Row numbers of the tag dictionary, named after the idents ('$' -> Dollar_,
// %2.2d -> NN, %3.3d -> NNN, %8.8X -> XXXXXXXX, %s -> _s, a bare %s -> Any; an
// ident that stands in several rows gets its type or kind as a suffix).
enum TagRow : int {
#define TAG_ROW(name, ...) TAGROW_##name,
#include "tag_dictionary_rows.inc"
#undef TAG_ROW
    TAGROW_COUNT
};

// The dictionary version this program writes and reads with.
constexpr int kTffDictVersion = 8;
// Last-version value of a row that is still current.
constexpr uint16_t kTffVersionCurrent = 9999;

struct TagDictRow {
    const char* Ident;        // ident, or the printf format of an extended ident
    uint32_t Hash;            // TffIdentHash of a plain ident; 0 for an extended one
    uint16_t FirstVersion;    // first dictionary version that knows the tag
    uint16_t LastVersion;     // last version that knows it; 9999 = current
    uint32_t Type;            // TagTypeCode
    uint32_t KindMask;        // file kinds that may carry the tag
    uint8_t FastLoad;         // 1: belongs to the fast-load section
    uint8_t MinOccurrences;   // 1: mandatory
    uint8_t CountDefining;    // 1: the value is a count bounding other rows' indices
    int16_t OccurrenceCount;  // run time: occurrences in the current header pass
    int32_t StoredCount;      // run time: count of a count-defining row, -1 undefined
    int32_t IndexBound;       // > 0 row of the bounding count; < 0 fixed 0..-n-1; 0 none
    int8_t IdentExtension;    // 0 none, 1 numeric, -1 text
    int16_t ExtensionBound;   // row whose stored count bounds a numeric extension; 0 none
    const char* ScanFormat;   // scanf-style format recovering the extension; "" plain
};

// The dictionary, TAGROW_COUNT (310) rows. Not thread-safe: the engine updates the
// run-time counters.
extern TagDictRow g_TagDictionary[TAGROW_COUNT];

// File kinds: the row number is the kind number passed to the engine.
enum TffKind : int {
    TFF_KIND_ANY = 0,
    TFF_KIND_TTTR = 1,       // ".btu", magic "BVTTTR"
    TFF_KIND_HISTOGRAM = 2,  // ".bhu", magic "DERURUZ"
    TFF_KIND_COUNT = 10
};

struct FileKindRow {
    uint32_t KindMask;
    char Magic[8];
    char ShortName[6];
    char Description[66];
};
extern const FileKindRow g_FileKinds[TFF_KIND_COUNT];

// Kind mask of a kind number, 0 for a number outside the table.
uint32_t TffKindMask(int kind);

struct RecordTypeRow {
    uint32_t TypeCode;
    char Name[32];
    uint32_t BitsPerRecord;
    uint32_t SpecialMask;
    uint32_t ChannelMask;
    uint32_t ChannelShift;
    uint32_t DTimeMask;  // in T2: the time-tag mask
    uint32_t DTimeShift;
    uint32_t NSyncMask;
    uint32_t NSyncShift;
    uint32_t MarkerMask;
    uint32_t MarkerShift;
    uint32_t WrapAround;
};
constexpr int kRecordTypeCount = 14;
extern const RecordTypeRow g_RecordTypes[kRecordTypeCount];

// Record type codes of the time-tagged files this program writes.
constexpr uint32_t kRecTypeGenericT2 = 0x00010207u;
constexpr uint32_t kRecTypeGenericT3 = 0x00010307u;

struct DictVersionRow {
    uint16_t Number;
    char Version[8];
    char ValidFrom[11];
    char ValidTo[11];
};
constexpr int kDictVersionCount = 10;  // nine versions and the terminator (9999)
extern const DictVersionRow g_DictVersions[kDictVersionCount];

// True when the row number lies in the dictionary.
inline bool TagRowIsValid(int row) {
    return row >= 0 && row < TAGROW_COUNT;
}
