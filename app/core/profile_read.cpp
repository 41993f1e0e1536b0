#include "profile_read.h"

int ReadIntInRange(ProfileStore& store, const char* section, const char* key, int defaultValue,
                   int lo, int hi, int replacement) {
    const int value = store.GetProfileInt(section, key, defaultValue);
    return (value >= lo && value <= hi) ? value : replacement;
}

uint32_t ReadUnsignedInRange(ProfileStore& store, const char* section, const char* key,
                             uint32_t defaultValue, uint32_t lo, uint32_t hi,
                             uint32_t replacement) {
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
    return std::string(base) + static_cast<char>('0' + channel % 10);
}
