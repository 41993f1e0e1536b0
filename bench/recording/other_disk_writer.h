#pragma once
// The disk beside a recording benchmark under Wine: where its files go, and another
// program writing to the same disk while a recording runs, as a program that
// saves other files does: steady MB/s in 8 MiB writes, flushed to the disk every
// 256 MiB, into a file of its own that it begins again every 4 GiB (so it never holds
// more than that). For the Windows benchmarks under Wine.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// The folder a benchmark writes to: the one given without a trailing separator, or the
// temporary folder when none was given.
std::string FolderOrTemporary(std::string folder);

class OtherDiskWriter {
  public:
    // mbps 0: none. The file goes when the writer does.
    OtherDiskWriter(const std::string& path, double mbps);
    ~OtherDiskWriter();
    OtherDiskWriter(const OtherDiskWriter&) = delete;
    OtherDiskWriter& operator=(const OtherDiskWriter&) = delete;
    double WrittenMB() const { return static_cast<double>(m_bytes.load()) / 1e6; }

  private:
    void Run();

    std::string m_path;
    double m_mbps;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_bytes{0};
    std::thread m_thread;
};
