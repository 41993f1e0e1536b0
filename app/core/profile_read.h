#pragma once
// Range-checked reads of profile values: a missing key yields its default, a stored
// value outside the accepted range yields the replacement value, both silently.

#include <cstddef>
#include <cstdint>
#include <string>

#include "profile_store.h"

// Accepted when lo <= v <= hi as signed numbers.
int ReadIntInRange(ProfileStore& store, const char* section, const char* key, int defaultValue,
                   int lo, int hi, int replacement);
// Accepted when lo <= v <= hi as unsigned 32-bit numbers.
uint32_t ReadUnsignedInRange(ProfileStore& store, const char* section, const char* key,
                             uint32_t defaultValue, uint32_t lo, uint32_t hi, uint32_t replacement);
// Any stored value, as the unsigned 32-bit pattern.
uint32_t ReadUnsigned(ProfileStore& store, const char* section, const char* key,
                      uint32_t defaultValue);
// Stored text cut to at most maxLength characters.
std::string ReadBoundedText(ProfileStore& store, const char* section, const char* key,
                            std::size_t maxLength);
// Floating-point values are stored as the 32-bit pattern of a float in an integer
// value. The default's pattern is the read's default; a value outside [lo, hi] (a
// stored NaN included) yields the default.
float ReadFloatInRange(ProfileStore& store, const char* section, const char* key, float lo,
                       float hi, float defaultValue);
bool WriteProfileFloat(ProfileStore& store, const char* section, const char* key, float value);
int FloatPattern(float value);
float FloatFromPattern(int pattern);
// Per-channel key: base name followed by the channel digit ("%1d").
std::string ChannelKey(const char* base, int channel);
