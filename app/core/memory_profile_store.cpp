/*
 * Holds profile values in a map keyed by a case-folded "section\key" string, each entry marked as
 * text or number. Reads check that mark, and every write first passes TakeWrite, which can refuse
 * it and records the ones it allows.
 */
#include "memory_profile_store.h"

#include <cctype>

std::string MemoryProfileStore::MakeKey(const char* section, const char* key) {
    // A null section or key counts as empty, and lowercasing makes "Display" and "DISPLAY" reach
    // the same entry.
    std::string joined = std::string(section ? section : "") + '\\' + (key ? key : "");
    for (char& c : joined) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return joined;
}

int MemoryProfileStore::GetProfileInt(const char* section, const char* key, int defaultValue) {
    auto it = m_values.find(MakeKey(section, key));
    if (it == m_values.end() || it->second.isText) return defaultValue;
    return it->second.number;
}

std::string MemoryProfileStore::GetProfileString(const char* section, const char* key,
                                                 const char* defaultValue) {
    auto it = m_values.find(MakeKey(section, key));
    if (it == m_values.end() || !it->second.isText) return defaultValue ? defaultValue : "";
    return it->second.text;
}

bool MemoryProfileStore::TakeWrite(const char* section, const char* key) {
    // A count of 0 refuses every write, a positive count is used up one write at a time, and a
    // negative count is never decremented. After FailWritesAfter(2), the third write returns false
    // and changes neither the value nor the log.
    if (m_writesLeft == 0) return false;
    if (m_writesLeft > 0) --m_writesLeft;
    // The log keeps the names as given, without case folding.
    m_writeLog.push_back(std::string(section ? section : "") + '\\' + (key ? key : ""));
    return true;
}

bool MemoryProfileStore::WriteProfileInt(const char* section, const char* key, int value) {
    if (!TakeWrite(section, key)) return false;
    // operator[] creates a missing entry, and a number written over a text entry drops its text.
    Value& v = m_values[MakeKey(section, key)];
    v.isText = false;
    v.number = value;
    v.text.clear();
    return true;
}

bool MemoryProfileStore::WriteProfileString(const char* section, const char* key,
                                            const char* value) {
    if (!TakeWrite(section, key)) return false;
    Value& v = m_values[MakeKey(section, key)];
    v.isText = true;
    v.number = 0;
    v.text = value ? value : "";
    return true;
}

bool MemoryProfileStore::Contains(const char* section, const char* key) const {
    return m_values.count(MakeKey(section, key)) != 0;
}

void MemoryProfileStore::Remove(const char* section, const char* key) {
    m_values.erase(MakeKey(section, key));
}

void MemoryProfileStore::Clear() {
    m_values.clear();
}
