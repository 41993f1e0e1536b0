#pragma once
// The download of the new version's zip archive, independent of the transport.
//
// The archive is written to "<destination>.part" and renamed to the destination only
// when exactly the announced number of bytes arrived and they begin with the zip
// signature "PK"; any failure or an abort deletes the part file, so an older file
// under the destination name stays untouched. Nothing downloaded is opened.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "background_writer.h"

namespace update {

inline constexpr uint64_t kMinContentLength = 100;
inline constexpr uint64_t kMaxContentLength = 1000000000;
inline constexpr std::size_t kDownloadBlockBytes = 65534;

// A Content-Length header value: decimal digits only (surrounding blanks allowed),
// no sign, no exponent, at most 19 digits.
bool ParseContentLength(const std::string& text, uint64_t& value);
// ParseContentLength and the program's bounds (100 bytes to 1,000,000,000 bytes).
bool IsAcceptableContentLength(const std::string& text, uint64_t& value);

// Where the bytes go. The file implementation below is the real one; tests put
// their own in its place.
class DownloadSink {
  public:
    virtual ~DownloadSink() = default;
    virtual bool Create(const std::string& partPath) = 0;
    // Returns the bytes taken (fewer than size: the write fell short). A sink may
    // finish the write later: the data stays unchanged until the sink's next call, and
    // a later shortfall is reported by the next Write (0) or by Commit (false).
    virtual std::size_t Write(const char* data, std::size_t size) = 0;
    // Closes the part file and renames it to the destination (replacing it).
    virtual bool Commit(const std::string& partPath, const std::string& destination) = 0;
    // Closes and deletes the part file.
    virtual void Discard(const std::string& partPath) = 0;
};

// Writes on a thread of its own (BackgroundWriter): Write returns while the block
// goes to the disk.
class FileDownloadSink final : public DownloadSink {
  public:
    FileDownloadSink() = default;
    ~FileDownloadSink() override;
    FileDownloadSink(const FileDownloadSink&) = delete;
    FileDownloadSink& operator=(const FileDownloadSink&) = delete;

    bool Create(const std::string& partPath) override;
    std::size_t Write(const char* data, std::size_t size) override;
    bool Commit(const std::string& partPath, const std::string& destination) override;
    void Discard(const std::string& partPath) override;

  private:
    bool CloseFile();
    std::FILE* m_file = nullptr;
    std::unique_ptr<BackgroundWriter> m_writer;  // writes m_file; ends before it closes
};

class ZipDownload {
  public:
    enum class State { kIdle, kRunning, kCompleted, kFailed, kAborted };

    explicit ZipDownload(DownloadSink& sink) : m_sink(sink) {}
    ~ZipDownload();
    ZipDownload(const ZipDownload&) = delete;
    ZipDownload& operator=(const ZipDownload&) = delete;

    // Each step returns nullptr to go on, or the status text the download ended with.
    const char* Begin(const std::string& destination, uint64_t contentLength);
    const char* AddBlock(const char* data, std::size_t size);
    const char* ReadFailed();
    const char* Abort();
    const char* Finish();  // the transport reported the end of the data

    State GetState() const { return m_state; }
    // Bytes so far x 100 / announced length, never above 100.
    int Progress() const;
    uint64_t BytesReceived() const { return m_received; }

  private:
    const char* End(State state, const char* text);

    DownloadSink& m_sink;
    State m_state = State::kIdle;
    std::string m_destination;
    std::string m_partPath;
    uint64_t m_expected = 0;
    uint64_t m_received = 0;
};

}  // namespace update
