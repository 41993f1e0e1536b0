// Reading side of the tagged file engine: magic, single tags, and lookups in the
// list of read tags. Files come from disk and may be cut, corrupted or hostile:
// every length is checked against the file's real size before anything is
// allocated or skipped, and idents are bounded.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "file_pos.h"
#include "le_codec.h"
#include "tagged_file.h"
#include "tagged_file_state.h"

namespace {

constexpr int64_t kMaxTagDataLength = int64_t{1} << 30;

// An ident extension recovered from a read ident.
struct ParsedExtension {
    int32_t number = 0;
    std::string text;
};

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Matches ident against a scan format with one conversion (%Nd, %NX or %s): the
// text before and after the conversion must match exactly and the conversion
// must take at least one character. Unlike a bare sscanf, a trailing mismatch
// refuses the ident, so Orn2_QOM_001_Seq_EnaSync never passes as
// Orn2_QOM_%3d_InvSyncMask.
bool ScanIdent(const char* format, const char* ident, ParsedExtension* out) {
    const char* percent = std::strchr(format, '%');
    if (percent == nullptr) return false;
    size_t prefix = static_cast<size_t>(percent - format);
    if (std::strncmp(ident, format, prefix) != 0) return false;
    const char* conv = percent + 1;
    while (IsDecimal(*conv)) ++conv;  // field width: the writer pads, the reader needs none
    char kind = *conv;
    const char* suffix = kind != '\0' ? conv + 1 : conv;
    size_t suffixLength = std::strlen(suffix);
    const char* field = ident + prefix;
    size_t fieldLength = std::strlen(field);
    if (fieldLength <= suffixLength) return false;  // the conversion takes at least one char
    fieldLength -= suffixLength;
    if (std::strcmp(field + fieldLength, suffix) != 0) return false;
    if (kind == 's') {
        out->text.assign(field, fieldLength);
        return true;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < fieldLength; ++i) {
        int digit = kind == 'd' ? (IsDecimal(field[i]) ? field[i] - '0' : -1) : HexDigit(field[i]);
        if (digit < 0 || (kind != 'd' && kind != 'X')) return false;
        value = value * (kind == 'd' ? 10u : 16u) + static_cast<unsigned>(digit);
        if (value > (kind == 'd' ? uint64_t{INT32_MAX} : uint64_t{UINT32_MAX})) return false;
    }
    out->number = static_cast<int32_t>(static_cast<uint32_t>(value));  // %X keeps the bits
    return true;
}

// The writer's static index rules (a count-bounded index is 0 and up, a fixed bound
// -n allows 0..n-1); the stored counts are not applied while reading.
bool IndexFits(const TagDictRow& r, int32_t index) {
    if (index < -1) return false;
    if (r.IndexBound > 0) return index >= 0;
    if (r.IndexBound < 0) return index >= 0 && int64_t{index} < -int64_t{r.IndexBound};
    return true;
}

bool RowAdmits(const TagDictRow& r, uint32_t type, uint32_t kindMask, int version) {
    return r.Type == type && (r.KindMask & kindMask) != 0 && version >= r.FirstVersion &&
           version <= r.LastVersion;
}

// The rows a read tag can match, built once: the plain rows by ident hash (in row
// order within a hash) and the rows of extended idents (in row order). A header of
// 512 curves has some 26,000 tags; a walk over the whole dictionary for each was
// most of the time a load took.
struct RowIndex {
    struct Plain {
        uint32_t hash;
        int row;
        bool operator<(const Plain& o) const {
            return hash != o.hash ? hash < o.hash : row < o.row;
        }
    };
    std::vector<Plain> plain;
    std::vector<int> extended;
};

const RowIndex& Rows() {
    static const RowIndex index = [] {
        RowIndex built;
        for (int row = TAGROW_NoTag + 1; row <= TAGROW_Header_End; ++row) {
            const TagDictRow& r = g_TagDictionary[row];
            if (r.IdentExtension == 0) {
                built.plain.push_back({r.Hash, row});
            } else {
                built.extended.push_back(row);
            }
        }
        std::sort(built.plain.begin(), built.plain.end());
        return built;
    }();
    return index;
}

// Finds the first row that accepts the read tag; 0 when none. knownNotFitting is
// set when a plain row's ident matched but type, kind, version or index did not.
// Rows are tried in dictionary order: the plain rows of the tag's hash merged with
// the extended rows (no other row can match).
int MatchRow(const TagReadRecord& rec, uint32_t kindMask, int version, ParsedExtension* ext,
             bool* knownNotFitting) {
    const TagHeader& h = rec.Head;
    const RowIndex& index = Rows();
    auto plain = std::lower_bound(index.plain.begin(), index.plain.end(),
                                  RowIndex::Plain{rec.Hash, TAGROW_NoTag});
    size_t extended = 0;
    for (;;) {
        const bool plainLeft = plain != index.plain.end() && plain->hash == rec.Hash;
        const bool extendedLeft = extended < index.extended.size();
        if (!plainLeft && !extendedLeft) return TAGROW_NoTag;
        if (plainLeft && (!extendedLeft || plain->row < index.extended[extended])) {
            const int row = (plain++)->row;
            const TagDictRow& r = g_TagDictionary[row];
            if (std::strcmp(r.Ident, h.Ident) != 0) continue;
            if (RowAdmits(r, h.Typ, kindMask, version) && IndexFits(r, h.Idx)) return row;
            *knownNotFitting = true;
        } else {
            const int row = index.extended[extended++];
            const TagDictRow& r = g_TagDictionary[row];
            if (RowAdmits(r, h.Typ, kindMask, version) && IndexFits(r, h.Idx) &&
                ScanIdent(r.ScanFormat, h.Ident, ext)) {
                return row;
            }
        }
    }
}

int ReadExactly(FILE* file, void* bytes, size_t n) {
    if (n == 0 || std::fread(bytes, 1, n, file) == n) return TFF_OK;
    return std::ferror(file) ? TFF_ERR_READ : TFF_ERR_TRUNCATED;
}

// Checks the data length of a long tag against the bytes left in the file.
int CheckDataLength(FILE* file, int64_t length) {
    if (length < 0 || length > kMaxTagDataLength) return TFF_ERR_BAD_LENGTH;
    tff_detail::EngineState& state = tff_detail::State();
    if (state.sizedFile != file || state.sizedFileSize < 0) {
        state.sizedFile = file;
        state.sizedFileSize = FileSize64(file);
    }
    int64_t size = state.sizedFileSize;
    int64_t here = FileTell64(file);
    if (size < 0 || here < 0) return TFF_ERR_READ;
    return length <= size - here ? TFF_OK : TFF_ERR_TRUNCATED;
}

void DecodeHead(const uint8_t* bytes, TagHeader* head) {
    std::memcpy(head->Ident, bytes, kTagIdentSize);
    head->Ident[kTagIdentSize - 1] = '\0';  // bounded for every later use
    head->Idx = static_cast<int32_t>(LoadLE32(bytes + 32));
    head->Typ = LoadLE32(bytes + 36);
    head->Value = static_cast<int64_t>(LoadLE64(bytes + 40));
}

int ReadData(FILE* file, TagReadRecord* record, int64_t length) {
    try {
        record->Data.assign(static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return TFF_ERR_MEMORY;
    }
    int result = ReadExactly(file, record->Data.data(), record->Data.size());
    // A text always ends in its NUL (two zero bytes for a wide text), even in a
    // damaged file, so no later use can run past the data.
    std::vector<uint8_t>& d = record->Data;
    if (record->Head.Typ == TagTypeAnsiString && !d.empty()) d.back() = 0;
    if (record->Head.Typ == TagTypeWideString && d.size() >= 2) d[d.size() - 2] = d.back() = 0;
    return result;
}

}  // namespace

int TffReadMagic(FILE* file, int kind) {
    if (file == nullptr || TffKindMask(kind) == 0) return TFF_ERR_ARGUMENT;
    uint8_t bytes[8];
    if (std::fread(bytes, 1, 8, file) != 8) return TFF_ERR_MAGIC_READ;
    const char* magic = g_FileKinds[kind].Magic;
    const void* nul = std::memchr(magic, 0, 8);
    size_t compared =  // up to and including the magic's NUL
        nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - magic) + 1 : 8;
    if (std::memcmp(bytes, magic, compared) != 0) return TFF_ERR_MAGIC;
    if (std::fread(bytes, 1, 8, file) != 8) return TFF_ERR_VERSION_READ;
    if (bytes[0] != '1' || bytes[1] != '.') return TFF_ERR_VERSION;
    return TFF_OK;
}

int TffReadTag(FILE* file, int kind, int version, TagReadRecord* record) {
    if (record == nullptr) return TFF_OK;
    *record = TagReadRecord{};
    uint32_t kindMask = TffKindMask(kind);
    if (file == nullptr || kindMask == 0) return TFF_ERR_ARGUMENT;

    uint8_t bytes[kTagHeaderSize];
    int result = ReadExactly(file, bytes, sizeof bytes);
    if (result != TFF_OK) return result;
    bool identTerminated = std::memchr(bytes, 0, kTagIdentSize) != nullptr;
    DecodeHead(bytes, &record->Head);
    record->Hash = TffIdentHashN(record->Head.Ident, kTagIdentSize);

    bool isLong = TagTypeIsLong(record->Head.Typ);
    int64_t length = isLong ? record->Head.Value : 0;
    if (isLong && (result = CheckDataLength(file, length)) != TFF_OK) return result;

    ParsedExtension ext;
    bool knownNotFitting = false;
    int row = identTerminated ? MatchRow(*record, kindMask, version, &ext, &knownNotFitting)
                              : TAGROW_NoTag;
    if (row == TAGROW_NoTag) {
        if (isLong && !FileSeekRelative64(file, length)) return TFF_ERR_SKIP;
        if (!identTerminated) return TFF_ERR_BAD_IDENT;
        return knownNotFitting ? TFF_NOT_FITTING : TFF_ERR_UNKNOWN;
    }

    record->Row = row;
    const TagDictRow& r = g_TagDictionary[row];
    if (r.IdentExtension > 0) {
        record->ExtSize = 4;
        record->ExtNumber = ext.number;
    } else if (r.IdentExtension < 0) {
        record->ExtSize = static_cast<uint32_t>(ext.text.size() + 1);
        record->ExtText = std::move(ext.text);
    }
    if (row == TAGROW_Header_End) {
        tff_detail::CountOccurrence(row);
        return TFF_HEADER_END;
    }
    if (isLong && (result = ReadData(file, record, length)) != TFF_OK) return result;
    tff_detail::CountOccurrence(row);
    return TFF_OK;
}

int TffFindTag(int kind, const TagReadRecord* list, size_t count, const char* ident, uint32_t type,
               int32_t index) {
    if (list == nullptr || ident == nullptr) return TFF_ERR_UNKNOWN;
    uint32_t kindMask = TffKindMask(kind);
    uint32_t hash = TffIdentHash(ident);
    int result = TFF_ERR_UNKNOWN;
    for (size_t i = 0; i < count && i <= size_t{INT32_MAX}; ++i) {
        const TagReadRecord& rec = list[i];
        if (rec.Hash == 0) break;
        if (rec.Hash != hash || rec.Head.Idx != index) continue;
        if (type != TagTypeAny && rec.Head.Typ != type) continue;
        if (strncmp(rec.Head.Ident, ident, kTagIdentSize) != 0) continue;  // hashes may collide
        uint32_t rowMask = TagRowIsValid(rec.Row) ? g_TagDictionary[rec.Row].KindMask : 0;
        if ((rowMask & kindMask) != 0) return static_cast<int>(i);
        result = TFF_WRONG_KIND;
    }
    return result;
}
