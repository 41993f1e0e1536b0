/*
 * Maps tag type codes and engine result codes to the yes/no answers and texts the engine and its
 * callers need. TffReadTag uses TagTypeIsLong to decide whether a tag's data follow its head.
 * TffResultText and TffReadResultIsFatal turn a TffResult into a log text and a continue-or-stop
 * decision.
 */
#include "tag_types.h"

// The value field of these four types is a byte length, so TffReadTag checks it against the file's
// size and then reads or skips that many bytes. Every other code, known or not, is treated as a
// scalar with nothing after its 48-byte head.
bool TagTypeIsLong(uint32_t type) {
    return type == TagTypeFloatArray || type == TagTypeAnsiString || type == TagTypeWideString ||
           type == TagTypeBlob;
}

// Exact match only: TagTypeAny (0xFFFF0000) and any other code give false.
bool TagTypeIsKnown(uint32_t type) {
    switch (type) {
        case TagTypeEmpty:
        case TagTypeBool:
        case TagTypeInt:
        case TagTypeBitSet:
        case TagTypeColour:
        case TagTypeFloat:
        case TagTypeDateTime:
        case TagTypeFloatArray:
        case TagTypeAnsiString:
        case TagTypeWideString:
        case TagTypeBlob:
            return true;
        default:
            return false;
    }
}

// TFF_ERR_VERSION_READ has the same value (-1) as TFF_ERR_MEMORY and cannot be a second case
// label, so the memory text names both meanings.
const char* TffResultText(int code) {
    switch (code) {
        case TFF_OK:
            return "success";
        case TFF_ERR_MEMORY:
            return "out of memory (or version bytes unreadable)";
        case TFF_ERR_MAGIC_READ:
            return "file magic could not be read";
        case TFF_ERR_MAGIC:
            return "file magic of another kind";
        case TFF_ERR_VERSION:
            return "unsupported format version";
        case TFF_ERR_ROW:
            return "row number outside the tag dictionary";
        case TFF_ERR_INDEX:
            return "tag index out of bounds";
        case TFF_ERR_EXT_MISSING:
            return "ident extension missing";
        case TFF_ERR_EXT_SIZE:
            return "numeric ident extension of a wrong size";
        case TFF_ERR_EXT_NEGATIVE:
            return "negative ident extension";
        case TFF_ERR_EXT_BOUND:
            return "ident extension out of bounds";
        case TFF_ERR_UNKNOWN:
            return "tag unknown or not found";
        case TFF_ERR_SKIP:
            return "data of an unknown tag could not be skipped";
        case TFF_ERR_WRITE:
            return "file write, seek or flush failed";
        case TFF_ERR_TRUNCATED:
            return "tag cut short by the end of the file";
        case TFF_ERR_BAD_LENGTH:
            return "tag data length invalid or beyond the end of the file";
        case TFF_ERR_BAD_IDENT:
            return "tag ident not terminated";
        case TFF_ERR_ARGUMENT:
            return "invalid argument";
        case TFF_ERR_IDENT_TOO_LONG:
            return "tag ident longer than 31 characters";
        case TFF_ERR_GUID:
            return "no GUID could be generated";
        case TFF_ERR_READ:
            return "file read failed";
        case TFF_WRONG_KIND:
            return "tag found only for another file kind";
        case TFF_RETIRED:
            return "tag of a retired dictionary version";
        case TFF_NOT_FITTING:
            return "tag known but of another type, kind, version or index";
        case TFF_HEADER_END:
            return "end of header";
        default:
            return "unknown result";
    }
}

// After these codes the stream is no longer at a tag head, or no read took place. TFF_ERR_UNKNOWN,
// TFF_NOT_FITTING and TFF_ERR_BAD_IDENT are not fatal: TffReadTag skipped the tag's data first, so
// the next call starts at the next head.
bool TffReadResultIsFatal(int code) {
    switch (code) {
        case TFF_ERR_MEMORY:
        case TFF_ERR_SKIP:
        case TFF_ERR_TRUNCATED:
        case TFF_ERR_BAD_LENGTH:
        case TFF_ERR_ARGUMENT:
        case TFF_ERR_READ:
            return true;
        default:
            return false;
    }
}
