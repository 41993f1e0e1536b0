/*
 * Turns the raw bytes of a read tag into the values the file reader's getters return. Scalars are
 * reinterpreted from the 8-byte value field. Long data are decoded from the record's Data without
 * reading past its end.
 */
#include "tag_values.h"

#include <cstring>

#include "le_codec.h"

double TagValueDouble(const TagHeader& head) {
    return BitsToDouble(static_cast<uint64_t>(head.Value));
}

std::string TagRecordText(const TagReadRecord& record) {
    const std::vector<uint8_t>& d = record.Data;
    std::string text;
    if (d.empty()) return text;
    // memchr is bounded by the data size, so a text with no NUL stops at the end of its data.
    if (record.Head.Typ == TagTypeAnsiString) {
        const void* nul = std::memchr(d.data(), 0, d.size());
        size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - d.data())
                                  : d.size();
        text.assign(reinterpret_cast<const char*>(d.data()), n);
    } else if (record.Head.Typ == TagTypeWideString) {
        // Reads little-endian 16-bit units; a trailing odd byte is ignored. For example, bytes 41
        // 00 give 'A', and the unit 0x263A gives '?'.
        for (size_t i = 0; i + 1 < d.size(); i += 2) {
            unsigned unit = d[i] | (d[i + 1] << 8);
            if (unit == 0) break;
            text.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
        }
    }
    return text;
}

std::vector<double> TagRecordDoubles(const TagReadRecord& record) {
    std::vector<double> values;
    if (record.Head.Typ != TagTypeFloatArray) return values;
    // Only whole doubles are read: 20 bytes of data give 2 values, and the last 4 bytes are
    // dropped.
    for (size_t i = 0; i + 8 <= record.Data.size(); i += 8) {
        values.push_back(BitsToDouble(LoadLE64(record.Data.data() + i)));
    }
    return values;
}
