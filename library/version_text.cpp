// Version texts of the device identity. FormatFwGwVersion is in device_identity.cpp,
// next to the record it reads.

#include "version_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ts770lib.h"

namespace {

// Parses `length` characters at `field` the way "%u" reads them: leading white space, an
// optional sign, then at least one digit; parsing stops at the first non-digit. A minus
// sign negates as unsigned arithmetic would, so anything but "-0" ends up out of range.
bool ParseUnsignedField(const char* field, int length, unsigned long maximum,
                        unsigned long* value) {
    char buffer[8] = {};
    std::memcpy(buffer, field, static_cast<size_t>(length));
    const char* p = buffer;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    unsigned long result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        result = result * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (negative && result != 0) return false;
    if (result > maximum) return false;
    *value = result;
    return true;
}

}  // namespace

int FormatVersionPairs(char* text, int fwMajor, int fwMinor, int gwMajor, int gwMinor) {
    int n = std::snprintf(text, kFwGwVersionTextBytes, "FW %1d.%1d - GW %1d.%1d", fwMajor, fwMinor,
                          gwMajor, gwMinor);
    if (n < 0) {
        text[0] = '\0';
        return 0;
    }
    return n < kFwGwVersionTextBytes ? n : kFwGwVersionTextBytes - 1;
}

int ParseVersionText(const char* text, ModuleVersionText* out) {
    if (text == nullptr || out == nullptr) return TS770_ERROR_INVALID_RDATA;
    unsigned long model = 0;
    unsigned long a = 0;
    unsigned long b = 0;
    if (!ParseUnsignedField(text + 4, 4, 65535, &model) ||
        !ParseUnsignedField(text + 9, 2, 255, &a) || !ParseUnsignedField(text + 11, 2, 255, &b)) {
        return TS770_ERROR_INVALID_RDATA;
    }
    out->model = static_cast<uint16_t>(model);
    out->a = static_cast<uint8_t>(a);
    out->b = static_cast<uint8_t>(b);
    return 0;
}
