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

// The data file. A recording is written once and not read again while it runs, so
// what the system has put on the disk some way behind the end leaves the page cache
// (recording_file.cpp): a long recording does not push everything else out of memory,
// and the cache it takes is the same few pages over again.
class FileRecordSink : public RecordSink {
  public:
    // How far behind the end of the file its bytes must be on the disk. A burst faster
    // than the disk is absorbed by this much of the page cache on top of the ring, so a
    // short fast run on a slow disk still loses nothing; beyond it the disk sets the pace.
    static constexpr int64_t kDefaultWriteBehindBytes = int64_t{1} << 30;
    // Pages this far behind the end that the disk has taken already go at once, long
    // before the write-behind distance: a page cache that keeps taking fresh memory for
    // the first gigabyte is slower than the instrument's top rate in some virtual
    // machines (platform/linux/written_pages.h), pages let go are reused.
    static constexpr int64_t kEarlyReleaseBytes = int64_t{32} << 20;

    explicit FileRecordSink(std::FILE* file, int64_t writeBehindBytes = kDefaultWriteBehindBytes)
        : m_file(file), m_writeBehindBytes(writeBehindBytes) {}
    size_t Write(const uint32_t* records, size_t count) override;

  private:
    void LetWrittenPagesGo();

    std::FILE* m_file;
    int64_t m_writeBehindBytes;
    int64_t m_started = 0;   // bytes up to here are on their way to the disk
    int64_t m_released = 0;  // bytes up to here have been let go from the page cache
    int64_t m_offered = 0;   // bytes up to here were let go where the disk had them
};
