#pragma once
// Where the writing thread puts the blocks of a recording: the data file (one
// fwrite per block), or in tests and benchmarks anything that takes records.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class RecordSink {
  public:
    virtual ~RecordSink() = default;
    // Writes count records in the order given; returns the records written (fewer
    // than count: the sink failed).
    virtual size_t Write(const uint32_t* records, size_t count) = 0;
};

class FileRecordSink : public RecordSink {
  public:
    explicit FileRecordSink(std::FILE* file) : m_file(file) {}
    size_t Write(const uint32_t* records, size_t count) override {
        return m_file == nullptr ? 0 : std::fwrite(records, sizeof(uint32_t), count, m_file);
    }

  private:
    std::FILE* m_file;
};
