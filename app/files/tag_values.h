#pragma once
// Typed views of read tags, for the file reader's getters: the value field as an
// integer or a double, and the data of long types as bounded text or doubles.

#include <string>
#include <vector>

#include "tag_types.h"

// The value field as the int64 of the integer, Bool, BitSet and Colour types.
inline int64_t TagValueInt64(const TagHeader& head) {
    return head.Value;
}
// The value field as the IEEE double of the Float and DateTime types.
double TagValueDouble(const TagHeader& head);

// The text of an AnsiString or WideString record, up to its first NUL and never
// past its data; a wide text is narrowed to 8 bits (characters above 0xFF become
// '?'). Empty for other types.
std::string TagRecordText(const TagReadRecord& record);

// The doubles of a FloatArray record (whole doubles only). Empty for other types.
std::vector<double> TagRecordDoubles(const TagReadRecord& record);
