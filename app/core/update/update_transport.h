#pragma once
// What the update check needs of the network. The Windows build implements it with
// WinINet (wininet_transport_win.cpp); tests use their own.

#include <cstddef>
#include <memory>
#include <string>

namespace update {

struct FetchResult {
    bool ok = false;         // the request went through and an answer came back
    int status = 0;          // HTTP status
    std::string body;        // at most the limit asked for
    bool oversized = false;  // the answer held more than the limit
};

class DownloadStream {
  public:
    virtual ~DownloadStream() = default;
    // Reads up to capacity bytes; got == 0 with true is the end of the data.
    virtual bool Read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
};

class UpdateTransport {
  public:
    virtual ~UpdateTransport() = default;
    // Opens the session (user agent "Tessarin-770-Software"); false: no internet access.
    virtual bool Open() = 0;
    // GET, fetched afresh (no cache), body cut at limit.
    virtual FetchResult Get(const std::string& url, std::size_t limit) = 0;
    // HEAD; contentLength receives the header's raw value ("" when absent).
    virtual bool Head(const std::string& url, int& status, std::string& contentLength) = 0;
    // GET for streaming; null when the request failed or its status is not 200.
    virtual std::unique_ptr<DownloadStream> OpenDownload(const std::string& url) = 0;
};

}  // namespace update
