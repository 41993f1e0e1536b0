#pragma once
// Helpers of the tagged file tests: temporary files and whole-header reads.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tag_types.h"

namespace tfftest {

// A named temporary file, removed when the object goes.
class TempFile {
  public:
    explicit TempFile(const std::string& tag);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    // Opens the file with the given mode; the stream is closed by Close or the destructor.
    FILE* Open(const char* mode);
    void Close();
    std::vector<uint8_t> ReadAll() const;
    void WriteAll(const std::vector<uint8_t>& bytes) const;

  private:
    std::string path_;
    FILE* file_ = nullptr;
};

// Result of reading a whole header with the engine.
struct HeaderRead {
    int magic = 0;                       // TffReadMagic's result
    int last = 0;                        // the last TffReadTag result
    std::vector<TagReadRecord> records;  // the tags read, ending with a zero record
    std::vector<int> results;            // TffReadTag's result per tag
    int64_t headerEndValue = 0;
    int checksum = -100;  // VerifyFileChecksum's result, when Header_End came
};

// Reads magic and tags until Header_End, a fatal result or maxTags tags; verifies
// the checksum after Header_End.
HeaderRead ReadWholeHeader(FILE* file, int kind, size_t maxTags = 30000);

// Little-endian bytes of the format, built independently of the engine.
class ByteBuilder {
  public:
    ByteBuilder& Raw(const void* data, size_t n);
    ByteBuilder& Zeros(size_t n);
    ByteBuilder& U32(uint32_t v);
    ByteBuilder& U64(uint64_t v);
    ByteBuilder& Text(const std::string& text, size_t field);  // zero padded to field
    // A tag head: ident padded to 32 bytes, index, type, value.
    ByteBuilder& Head(const std::string& ident, int32_t index, uint32_t type, uint64_t value);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

uint64_t Bits(double d);

// Writes a histogram-kind header that uses every tag type, the numeric and the text
// ident extensions and a data block after it; returns the header length P (the
// checksum is written). Fails the calling test on any engine error.
int64_t WriteSampleHeader(FILE* file);

}  // namespace tfftest
