#pragma once
// Number texts of the read-outs, curve details and printed pages: a "%3.2e" text
// loses the sign and leading zeros of its exponent ("1.50e+003" -> "1.50e3",
// "2.00e-05" -> "2.00e-5"), so the text does not depend on how many exponent digits
// the C library prints.

#include <cstddef>
#include <string>

// Rewrites the characters after the first 'e' as the exponent's value ("%1d");
// a text without 'e' stays as it is. Works in place: the text never grows.
void ShortenExponent(char* text);
void ShortenExponent(std::string& text);

// "%3.2e" of value with its exponent shortened.
std::string FormatShortExponent(double value);
