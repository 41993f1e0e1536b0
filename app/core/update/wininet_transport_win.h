#pragma once
// UpdateTransport over the Windows internet functions (WinINet).
//
// Every request goes to the URL's own scheme, host and port (HTTPS with the system's
// certificate checks, nothing ignored), is fetched afresh, and has time-outs for
// connecting, sending and receiving. Redirects are not followed automatically: a
// redirect to the update host is followed (at most three times), any other ends
// the request unanswered. A URL that is not on the update host is refused before
// anything is connected.

#include <cstdint>
#include <string>

#include "update_transport.h"

namespace update {

class WinInetTransport final : public UpdateTransport {
  public:
    explicit WinInetTransport(std::string serverBase, uint32_t timeoutMs = 20000);
    ~WinInetTransport() override;
    WinInetTransport(const WinInetTransport&) = delete;
    WinInetTransport& operator=(const WinInetTransport&) = delete;

    bool Open() override;
    FetchResult Get(const std::string& url, std::size_t limit) override;
    bool Head(const std::string& url, int& status, std::string& contentLength) override;
    std::unique_ptr<DownloadStream> OpenDownload(const std::string& url) override;

    // Closes the session; also done by the destructor.
    void Close();

  private:
    std::string m_base;
    uint32_t m_timeoutMs;
    void* m_session = nullptr;  // HINTERNET
};

}  // namespace update
