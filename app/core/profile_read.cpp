/*
 * Reads profile values through ProfileStore and replaces any value outside an accepted range.
 * Unsigned and float values pass through the store's integer interface. Unsigned values are the
 * same 32-bit pattern cast both ways; floats are their bit pattern, copied with memcpy.
 */
#include "profile_read.h"

#include <cstring>

int ReadIntInRange(ProfileStore& store, const char* section, const char* key, int defaultValue,
                   int lo, int hi, int replacement) {
    const int value = store.GetProfileInt(section, key, defaultValue);
    // An out-of-range value falls back to replacement, which can differ from the default given for
    // a missing key.
    return (value >= lo && value <= hi) ? value : replacement;
}

uint32_t ReadUnsignedInRange(ProfileStore& store, const char* section, const char* key,
                             uint32_t defaultValue, uint32_t lo, uint32_t hi,
                             uint32_t replacement) {
    // The comparison is unsigned, so a stored -1 reads as 4294967295 and passes only when hi is
    // that large.
    const uint32_t value = ReadUnsigned(store, section, key, defaultValue);
    return (value >= lo && value <= hi) ? value : replacement;
}

uint32_t ReadUnsigned(ProfileStore& store, const char* section, const char* key,
                      uint32_t defaultValue) {
    return static_cast<uint32_t>(store.GetProfileInt(section, key, static_cast<int>(defaultValue)));
}

std::string ReadBoundedText(ProfileStore& store, const char* section, const char* key,
                            std::size_t maxLength) {
    std::string text = store.GetProfileString(section, key, "");
    if (text.size() > maxLength) text.resize(maxLength);
    return text;
}

std::string ChannelKey(const char* base, int channel) {
    // Only the last decimal digit of the channel is appended: channel 12 gives base + "2".
    return std::string(base) + static_cast<char>('0' + channel % 10);
}

int FloatPattern(float value) {
    static_assert(sizeof(float) == sizeof(int32_t), "a float is stored in 32 bits");
    int32_t pattern;
    // memcpy moves the bits without a pointer cast between float and integer; 1.0f gives the
    // pattern 0x3F800000.
    std::memcpy(&pattern, &value, sizeof pattern);
    return pattern;
}

float FloatFromPattern(int pattern) {
    const int32_t bits = pattern;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float ReadFloatInRange(ProfileStore& store, const char* section, const char* key, float lo,
                       float hi, float defaultValue) {
    const float value =
        FloatFromPattern(store.GetProfileInt(section, key, FloatPattern(defaultValue)));
    return (value >= lo && value <= hi) ? value : defaultValue;
}

bool WriteProfileFloat(ProfileStore& store, const char* section, const char* key, float value) {
    return store.WriteProfileInt(section, key, FloatPattern(value));
}
