/*
 * Provides a benchmark's output folder and a background thread that writes to the same disk at a
 * steady pace. The constructor starts the thread only for a positive rate. Run paces each chunk
 * against the total bytes written so far. The destructor sets the stop flag, joins the thread,
 * then deletes the file.
 */
#include "other_disk_writer.h"

#include <windows.h>

#include <chrono>
#include <vector>

std::string FolderOrTemporary(std::string folder) {
    if (folder.empty()) {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = temp;
    }
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

OtherDiskWriter::OtherDiskWriter(const std::string& path, double mbps)
    : m_path(path), m_mbps(mbps) {
    if (mbps > 0) m_thread = std::thread([this] { Run(); });
}

OtherDiskWriter::~OtherDiskWriter() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    DeleteFileA(m_path.c_str());
}

void OtherDiskWriter::Run() {
    constexpr DWORD kChunk = 8 << 20;
    constexpr uint64_t kFlushEvery = uint64_t{256} << 20;
    constexpr uint64_t kFileBytes = uint64_t{4} << 30;
    std::vector<char> chunk(kChunk, 7);
    const auto start = std::chrono::steady_clock::now();
    while (!m_stop) {
        HANDLE h = CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        uint64_t inFile = 0;
        while (!m_stop && inFile < kFileBytes) {
            // The next write is due once the elapsed time reaches the bytes already written
            // divided by the rate; at 300 MB/s after three 8 MiB chunks (25,165,824 bytes), that
            // is about 0.084 s.
            const double due = static_cast<double>(m_bytes.load()) / (m_mbps * 1e6);
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (now < due) {
                Sleep(static_cast<DWORD>((due - now) * 1000) + 1);
                continue;
            }
            DWORD written = 0;
            if (!WriteFile(h, chunk.data(), kChunk, &written, nullptr)) break;
            inFile += written;
            m_bytes += written;
            // True only when this write crossed a 256 MiB boundary; with 8 MiB chunks, that is
            // every 32nd write.
            if (inFile % kFlushEvery < written) FlushFileBuffers(h);
        }
        CloseHandle(h);
    }
}
