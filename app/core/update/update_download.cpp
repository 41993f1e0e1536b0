/*
 * Checks a download's announced length and passes its blocks through ZipDownload, which validates
 * them and hands them to a DownloadSink. The file sink writes to an unbuffered part file through a
 * BackgroundWriter, so Write returns before the bytes reach the disk. CloseFile waits for that
 * writer before it flushes and closes, and every close, commit or discard goes through CloseFile.
 * ZipDownload moves from idle to running in Begin and leaves running once, through End or Finish;
 * any end other than completed discards the part file, as does destruction while still running.
 */
#include "update_download.h"

#include <cstdio>
#include <exception>

#include "update_texts.h"

namespace update {

bool ParseContentLength(const std::string& text, uint64_t& value) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    // More than 19 digits is refused before the loop, so the value cannot overflow 64 bits; "  42
    // " gives 42, while "" or "  " gives false.
    if (begin == end || end - begin > 19) return false;
    uint64_t result = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10u + static_cast<uint64_t>(text[i] - '0');
    }
    value = result;
    return true;
}

bool IsAcceptableContentLength(const std::string& text, uint64_t& value) {
    uint64_t parsed = 0;
    if (!ParseContentLength(text, parsed)) return false;
    if (parsed < kMinContentLength || parsed > kMaxContentLength) return false;
    value = parsed;
    return true;
}

// ---- file sink

FileDownloadSink::~FileDownloadSink() {
    CloseFile();
}

bool FileDownloadSink::CloseFile() {
    if (m_file == nullptr) return true;
    // A short write reported by the writer makes the close fail even when fclose succeeds.
    const bool written = m_writer == nullptr || m_writer->Wait();
    m_writer.reset();
    std::FILE* file = m_file;
    m_file = nullptr;
    const bool flushed = std::fflush(file) == 0;
    return std::fclose(file) == 0 && flushed && written;
}

bool FileDownloadSink::Create(const std::string& partPath) {
    CloseFile();
    m_file = std::fopen(partPath.c_str(), "wb");
    if (m_file == nullptr) return false;
    // Blocks go to the system as they come, without a copy through the C library's
    // buffer: they are large on a fast line, and on a slow one their number is small.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    try {
        m_writer = std::make_unique<BackgroundWriter>(m_file);
    } catch (const std::exception&) {  // no thread or no memory for it
        CloseFile();
        return false;
    }
    return true;
}

std::size_t FileDownloadSink::Write(const char* data, std::size_t size) {
    if (m_writer == nullptr || !m_writer->Start(data, size)) return 0;
    return size;
}

bool FileDownloadSink::Commit(const std::string& partPath, const std::string& destination) {
    if (!CloseFile()) return false;
    if (std::rename(partPath.c_str(), destination.c_str()) == 0) return true;
    // Windows' rename does not replace: the user has confirmed the overwrite.
    std::remove(destination.c_str());
    return std::rename(partPath.c_str(), destination.c_str()) == 0;
}

void FileDownloadSink::Discard(const std::string& partPath) {
    CloseFile();
    std::remove(partPath.c_str());
}

// ---- the download

ZipDownload::~ZipDownload() {
    if (m_state == State::kRunning) m_sink.Discard(m_partPath);
}

const char* ZipDownload::End(State state, const char* text) {
    if (state != State::kCompleted) m_sink.Discard(m_partPath);
    m_state = state;
    return text;
}

const char* ZipDownload::Begin(const std::string& destination, uint64_t contentLength) {
    // A second Begin on the same object is refused and leaves the state as it was.
    if (m_state != State::kIdle || destination.empty()) return update_text::kCannotOpenDestination;
    m_destination = destination;
    m_partPath = destination + ".part";
    m_expected = contentLength;
    if (!m_sink.Create(m_partPath)) {
        m_sink.Discard(m_partPath);
        m_state = State::kFailed;
        return update_text::kCannotOpenDestination;
    }
    m_state = State::kRunning;
    return nullptr;
}

const char* ZipDownload::AddBlock(const char* data, std::size_t size) {
    if (m_state != State::kRunning) return update_text::kDownloadFailed;
    static const char kSignature[2] = {'P', 'K'};
    // The first two bytes must match the signature even when they arrive in different blocks: with
    // a 1-byte first block, the next block's first byte is compared with 'K'.
    for (std::size_t i = 0; i < size && m_received + i < 2; ++i) {
        if (data[i] != kSignature[m_received + i])
            return End(State::kFailed, update_text::kDownloadFailed);
    }
    // m_received never exceeds m_expected, so the subtraction cannot wrap; with 100 expected and
    // 90 received, an 11-byte block is refused.
    if (size > m_expected - m_received) return End(State::kFailed, update_text::kDownloadFailed);
    if (m_sink.Write(data, size) != size) return End(State::kFailed, update_text::kCannotWrite);
    m_received += size;
    return nullptr;
}

const char* ZipDownload::ReadFailed() {
    if (m_state != State::kRunning) return update_text::kDownloadFailed;
    return End(State::kFailed, update_text::kDownloadFailed);
}

const char* ZipDownload::Abort() {
    if (m_state != State::kRunning) return update_text::kDownloadAborted;
    return End(State::kAborted, update_text::kDownloadAborted);
}

const char* ZipDownload::Finish() {
    if (m_state != State::kRunning) return update_text::kDownloadFailed;
    // The length check catches a stream that ended early; the at-least-2 check keeps a file
    // without its whole signature from being committed when Begin was given a length below 2.
    if (m_received != m_expected || m_received < 2)
        return End(State::kFailed, update_text::kDownloadFailed);
    if (!m_sink.Commit(m_partPath, m_destination))
        return End(State::kFailed, update_text::kCannotWrite);
    m_state = State::kCompleted;
    return update_text::kDownloadCompleted;
}

int ZipDownload::Progress() const {
    if (m_state == State::kCompleted) return 100;
    if (m_expected == 0) return 0;
    // For example, 250 of 1000 bytes gives 25.
    const uint64_t percent = m_received * 100u / m_expected;  // both at most 1e9
    return percent > 100u ? 100 : static_cast<int>(percent);
}

}  // namespace update
