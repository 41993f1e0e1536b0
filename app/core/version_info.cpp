#include "version_info.h"

#include <cstdio>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal number at the start of the text as atol reads it (optional blanks and
// sign, then digits), kept in 16 bits. Counting modulo 2^16 gives the low 16 bits of
// the exact value whatever the width of long, so every build reads the same parts.
uint16_t ParseLow16(const char* text) {
    while (IsBlank(*text)) ++text;
    bool negative = false;
    // The sign is read once, so "-1" gives 65535, the low 16 bits of its two's complement.
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Masking after each digit keeps only the low 16 bits, e.g. "70000" gives 4464 (70000 -
        // 65536).
        value = (value * 10u + static_cast<uint32_t>(*text - '0')) & 0xFFFFu;
    }
    if (negative) value = (0x10000u - value) & 0xFFFFu;
    return static_cast<uint16_t>(value);
}

int CompareParts(uint16_t a, uint16_t b) {
    return a > b ? 1 : (a < b ? -1 : 0);
}

}  // namespace

CVersionInfo::CVersionInfo() = default;

CVersionInfo::CVersionInfo(const char* dottedText) {
    SetFromText(dottedText);
}

CVersionInfo::CVersionInfo(const CVersionInfo& other)
    : m_productName(other.m_productName),
      m_companyName(other.m_companyName),
      m_legalCopyright(other.m_legalCopyright),
      m_privateBuild(other.m_privateBuild) {
    CopyParts(other);
}

CVersionInfo& CVersionInfo::operator=(const CVersionInfo& other) {
    // Running before the self check does no harm, since on self-assignment each part is copied
    // onto itself.
    CopyParts(other);
    if (this != &other) {
        m_productName = other.m_productName;
        m_companyName = other.m_companyName;
        m_legalCopyright = other.m_legalCopyright;
        m_privateBuild = other.m_privateBuild;
    }
    return *this;
}

CVersionInfo::~CVersionInfo() = default;

void CVersionInfo::CopyParts(const CVersionInfo& other) {
    m_part1 = other.m_part1;
    m_part2 = other.m_part2;
    m_part3 = other.m_part3;
    m_part4 = other.m_part4;
}

void CVersionInfo::SetFileVersion(uint32_t mostSignificant, uint32_t leastSignificant) {
    // Each 32-bit half is split into its high and low 16 bits, e.g. 0x00020005 gives the parts 2
    // and 5.
    m_part1 = static_cast<uint16_t>(mostSignificant >> 16);
    m_part2 = static_cast<uint16_t>(mostSignificant & 0xFFFFu);
    m_part3 = static_cast<uint16_t>(leastSignificant >> 16);
    m_part4 = static_cast<uint16_t>(leastSignificant & 0xFFFFu);
}

void CVersionInfo::SetFromText(const char* dottedText) {
    uint16_t* const parts[4] = {&m_part1, &m_part2, &m_part3, &m_part4};
    const char* text = dottedText;
    for (uint16_t* part : parts) {
        // Parts beyond short or empty text keep their earlier values, so "2.5" sets only the first
        // two.
        if (text == nullptr || *text == '\0') break;
        *part = ParseLow16(text);
        const char* dot = text;
        while (*dot != '\0' && *dot != '.') ++dot;
        // Without a dot the text is finished, and the remaining parts are left untouched.
        text = (*dot == '.') ? dot + 1 : nullptr;
    }
}

void CVersionInfo::Clear() {
    m_part1 = m_part2 = m_part3 = m_part4 = 0;
    m_productName.clear();
    m_companyName.clear();
    m_legalCopyright.clear();
    m_privateBuild.clear();
}

char* CVersionInfo::FormatVersion(char* buffer, std::size_t size) const {
    if (buffer != nullptr && size > 0) {
        // Each part prints as a decimal from 0 to 65535, and snprintf cuts the text to size while
        // keeping it terminated.
        std::snprintf(buffer, size, "%d.%d.%d.%d", m_part1, m_part2, m_part3, m_part4);
    }
    return buffer;
}

char* CVersionInfo::FormatMajorMinor(char* buffer, std::size_t size) const {
    if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%d.%d", m_part1, m_part2);
    return buffer;
}

char* CVersionInfo::FormatCommaVersion(char* buffer, std::size_t size) const {
    if (buffer != nullptr && size > 0) {
        std::snprintf(buffer, size, "%d,%d,%d,%d", m_part1, m_part2, m_part3, m_part4);
    }
    return buffer;
}

void CVersionInfo::FormatVersion(std::string& text) const {
    char buffer[kMaxFormattedLength];
    text = FormatVersion(buffer, sizeof buffer);
}

void CVersionInfo::FormatMajorMinor(std::string& text) const {
    char buffer[kMaxFormattedLength];
    text = FormatMajorMinor(buffer, sizeof buffer);
}

void CVersionInfo::FormatProductAndVersion(std::string& text) const {
    char buffer[kMaxFormattedLength];
    text = m_productName + " " + FormatMajorMinor(buffer, sizeof buffer);
}

const char* CVersionInfo::GetVersionText() {
    return FormatVersion(m_text, sizeof m_text);
}

int CVersionInfo::Compare(const CVersionInfo& other) const {
    if (int c = CompareParts(m_part1, other.m_part1)) return c;
    if (int c = CompareParts(m_part2, other.m_part2)) return c;
    if (int c = CompareParts(m_part3, other.m_part3)) return c;
    return CompareParts(m_part4, other.m_part4);
}
