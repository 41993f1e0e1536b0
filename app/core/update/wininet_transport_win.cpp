/*
 * Carries the update check's requests over WinINet. Open creates one session with its time-outs.
 * Get, Head and OpenDownload all go through Send, which checks each hop against the update host,
 * opens a fresh connection and request through SendOne, and follows redirects itself. Each request
 * lives in an OpenRequest whose InternetHandle members close their handles when destroyed, so an
 * early return anywhere releases whatever was opened. Get reads the body into memory up to a
 * limit, and OpenDownload hands the open request to a WinInetStream that the caller reads piece by
 * piece.
 */
#include "wininet_transport_win.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "update_texts.h"
#include "update_url.h"

namespace update {

namespace {

constexpr int kMaxRedirects = 3;

// Move-only owner of one HINTERNET. The declared move members suppress the implicit copy, so a
// handle is closed exactly once.
struct InternetHandle {
    HINTERNET handle = nullptr;
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    InternetHandle(InternetHandle&& other) noexcept : handle(other.handle) {
        other.handle = nullptr;
    }
    InternetHandle& operator=(InternetHandle&& other) noexcept {
        if (this != &other) {
            // Closes any handle held before taking over the other one, so reassigning a handle
            // drops the old one.
            Reset();
            handle = other.handle;
            other.handle = nullptr;
        }
        return *this;
    }
    ~InternetHandle() { Reset(); }
    void Reset() {
        if (handle != nullptr) InternetCloseHandle(handle);
        handle = nullptr;
    }
};

// An open request with its connection: closing it closes both.
struct OpenRequest {
    // Declared before request, and members are destroyed in reverse order, so the request handle
    // closes before its connection.
    InternetHandle connection;
    InternetHandle request;
    int status = 0;
};

// Host, port and object of a URL through the system's own parser; false unless it
// agrees with ours on host and port.
bool CrackUrl(const std::string& url, const ParsedUrl& parsed, std::string& host,
              INTERNET_PORT& port, std::string& object) {
    char hostBuffer[256] = {};
    // Path and extra-info buffers sized from the whole URL length can always hold those parts.
    std::vector<char> pathBuffer(url.size() + 1);
    std::vector<char> extraBuffer(url.size() + 1);
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = hostBuffer;
    parts.dwHostNameLength = sizeof(hostBuffer);
    parts.lpszUrlPath = pathBuffer.data();
    parts.dwUrlPathLength = static_cast<DWORD>(pathBuffer.size());
    parts.lpszExtraInfo = extraBuffer.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extraBuffer.size());
    if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
    host = hostBuffer;
    port = parts.nPort;
    // Path and extra info, the query, together form the object name sent in the request line.
    object = std::string(pathBuffer.data()) + extraBuffer.data();
    if (object.empty()) object = "/";
    // If the two parsers disagree on host or port, the request ends, so a URL they read
    // differently is never connected.
    return lstrcmpiA(host.c_str(), parsed.host.c_str()) == 0 && port == parsed.port;
}

int QueryStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        // Zero stands for "no status", and SendOne treats it as a failure.
        return 0;
    }
    return static_cast<int>(status);
}

std::string QueryHeader(HINTERNET request, DWORD which) {
    char buffer[2048] = {};
    // One byte is held back so the buffer stays terminated. A header too long for it makes the
    // query fail and gives "".
    DWORD size = sizeof(buffer) - 1;
    if (!HttpQueryInfoA(request, which, buffer, &size, nullptr)) return "";
    return std::string(buffer, size);
}

class WinInetStream final : public DownloadStream {
  public:
    explicit WinInetStream(OpenRequest request) : m_request(std::move(request)) {}
    bool Read(char* buffer, std::size_t capacity, std::size_t& got) override {
        DWORD read = 0;
        // InternetReadFile takes a DWORD count, so a larger capacity is capped at the largest
        // positive 32-bit value.
        const DWORD want = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(capacity);
        got = 0;
        if (!InternetReadFile(m_request.request.handle, buffer, want, &read)) return false;
        got = read;
        return true;
    }

  private:
    OpenRequest m_request;
};

}  // namespace

WinInetTransport::WinInetTransport(std::string serverBase, uint32_t timeoutMs)
    : m_base(std::move(serverBase)), m_timeoutMs(timeoutMs) {}

WinInetTransport::~WinInetTransport() {
    Close();
}

void WinInetTransport::Close() {
    if (m_session != nullptr) InternetCloseHandle(static_cast<HINTERNET>(m_session));
    m_session = nullptr;
}

bool WinInetTransport::Open() {
    // Any earlier session is closed first, so reopening does not lose its handle.
    Close();
    HINTERNET session =
        InternetOpenA(update_text::kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session == nullptr) return false;
    DWORD timeout = m_timeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                         INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        // The results of these option calls are not checked, and the session is used either way.
        InternetSetOptionA(session, option, &timeout, sizeof(timeout));
    }
    m_session = session;
    return true;
}

namespace {

bool SendOne(HINTERNET session, const std::string& url, const char* verb, DWORD timeoutMs,
             OpenRequest& out) {
    ParsedUrl parsed;
    std::string host;
    std::string object;
    INTERNET_PORT port = 0;
    if (!ParseUrl(url, parsed) || !CrackUrl(url, parsed, host, port, object)) return false;
    out.connection = InternetHandle(InternetConnectA(session, host.c_str(), port, nullptr, nullptr,
                                                     INTERNET_SERVICE_HTTP, 0, 0));
    if (out.connection.handle == nullptr) return false;
    // Fresh fetch, no cookies, no UI, no authentication and no automatic redirect, because Send
    // follows redirects itself.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
    if (parsed.secure) flags |= INTERNET_FLAG_SECURE;
    out.request = InternetHandle(HttpOpenRequestA(out.connection.handle, verb, object.c_str(),
                                                  nullptr, nullptr, nullptr, flags, 0));
    if (out.request.handle == nullptr) return false;
    for (DWORD option : {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        InternetSetOptionA(out.request.handle, option, &timeoutMs, sizeof(timeoutMs));
    }
    if (!HttpSendRequestA(out.request.handle, nullptr, 0, nullptr, 0)) return false;
    out.status = QueryStatus(out.request.handle);
    return out.status != 0;
}

}  // namespace

// Sends the request, following redirects only while they stay on the update host.
static bool Send(void* session, const std::string& base, const std::string& firstUrl,
                 const char* verb, DWORD timeoutMs, OpenRequest& out) {
    // The session stays null until Open succeeds, so a request made before that fails here.
    if (session == nullptr) return false;
    std::string url = firstUrl;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        // Checked on every hop, the first included, so a Location pointing elsewhere ends the
        // request before anything is connected.
        if (!IsOnUpdateHost(url, base)) return false;
        // Assigning a fresh OpenRequest closes the handles of the previous hop.
        out = OpenRequest{};
        if (!SendOne(static_cast<HINTERNET>(session), url, verb, timeoutMs, out)) return false;
        // A status outside 300..399, or 304, is the answer, so 200 or 404 return here while 302
        // goes on to read Location.
        if (out.status < 300 || out.status > 399 || out.status == 304) return true;
        // A relative or missing Location has no "://", so it fails ParseUrl inside IsOnUpdateHost
        // on the next hop.
        url = QueryHeader(out.request.handle, HTTP_QUERY_LOCATION);
    }
    // At most four sends are made, the first request plus three redirects, and a fourth redirect
    // ends the request unanswered.
    return false;
}

FetchResult WinInetTransport::Get(const std::string& url, std::size_t limit) {
    FetchResult result;
    OpenRequest request;
    if (!Send(m_session, m_base, url, "GET", m_timeoutMs, request)) return result;
    result.status = request.status;
    std::vector<char> buffer(8192);
    while (true) {
        DWORD read = 0;
        if (!InternetReadFile(request.request.handle, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &read)) {
            return result;  // not ok
        }
        if (read == 0) break;
        // Cannot underflow, since body never grows beyond limit.
        const std::size_t room = limit - result.body.size();
        result.body.append(buffer.data(), read < room ? read : room);
        // With limit 10 and 8 bytes held, a read of 2 fills the body exactly without marking it,
        // and only the next non-empty read sets oversized.
        if (read > room) {
            result.oversized = true;
            break;
        }
    }
    // ok is set only at the end of the data or at the limit, so a read error returns the status
    // with ok false.
    result.ok = true;
    return result;
}

bool WinInetTransport::Head(const std::string& url, int& status, std::string& contentLength) {
    OpenRequest request;
    if (!Send(m_session, m_base, url, "HEAD", m_timeoutMs, request)) return false;
    status = request.status;
    // The header text is passed on unparsed, and it is "" when the header is absent.
    contentLength = QueryHeader(request.request.handle, HTTP_QUERY_CONTENT_LENGTH);
    return true;
}

std::unique_ptr<DownloadStream> WinInetTransport::OpenDownload(const std::string& url) {
    OpenRequest request;
    // Only a 200 gets a stream. A request with any other status is closed when it goes out of
    // scope.
    if (!Send(m_session, m_base, url, "GET", m_timeoutMs, request) || request.status != 200)
        return nullptr;
    return std::make_unique<WinInetStream>(std::move(request));
}

}  // namespace update
