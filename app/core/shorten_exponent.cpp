#include "shorten_exponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void ShortenExponent(char* text) {
    if (text == nullptr) return;
    char* e = std::strchr(text, 'e');
    if (e == nullptr) return;
    const long exponent = std::strtol(e + 1, nullptr, 10);
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%1ld", exponent);
    // The value's own digits: never longer than the sign and digits they replace,
    // since strtol read at least these digits (leading zeros and '+' only go).
    if (std::strlen(digits) <= std::strlen(e + 1)) std::strcpy(e + 1, digits);
}

void ShortenExponent(std::string& text) {
    std::vector<char> buffer(text.c_str(), text.c_str() + text.size() + 1);
    ShortenExponent(buffer.data());
    text = buffer.data();
}

std::string FormatShortExponent(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%3.2e", value);
    std::string result(text);
    ShortenExponent(result);
    return result;
}
