/*
 * Formats a number in scientific notation with a compact exponent: ShortExponentText prints it
 * with "%3.2e", then ShortenExponent re-reads the digits after "e" and rewrites them as a plain
 * integer.
 */
#include "number_text.h"

#include <cstdio>
#include <cstdlib>

void ShortenExponent(std::string& text) {
    const std::string::size_type e = text.find('e');
    if (e == std::string::npos) return;
    const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%1ld", exponent);
    text.replace(e + 1, std::string::npos, digits);
}

std::string ShortExponentText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%3.2e", value);
    std::string shortened(text);
    ShortenExponent(shortened);
    return shortened;
}
