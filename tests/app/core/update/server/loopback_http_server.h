#pragma once
// A small HTTP/1.1 server for tests: listens on 127.0.0.1 only, on a port the system
// picks, optionally with TLS, and serves each connection (one request, then close) on
// its own thread through a handler. It is bounded: it stops accepting after a number
// of requests and after a lifetime, and Stop() ends it at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testserver {

struct Request {
    std::string method;
    std::string target;
    std::string userAgent;
};

class Connection;

// What a handler writes back. Body bytes may be sent in pieces; Wait lets a handler
// stall interruptibly (it returns false once the server stops).
class Response {
  public:
    explicit Response(Connection& connection) : m_connection(connection) {}
    bool SendHead(int status, uint64_t contentLength, const std::string& extraHeaders = "");
    bool SendBody(const char* data, std::size_t size);
    bool Send(int status, const std::string& body, const std::string& extraHeaders = "");
    bool Wait(std::chrono::milliseconds duration);

  private:
    Connection& m_connection;
};

using Handler = std::function<void(const Request&, Response&)>;

struct TlsFiles {
    std::string certificateChain;  // PEM
    std::string privateKey;        // PEM
};

class LoopbackHttpServer {
  public:
    LoopbackHttpServer(Handler handler, int maxRequests, std::chrono::seconds lifetime);
    ~LoopbackHttpServer();

    // Listens on 127.0.0.1:0; with tls set, speaks HTTPS. False on failure.
    bool Start(const TlsFiles* tls = nullptr);
    void Stop();
    uint16_t Port() const { return m_port; }
    int Requests() const { return m_requests.load(); }  // connections accepted
    // Requests whose head was read (after a successful TLS handshake).
    int RequestsRead() const { return m_requestsRead.load(); }
    int FailedHandshakes() const { return m_failedHandshakes.load(); }
    bool Stopping() const { return m_stopping.load(); }
    // Waits up to the given time for the server to stop (e.g. on its lifetime).
    bool WaitStopped(std::chrono::milliseconds duration);

    // Used by Response::Wait.
    bool WaitWhileRunning(std::chrono::milliseconds duration);

  private:
    void AcceptLoop();
    void Serve(int socket);

    Handler m_handler;
    int m_maxRequests;
    std::chrono::seconds m_lifetime;
    int m_listener = -1;
    uint16_t m_port = 0;
    void* m_tls = nullptr;  // SSL_CTX*
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_failedHandshakes{0};
    std::atomic<int> m_requestsRead{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
};

// A listener that only counts the connections made to it (and accepts none of their
// data): the place an address that must never be fetched points to.
class CountingListener {
  public:
    ~CountingListener();
    bool Start();
    uint16_t Port() const { return m_port; }
    int Connections();  // connections seen so far (polls the queue without blocking)

  private:
    int m_listener = -1;
    uint16_t m_port = 0;
    int m_connections = 0;
};

}  // namespace testserver
