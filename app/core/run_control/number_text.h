#pragma once
// Number texts of the read-outs.

#include <string>

// Rewrites the exponent after the first "e" in its shortest form ("%1d"), so
// 1.5e+003 becomes 1.5e3 and 2.0e-005 becomes 2.0e-5. A text without "e" stays.
void ShortenExponent(std::string& text);

// "%3.2e" of the value with its exponent shortened.
std::string ShortExponentText(double value);
