/*
 * Runs a small HTTP/1.1 server on the loopback interface. Start binds a port the system picks, and
 * one acceptor thread takes connections until Stop, the lifetime or the request budget ends it.
 * Each connection gets its own worker thread, which optionally completes a TLS handshake, reads
 * the request head up to the blank line and parses the method, target and User-Agent. The worker
 * then hands a Request and a Response to the handler, and Response writes through a Connection
 * that owns the socket and the SSL object. m_stopping, set under m_mutex and signalled through
 * m_wake, ends the acceptor and wakes handlers sleeping in Response::Wait.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>

namespace testserver {

namespace {

// Limit for every wait on a client socket: the poll before a read or handshake, and the kernel
// send and receive time-outs set in Serve (10000 ms gives 10 s and 0 µs).
constexpr int kIoTimeoutMs = 10000;
// Serve drops a connection whose head would grow past this before its blank line arrives.
constexpr std::size_t kMaxHeaderBytes = 16384;

// Port 0 lets the kernel pick a free port, which getsockname reads back into port. Returns the
// listening descriptor, or -1 with the socket closed if any step fails; port is left unchanged
// then.
int ListenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// True only when data, or a pending connection on a listener, arrives within timeoutMs; a time-out
// and a poll error both give false. A timeout of 0 checks without blocking.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

// Returns a header's value with leading spaces removed, matching the name case-insensitively, or
// an empty string when it is absent. The scan starts after the first CRLF, so the request line is
// never matched. For example, with "GET / HTTP/1.1\r\nuser-agent:  X\r\n\r\n" and "User-Agent",
// the result is "X".
std::string HeaderValue(const std::string& head, const char* name) {
    std::size_t pos = head.find("\r\n");
    const std::size_t nameLength = std::strlen(name);
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const std::size_t start = pos + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end - start);
        // The colon must follow the name directly, so a "User-Agent-X:" line does not match
        // "User-Agent".
        if (line.size() > nameLength && line[nameLength] == ':' &&
            strncasecmp(line.c_str(), name, nameLength) == 0) {
            std::size_t v = nameLength + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            return line.substr(v);
        }
        pos = end;
    }
    return "";
}

// Statuses other than these three get the generic word "Status".
const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

// Owns one accepted socket and, for TLS, its SSL object, and shuts down and closes both in the
// destructor. A worker that returns early from Serve after building one needs no cleanup of its
// own.
class Connection {
  public:
    Connection(LoopbackHttpServer& server, int fd, SSL* ssl) : server(server), fd(fd), ssl(ssl) {}
    ~Connection() {
        if (ssl != nullptr) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }
    long Read(char* buffer, std::size_t size) {
        // Decrypted bytes already buffered in the SSL object do not show up on the socket, so the
        // poll is skipped while SSL_pending reports any. Otherwise a read waits at most
        // kIoTimeoutMs and gives -1 on time-out.
        if (ssl != nullptr && SSL_pending(ssl) == 0 && !WaitReadable(fd, kIoTimeoutMs)) return -1;
        if (ssl == nullptr && !WaitReadable(fd, kIoTimeoutMs)) return -1;
        if (ssl != nullptr) return SSL_read(ssl, buffer, static_cast<int>(size));
        return ::recv(fd, buffer, size, 0);
    }
    // Loops because send and SSL_write may take only part of the data; it returns false on the
    // first error or time-out and leaves the rest unsent.
    bool Write(const char* data, std::size_t size) {
        while (size > 0) {
            long n = 0;
            if (ssl != nullptr) {
                // SSL_write takes an int length, so each call is capped at 2^30 bytes.
                n = SSL_write(ssl, data, static_cast<int>(size < (1u << 30) ? size : (1u << 30)));
            } else {
                n = ::send(fd, data, size, MSG_NOSIGNAL);
            }
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    LoopbackHttpServer& server;
    int fd;
    SSL* ssl;
};

// Writes the whole head in one call. extraHeaders must end each of its lines with CRLF, and the
// last CRLF ends the head.
bool Response::SendHead(int status, uint64_t contentLength, const std::string& extraHeaders) {
    const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
                             "\r\nContent-Length: " + std::to_string(contentLength) +
                             "\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    return m_connection.Write(head.data(), head.size());
}

bool Response::SendBody(const char* data, std::size_t size) {
    return m_connection.Write(data, size);
}

// The body is skipped if the head could not be written.
bool Response::Send(int status, const std::string& body, const std::string& extraHeaders) {
    return SendHead(status, body.size(), extraHeaders) && SendBody(body.data(), body.size());
}

// False means the server stopped before duration passed, so the handler should return.
bool Response::Wait(std::chrono::milliseconds duration) {
    return m_connection.server.WaitWhileRunning(duration);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, int maxRequests,
                                       std::chrono::seconds lifetime)
    : m_handler(std::move(handler)), m_maxRequests(maxRequests), m_lifetime(lifetime) {}

// Stop joins every thread first, so no worker still uses the TLS context when it is freed.
LoopbackHttpServer::~LoopbackHttpServer() {
    Stop();
    if (m_tls != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
}

bool LoopbackHttpServer::Start(const TlsFiles* tls) {
    if (tls != nullptr) {
        // SSL_write has no MSG_NOSIGNAL: a client that hangs up in the middle of a
        // body (a cancelled download) must not end the whole server.
        std::signal(SIGPIPE, SIG_IGN);
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        // Stored before the checks, so the destructor frees it even when loading the certificate
        // or key fails.
        m_tls = context;
        if (context == nullptr ||
            SSL_CTX_use_certificate_chain_file(context, tls->certificateChain.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, tls->privateKey.c_str(), SSL_FILETYPE_PEM) != 1) {
            return false;
        }
    }
    m_listener = ListenOnLoopback(m_port);
    if (m_listener < 0) return false;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

// The flag is set under the mutex so a waiter cannot miss the notify between testing the flag and
// sleeping. The acceptor is joined before the workers because it may add workers until it sees the
// flag. A second call finds nothing to join and the listener already at -1.
void LoopbackHttpServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_acceptor.joinable()) m_acceptor.join();
    for (auto& worker : m_workers) worker.join();
    m_workers.clear();
    if (m_listener >= 0) ::close(m_listener);
    m_listener = -1;
}

// wait_for returns the predicate's value, so the result is true only when the full duration passed
// while the server kept running.
bool LoopbackHttpServer::WaitWhileRunning(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, duration, [this] { return m_stopping.load(); });
}

bool LoopbackHttpServer::WaitStopped(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_wake.wait_for(lock, duration, [this] { return m_stopping.load(); });
}

void LoopbackHttpServer::AcceptLoop() {
    const auto deadline = std::chrono::steady_clock::now() + m_lifetime;
    while (!m_stopping && std::chrono::steady_clock::now() < deadline &&
           m_requests < m_maxRequests) {
        // Short 50 ms polls let the loop notice Stop, the deadline and the budget promptly.
        if (!WaitReadable(m_listener, 50)) continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A connection counts when accepted, whatever its handshake or head does later. With a
        // budget of 2, the loop exits right after the second accept, and that worker still serves
        // it.
        ++m_requests;
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_workers grows under the mutex, and Stop reads it only after joining this thread.
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
    {
        // Reaching the deadline or budget wakes handlers and WaitStopped as Stop does, but the
        // listener stays open until Stop closes it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

void LoopbackHttpServer::Serve(int fd) {
    // Every blocking call on the connection (the TLS handshake after its first bytes,
    // a TLS record read in parts, a write to a client that stopped reading) gives up
    // after the I/O time-out, so a stalled client never holds a worker, and with it
    // Stop, for ever.
    const timeval limit{kIoTimeoutMs / 1000, (kIoTimeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = nullptr;
    if (m_tls != nullptr) {
        ssl = SSL_new(static_cast<SSL_CTX*>(m_tls));
        SSL_set_fd(ssl, fd);
        // A failed handshake is counted and this thread's OpenSSL error queue is cleared; the
        // handler never runs.
        if (!WaitReadable(fd, kIoTimeoutMs) || SSL_accept(ssl) != 1) {
            ++m_failedHandshakes;
            ERR_clear_error();
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    Connection connection(*this, fd, ssl);
    std::string head;
    char buffer[4096];
    // Bytes past the blank line stay in head.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const long n = connection.Read(buffer, sizeof(buffer));
        // A closed, failed or timed-out read, or a head over kMaxHeaderBytes, drops the connection
        // without a response.
        if (n <= 0 || head.size() + static_cast<std::size_t>(n) > kMaxHeaderBytes) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    // Splits the request line at its first two spaces, so "GET /a?b HTTP/1.1" gives "GET" and
    // "/a?b".
    const std::size_t firstBlank = head.find(' ');
    const std::size_t secondBlank = head.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos) return;
    request.method = head.substr(0, firstBlank);
    request.target = head.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    request.userAgent = HeaderValue(head, "User-Agent");
    // Counted only after a full head and a parsable request line.
    ++m_requestsRead;
    Response response(connection);
    // When the handler returns, connection leaves scope and the socket closes.
    m_handler(request, response);
}

CountingListener::~CountingListener() {
    if (m_listener >= 0) ::close(m_listener);
}

bool CountingListener::Start() {
    m_listener = ListenOnLoopback(m_port);
    return m_listener >= 0;
}

// Accepts and closes every queued connection without blocking, adding each one to a running total.
int CountingListener::Connections() {
    while (m_listener >= 0 && WaitReadable(m_listener, 0)) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) break;
        ++m_connections;
        ::close(fd);
    }
    return m_connections;
}

}  // namespace testserver
