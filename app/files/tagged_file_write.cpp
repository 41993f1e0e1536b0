// Writing side of the tagged file engine: magic and single tags.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "file_guid.h"
#include "file_pos.h"
#include "le_codec.h"
#include "tagged_file.h"
#include "tagged_file_state.h"

namespace {

using tff_detail::State;

constexpr char kFormatVersion[8] = "1.0.00";
// No tag of the format is anywhere near this; larger data is refused, not allocated.
constexpr size_t kMaxTagDataLength = size_t{1} << 30;

bool WriteAll(FILE* file, const void* bytes, size_t n) {
    return n == 0 || std::fwrite(bytes, 1, n, file) == n;
}

// Reads a signed numeric ident extension of 1, 2, 4 or 8 bytes (8: low four bytes).
int ReadNumericExtension(int extSize, const void* extension, int32_t* value) {
    switch (extSize) {
        case 1: {
            int8_t v;
            std::memcpy(&v, extension, 1);
            *value = v;
            return TFF_OK;
        }
        case 2: {
            int16_t v;
            std::memcpy(&v, extension, 2);
            *value = v;
            return TFF_OK;
        }
        case 4:
        case 8:  // the low four bytes of a little-endian 64-bit integer
            std::memcpy(value, extension, 4);
            return TFF_OK;
        default:
            return TFF_ERR_EXT_SIZE;
    }
}

// Builds the zero-padded 32-byte ident of a tag of row r.
int BuildIdent(const TagDictRow& r, int extSize, const void* extension, char ident[kTagIdentSize]) {
    std::memset(ident, 0, kTagIdentSize);
    if (r.IdentExtension == 0) {
        std::strncpy(ident, r.Ident, kTagIdentSize - 1);
        return TFF_OK;
    }
    if (extension == nullptr) return TFF_ERR_EXT_MISSING;
    char text[kTagIdentSize];
    int n;
    if (r.IdentExtension > 0) {
        int32_t value = 0;
        int result = ReadNumericExtension(extSize, extension, &value);
        if (result != TFF_OK) return result;
        if (value < 0) return TFF_ERR_EXT_NEGATIVE;
        if (r.ExtensionBound > 0) {
            int32_t count = g_TagDictionary[r.ExtensionBound].StoredCount;
            if (count != -1 && value >= count) return TFF_ERR_EXT_BOUND;
        }
        // The formats are the dictionary's own, each with one integer conversion.
        n = std::snprintf(text, sizeof text, r.Ident, static_cast<unsigned>(value));
    } else {
        n = std::snprintf(text, sizeof text, r.Ident, static_cast<const char*>(extension));
    }
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) return TFF_ERR_IDENT_TOO_LONG;
    std::memcpy(ident, text, static_cast<size_t>(n));
    return TFF_OK;
}

// Rounds half away from zero into an int64; false when the result does not fit.
bool RoundToInt64(double value, int64_t* out) {
    double r = value >= 0 ? std::floor(value + 0.5) : -std::floor(-value + 0.5);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    *out = static_cast<int64_t>(r);
    return true;
}

// The 8 value bytes of a scalar tag; false for an integer value out of range.
bool ScalarValueBits(uint32_t type, double value, uint64_t* bits) {
    int64_t i = 0;
    switch (type) {
        case TagTypeBool:
            *bits = std::floor(std::fabs(value) + 0.5) > 0 ? ~uint64_t{0} : 0;
            return true;
        case TagTypeInt:
        case TagTypeBitSet:
        case TagTypeColour:
            if (!RoundToInt64(value, &i)) return false;
            *bits = static_cast<uint64_t>(i);
            return true;
        case TagTypeFloat:
        case TagTypeDateTime:
            *bits = DoubleBits(value);
            return true;
        default:  // Empty
            *bits = 0;
            return true;
    }
}

int32_t CountOf(double value) {
    double c = std::floor(value + 0.5);
    if (!(c >= 0)) return -1;  // negative or not a number: undefined
    return c >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(c);
}

int CheckIndex(const TagDictRow& r, int32_t index) {
    if (index < -1) return TFF_ERR_INDEX;
    if (r.IndexBound > 0) {
        if (index < 0) return TFF_ERR_INDEX;
        int32_t count = g_TagDictionary[r.IndexBound].StoredCount;
        if (count != -1 && index >= count) return TFF_ERR_INDEX;
    } else if (r.IndexBound < 0) {
        if (index < 0 || int64_t{index} >= -int64_t{r.IndexBound}) return TFF_ERR_INDEX;
    }
    return TFF_OK;
}

// Lays the data of a long-type tag into the text buffer with its zero padding.
int PrepareLongData(int row, size_t length, const void* data, size_t* stored) {
    const TagDictRow& r = g_TagDictionary[row];
    char guidText[39];
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t n = 0;       // data bytes to copy
    size_t padded = 0;  // stored length, a multiple of 8
    size_t wideUnits = 0;
    if (r.Type == TagTypeAnsiString) {
        if (row == TAGROW_File_GUID && (length == 0 || data == nullptr)) {
            FileGuid guid;
            if (!GenerateFileGuid(&guid)) return TFF_ERR_GUID;
            FormatFileGuid(guid, guidText);
            bytes = reinterpret_cast<const uint8_t*>(guidText);
        }
        n = bytes != nullptr ? std::strlen(reinterpret_cast<const char*>(bytes)) : 0;
        if (n > kMaxTagDataLength) return TFF_ERR_ARGUMENT;
        padded = (n + 8) & ~size_t{7};
    } else if (r.Type == TagTypeWideString) {
        const uint16_t* text = static_cast<const uint16_t*>(data);
        while (text != nullptr && text[wideUnits] != 0 && wideUnits <= kMaxTagDataLength / 2)
            ++wideUnits;
        if (wideUnits > kMaxTagDataLength / 2) return TFF_ERR_ARGUMENT;
        n = 2 * wideUnits;
        padded = (n + 9) & ~size_t{7};
    } else {  // FloatArray, Blob
        if (length > kMaxTagDataLength || (length > 0 && data == nullptr)) return TFF_ERR_ARGUMENT;
        n = length;
        padded = (n + 7) & ~size_t{7};
    }
    if (!tff_detail::EnsureTextBuffer(padded)) return TFF_ERR_MEMORY;
    uint8_t* buffer = State().textBuffer.data();
    if (r.Type == TagTypeWideString) {
        const uint16_t* text = static_cast<const uint16_t*>(data);
        for (size_t i = 0; i < wideUnits; ++i) {
            buffer[2 * i] = static_cast<uint8_t>(text[i]);
            buffer[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    } else if (n > 0) {
        std::memcpy(buffer, bytes, n);
    }
    std::memset(buffer + n, 0, padded + 9 - n);
    *stored = padded;
    return TFF_OK;
}

}  // namespace

int TffWriteMagic(FILE* file, int kind) {
    if (file == nullptr || TffKindMask(kind) == 0) return TFF_ERR_ARGUMENT;
    if (!WriteAll(file, g_FileKinds[kind].Magic, 8)) return TFF_ERR_WRITE;
    if (!WriteAll(file, kFormatVersion, 8)) return TFF_ERR_WRITE;
    return TFF_OK;
}

int TffWriteTag(FILE* file, int row, int32_t index, double value, size_t length, const void* data,
                int extSize, const void* extension) {
    if (!TagRowIsValid(row) || row == TAGROW_NoTag) return TFF_ERR_ROW;
    if (file == nullptr) return TFF_ERR_ARGUMENT;
    const TagDictRow& r = g_TagDictionary[row];

    // The tags before the first one of an unmarked row form the fast-load section.
    if (State().fastLoadOpen && r.FastLoad == 0) {
        State().fastLoadOpen = false;
        int result = TffWriteTag(file, TAGROW_Fast_Load_End, -1, 0, 0, nullptr, 0, nullptr);
        if (result != TFF_OK) return result;
    }

    char ident[kTagIdentSize];
    int result = BuildIdent(r, extSize, extension, ident);
    if (result != TFF_OK) return result;

    bool isLong = TagTypeIsLong(r.Type);
    uint64_t valueBits = 0;
    if (!isLong && !ScalarValueBits(r.Type, value, &valueBits)) return TFF_ERR_ARGUMENT;

    // Stored before the index check: a refused index still leaves the count set.
    if (r.CountDefining) g_TagDictionary[row].StoredCount = CountOf(value);
    result = CheckIndex(r, index);
    if (result != TFF_OK) return result;

    size_t stored = 0;
    if (isLong) {
        result = PrepareLongData(row, length, data, &stored);
        if (result != TFF_OK) return result;
        valueBits = stored;
    }

    uint8_t head[kTagHeaderSize];
    std::memcpy(head, ident, kTagIdentSize);
    StoreLE32(head + 32, static_cast<uint32_t>(index));
    StoreLE32(head + 36, r.Type);
    StoreLE64(head + 40, valueBits);
    State().lastTagPosition = FileTell64(file);
    if (!WriteAll(file, head, sizeof head)) return TFF_ERR_WRITE;
    if (isLong && !WriteAll(file, State().textBuffer.data(), stored)) return TFF_ERR_WRITE;

    tff_detail::CountOccurrence(row);
    return r.LastVersion < kTffDictVersion ? TFF_RETIRED : TFF_OK;
}

int64_t TffLastTagPosition() {
    return State().lastTagPosition;
}
