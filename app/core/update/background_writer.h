#pragma once
// Writes a download's blocks to its file on a thread of its own, so that the next
// block is read from the network while the last one goes to the disk.
//
// One write is in flight at a time. Start waits for the write before it, then hands the
// new block to the thread and returns at once; the caller keeps the block unchanged
// until its next call (a second buffer lets it read on meanwhile). A write that fell
// short is reported by the next Start or by Wait, and every later Start is refused.

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

namespace update {

class BackgroundWriter {
  public:
    explicit BackgroundWriter(std::FILE* file);
    ~BackgroundWriter();  // waits for the write in flight
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // False when an earlier write fell short; then nothing is started.
    bool Start(const char* data, std::size_t size);
    // Waits for the write in flight; false when any write fell short.
    bool Wait();

  private:
    void Run();

    std::FILE* m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_busy = false;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;  // last: starts after the members it uses
};

}  // namespace update
