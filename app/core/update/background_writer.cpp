/*
 * Runs one worker thread that writes handed-over blocks to a file while the caller goes on. Start,
 * Wait and the thread meet under one mutex and one condition variable: m_busy marks a block in
 * flight, m_failed stays set after any short write and refuses later blocks, and m_stop ends the
 * loop once no block is pending.
 */
#include "background_writer.h"

namespace update {

BackgroundWriter::BackgroundWriter(std::FILE* file) : m_file(file), m_thread([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool BackgroundWriter::Start(const char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    if (m_failed) return false;
    m_data = data;
    m_size = size;
    m_busy = true;
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool BackgroundWriter::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    return !m_failed;
}

void BackgroundWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_busy || m_stop; });
        // A block handed over before the stop is still written: the destructor
        // waits for it like Wait does.
        if (!m_busy) return;
        const char* data = m_data;
        const std::size_t size = m_size;
        // The lock is released during fwrite so the destructor can set m_stop while a block is
        // still being written.
        lock.unlock();
        const bool whole = std::fwrite(data, 1, size, m_file) == size;
        lock.lock();
        if (!whole) m_failed = true;
        m_busy = false;
        m_changed.notify_all();
    }
}

}  // namespace update
