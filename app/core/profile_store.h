#pragma once
// The user profile: named integer and string values in named sections, read with a
// default. The program keeps it in the registry; tests use a store in memory.

#include <string>

class ProfileStore {
  public:
    virtual ~ProfileStore() = default;

    // The stored integer, or the default when the key is missing or holds no integer.
    virtual int GetProfileInt(const char* section, const char* key, int defaultValue) = 0;
    // The stored text, or the default when the key is missing or holds no text.
    virtual std::string GetProfileString(const char* section, const char* key,
                                         const char* defaultValue) = 0;
    // True when the value was written.
    virtual bool WriteProfileInt(const char* section, const char* key, int value) = 0;
    virtual bool WriteProfileString(const char* section, const char* key, const char* value) = 0;
};
