#pragma once
// The tagged file engine: writes and reads the magic, single tags and the header
// of the program's measurement files, and finds read tags again.
//
// File layout (little-endian): 8-byte magic of the file kind, 8-byte format version
// "1.0.00", then tags (a 48-byte TagHeader, followed by the zero-padded data of a
// long type), the last one Header_End, then the measurement data.
//
// The engine keeps process-wide state (pass flag, text buffer, the dictionary's
// run-time counters) and serves one file at a time: a header pass, of writing or of
// reading, begins with TffBeginFile. Not thread-safe.
//
// Every function takes a C stream; positions are 64-bit (file_pos.h). No function
// shows a message; results are TffResult codes (tag_types.h, TffResultText).

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tag_dictionary.h"
#include "tag_types.h"

// Starts a header pass: sets the fast-load flag, resets every row's occurrence
// count to 0 and stored count to -1, allocates the text buffer once. 0 or -1.
int TffBeginFile();

// Writes the kind's 8-byte magic and the 8-byte version "1.0.00".
// 0, TFF_ERR_WRITE, or TFF_ERR_ARGUMENT for a kind outside the table.
int TffWriteMagic(FILE* file, int kind);

// Reads and checks magic and version: 0, TFF_ERR_MAGIC_READ, TFF_ERR_MAGIC,
// TFF_ERR_VERSION_READ, TFF_ERR_VERSION, TFF_ERR_ARGUMENT.
int TffReadMagic(FILE* file, int kind);

// Writes one tag of dictionary row `row` at the current position.
//   index:     -1 for an unindexed tag, else 0 and up (checked against the row's bound)
//   value:     the value of every scalar type (integers pass exactly up to 2^53; Int,
//              BitSet and Colour are rounded half away from zero; Bool is -1 when
//              |value| rounds above 0)
//   length:    byte count of FloatArray and Blob data; for File_GUID 0 asks for a
//              freshly generated GUID text
//   data:      NUL-terminated 8-bit text (AnsiString), NUL-terminated UTF-16 text
//              (WideString, uint16_t units), or `length` bytes; null writes an empty
//              text / no bytes
//   extSize, extension: numeric ident extension of 1, 2, 4 or 8 bytes (signed; an
//              8-byte one is read from its low four bytes), or for a text extension
//              a NUL-terminated text (extSize ignored)
// Returns 0, TFF_RETIRED (written all the same) or a negative error; on an error
// nothing of the tag is in the file (a Fast_Load_End written before it may be).
// Every failed write is reported as TFF_ERR_WRITE.
int TffWriteTag(FILE* file, int row, int32_t index, double value, size_t length, const void* data,
                int extSize, const void* extension);

// Reads one tag into record and identifies its dictionary row for the file kind and
// the reader's dictionary version (kTffDictVersion). 0 for a recognised tag,
// TFF_HEADER_END for Header_End, else a negative code: TFF_ERR_UNKNOWN and
// TFF_NOT_FITTING skip the tag (the record keeps head and hash, with row 0); codes
// for which TffReadResultIsFatal is true mean the header is cut or malformed and
// cannot be read further. With a null record nothing is read and 0 is returned.
// Every length is checked against the file's real size before anything is
// allocated, and the ident is bounded and terminated.
int TffReadTag(FILE* file, int kind, int version, TagReadRecord* record);

// Position in list[0..count) of the first record, before the first record whose
// hash is 0, with that ident, that index (-1 for unindexed tags) and that type
// (TagTypeAny for any type) whose row admits the kind; TFF_ERR_UNKNOWN when none,
// TFF_WRONG_KIND when only records under rows not admitting the kind match.
int TffFindTag(int kind, const TagReadRecord* list, size_t count, const char* ident, uint32_t type,
               int32_t index);

// The first mandatory row of the kind and version that did not occur in the
// current pass, 0 when none is missing.
int TffValidityCheck(int kind, int version);

// File position of the head of the last tag TffWriteTag wrote (after the
// Fast_Load_End it may have put first), -1 when unknown. For patching a tag in place
// (result tags, data offsets): remember this right after writing the placeholder,
// later FileSeek64 there and write the same row and index again; scalar tags keep
// their 48 bytes, so nothing else moves.
int64_t TffLastTagPosition();

// Releases the text buffer (it is otherwise kept for the life of the process).
void TffReleaseBuffers();

// Date-time values of the format: days since 1899-12-30 in local time.
// tzMinutes: minutes west of UTC; dst: 1 when daylight-saving time is in force.
double TffTimebToDateTime(int64_t seconds, int milliseconds, int tzMinutes, int dst);
// Seconds since 1970 (UTC) to a date-time value, in the present time zone.
double TffTimeToDateTime(int64_t seconds);
// The present moment, with its milliseconds, as a date-time value.
double TffNowDateTime();
// A date-time value back to seconds since 1970, in the present time zone; saturates
// at the limits of the result type (and gives 0 for a value that is not a number).
int32_t TffDateTimeToTime(double value);
int64_t TffDateTimeToTime64(double value);
