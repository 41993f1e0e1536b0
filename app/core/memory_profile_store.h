#pragma once
// A profile kept in memory, with the registry's semantics: section and key names
// compare without regard to case, an integer read of a text value (or the reverse)
// gives the default. Writes can be made to fail for tests of the error paths.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "profile_store.h"

class MemoryProfileStore : public ProfileStore {
  public:
    int GetProfileInt(const char* section, const char* key, int defaultValue) override;
    std::string GetProfileString(const char* section, const char* key,
                                 const char* defaultValue) override;
    bool WriteProfileInt(const char* section, const char* key, int value) override;
    bool WriteProfileString(const char* section, const char* key, const char* value) override;

    bool Contains(const char* section, const char* key) const;
    void Remove(const char* section, const char* key);
    void Clear();
    std::size_t Size() const { return m_values.size(); }

    // Lets the next `successes` writes succeed and every later one fail; a negative
    // count (the default) never fails.
    void FailWritesAfter(int successes) { m_writesLeft = successes; }
    // "Section\Key" of every successful write, in order.
    const std::vector<std::string>& WriteLog() const { return m_writeLog; }
    void ClearWriteLog() { m_writeLog.clear(); }

  private:
    struct Value {
        bool isText = false;
        int32_t number = 0;
        std::string text;
    };
    static std::string MakeKey(const char* section, const char* key);
    bool TakeWrite(const char* section, const char* key);

    std::map<std::string, Value> m_values;
    std::vector<std::string> m_writeLog;
    int m_writesLeft = -1;
};
