#pragma once
// Types of the tagged measurement-file format shared by the engine, the writers and
// the reader: the 48-byte tag head, the tag type codes, the record of one read tag
// and the engine's result codes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Type codes of a tag (the head's type field). The low byte of the scalar codes
// is 8: every scalar value takes 8 bytes in the head.
enum TagTypeCode : uint32_t {
    TagTypeEmpty = 0xFFFF0008u,
    TagTypeBool = 0x00000008u,        // int64: -1 true, 0 false
    TagTypeInt = 0x10000008u,         // int64
    TagTypeBitSet = 0x11000008u,      // int64 bit set
    TagTypeColour = 0x12000008u,      // int64 colour value
    TagTypeFloat = 0x20000008u,       // IEEE double
    TagTypeDateTime = 0x21000008u,    // IEEE double, days since 1899-12-30 (local time)
    TagTypeFloatArray = 0x2001FFFFu,  // value = byte length of the doubles that follow
    TagTypeAnsiString = 0x4001FFFFu,  // value = byte length of the 8-bit text that follows
    TagTypeWideString = 0x4002FFFFu,  // value = byte length of the UTF-16 text that follows
    TagTypeBlob = 0xFFFFFFFFu,        // value = byte length of the bytes that follow
};

// Not a type: TffFindTag takes it as "any type".
constexpr uint32_t TagTypeAny = 0xFFFF0000u;

// True for the four types whose data follow the head.
bool TagTypeIsLong(uint32_t type);
// True for the eleven codes above.
bool TagTypeIsKnown(uint32_t type);

constexpr size_t kTagIdentSize = 32;  // ident field, NUL terminated: at most 31 characters
constexpr size_t kTagHeaderSize = 48;

// The head of every tag as it stands in the file (little-endian on disk; the
// engine encodes and decodes it field by field, never by copying the struct).
struct TagHeader {
    char Ident[kTagIdentSize];  // always NUL terminated in a record the engine filled
    int32_t Idx;                // -1 when the tag is not indexed
    uint32_t Typ;               // a TagTypeCode
    int64_t Value;              // the 8 value bytes; see TagValueDouble for the float types
};

// One tag read from a file: the reader's list is a vector of these, default
// constructed (zero); the first record whose Hash is 0 ends the list.
struct TagReadRecord {
    TagHeader Head{};           // the head as read
    uint32_t Hash = 0;          // TffIdentHash of Head.Ident; never 0 for a read tag
    int32_t Row = 0;            // dictionary row that accepted the tag; 0 (<no_tag>) when none
    uint32_t ExtSize = 0;       // 4 for a numeric ident extension, text length + 1 for a text one
    int32_t ExtNumber = 0;      // the numeric extension
    std::string ExtText;        // the text extension
    std::vector<uint8_t> Data;  // data of a long type: exactly Head.Value bytes; a
                                // nonempty text always ends in its NUL
};

// Result codes of the engine. 0 is success; every other value is negative.
enum TffResult : int {
    TFF_OK = 0,
    TFF_ERR_MEMORY = -1,           // buffer or data block could not be allocated
    TFF_ERR_VERSION_READ = -1,     // TffReadMagic: the version bytes could not be read
    TFF_ERR_MAGIC_READ = -2,       // TffReadMagic: the magic bytes could not be read
    TFF_ERR_MAGIC = -3,            // TffReadMagic: magic of another kind
    TFF_ERR_VERSION = -4,          // TffReadMagic: format version not beginning "1."
    TFF_ERR_ROW = -5,              // TffWriteTag: row number outside the dictionary
    TFF_ERR_INDEX = -6,            // TffWriteTag: index out of bounds
    TFF_ERR_EXT_MISSING = -8,      // TffWriteTag: ident extension missing
    TFF_ERR_EXT_SIZE = -9,         // TffWriteTag: numeric extension not of 1, 2, 4 or 8 bytes
    TFF_ERR_EXT_NEGATIVE = -10,    // TffWriteTag: negative numeric extension
    TFF_ERR_EXT_BOUND = -11,       // TffWriteTag: numeric extension not below its bounding count
    TFF_ERR_UNKNOWN = -12,         // TffReadTag: ident unknown; TffFindTag: tag not found
    TFF_ERR_SKIP = -13,            // TffReadTag: data of an unrecognised long tag not skipped
    TFF_ERR_WRITE = -14,           // a write, seek, flush or position query failed
    TFF_ERR_TRUNCATED = -15,       // TffReadTag: tag head or data cut short (end of file)
    TFF_ERR_BAD_LENGTH = -16,      // TffReadTag: data length negative or beyond the file's end
    TFF_ERR_BAD_IDENT = -17,       // TffReadTag: ident not NUL terminated within 32 bytes
    TFF_ERR_ARGUMENT = -18,        // bad argument: null file, kind outside the table, value
                                   //   not representable as int64, data length too large
    TFF_ERR_IDENT_TOO_LONG = -19,  // TffWriteTag: extended ident longer than 31 characters
    TFF_ERR_GUID = -20,            // TffWriteTag: no random GUID could be generated
    TFF_ERR_READ = -21,            // TffReadTag: a read or position query failed (not EOF)
    TFF_WRONG_KIND = -71,          // TffFindTag: found only under a row not admitting the kind
    TFF_RETIRED = -72,             // TffWriteTag: retired row; the tag was written all the same
    TFF_NOT_FITTING = -73,         // TffReadTag: ident known but type, kind, version or index
                                   //   do not fit; the tag was skipped
    TFF_HEADER_END = -74,          // TffReadTag: the tag is Header_End (not an error)
};

// A short English description of a result code, for logs and messages.
const char* TffResultText(int code);

// True when TffReadTag's result means the header cannot be read any further
// (the file position is no longer at a tag boundary).
bool TffReadResultIsFatal(int code);
