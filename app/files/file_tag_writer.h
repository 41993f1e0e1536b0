#pragma once
// A small helper of the file writers: writes tags through the engine and stops at
// the first failure. Once a tag failed, every further call writes nothing, so a
// writer can list its tags in order and ask once at the end.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tagged_file.h"

class FileTagWriter {
  public:
    explicit FileTagWriter(std::FILE* file) : m_file(file) {}

    // A scalar tag (Int, Bool, BitSet, Float, DateTime, Empty).
    bool Value(int row, double value, int32_t index = -1) {
        return Put(row, index, value, 0, nullptr, nullptr);
    }
    // An AnsiString tag; null writes an empty text.
    bool Text(int row, const char* text, int32_t index = -1) {
        return Put(row, index, 0, text != nullptr ? std::strlen(text) : 0, text, nullptr);
    }
    // A scalar tag of a row with a text ident extension ("Par%s" + "Value0").
    bool ValueExt(int row, const char* extension, double value, int32_t index) {
        return Put(row, index, value, 0, nullptr, extension);
    }
    // Writes the tag at its remembered place again (same row, index and size).
    bool Patch(int64_t position, int row, double value, int32_t index = -1);

    bool ok() const { return m_ok; }
    int lastResult() const { return m_lastResult; }
    std::FILE* file() const { return m_file; }

  private:
    bool Put(int row, int32_t index, double value, size_t length, const void* data,
             const char* extension) {
        if (!m_ok) return false;
        m_lastResult = TffWriteTag(m_file, row, index, value, length, data, 0, extension);
        // A retired row is written all the same, but a file of this program never
        // carries one: it counts as a failure.
        m_ok = m_lastResult == TFF_OK;
        return m_ok;
    }

    std::FILE* m_file;
    bool m_ok = true;
    int m_lastResult = TFF_OK;
};
