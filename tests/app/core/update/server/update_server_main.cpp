// ts770-update-server: the test update server as a program, for clients that run in
// another process (the Windows build under Wine).
//
//   ts770-update-server --info FILE [--tls CERT KEY] [--extra-tls NAME CERT KEY]...
//                       [--zip-size BYTES] [--max-requests N] [--lifetime SECONDS]
//
// Listens on 127.0.0.1 with ports the system picks and writes them to FILE as lines
// "main PORT", "foreign PORT" and "NAME PORT" (written under another name and renamed,
// so a reader never sees half of it). Extra TLS listeners serve the same site with
// other certificates; "/status" on the main listener reports how many connections the
// foreign listener saw and how many connections, requests and failed handshakes each
// extra listener had; "/log" lists the requests the site saw (method, target, user
// agent). Ends on SIGTERM or SIGINT, after its lifetime or its request budget.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "update_test_site.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

struct Extra {
    std::string name;
    testserver::TlsFiles tls;
    std::unique_ptr<testserver::LoopbackHttpServer> server;
};

struct Options {
    std::string infoFile;
    bool tls = false;
    testserver::TlsFiles mainTls;
    std::vector<Extra> extras;
    uint64_t zipSize = 200000;
    int maxRequests = 200;
    int lifetime = 120;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const int left = argc - i - 1;
        if (a == "--info" && left >= 1) {
            o.infoFile = argv[++i];
        } else if (a == "--tls" && left >= 2) {
            o.tls = true;
            o.mainTls = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (a == "--extra-tls" && left >= 3) {
            o.extras.push_back(Extra{argv[i + 1], {argv[i + 2], argv[i + 3]}, nullptr});
            i += 3;
        } else if (a == "--zip-size" && left >= 1) {
            o.zipSize = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--max-requests" && left >= 1) {
            o.maxRequests = std::atoi(argv[++i]);
        } else if (a == "--lifetime" && left >= 1) {
            o.lifetime = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return !o.infoFile.empty() && o.maxRequests > 0 && o.lifetime > 0 && o.lifetime <= 3600;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: see the comment at the top of update_server_main.cpp\n");
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    testserver::CountingListener foreign;
    if (!foreign.Start()) return 1;
    testserver::SiteConfig config;
    config.foreignPort = foreign.Port();
    config.zipSize = options.zipSize;
    testserver::UpdateTestSite site(config);
    std::mutex foreignMutex;

    auto status = [&] {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(foreignMutex);
            text = "foreign " + std::to_string(foreign.Connections()) + "\n";
        }
        for (auto& e : options.extras) {
            text += e.name + ".connections " + std::to_string(e.server->Requests()) + "\n" +
                    e.name + ".requests " + std::to_string(e.server->RequestsRead()) + "\n" +
                    e.name + ".failed_handshakes " + std::to_string(e.server->FailedHandshakes()) +
                    "\n";
        }
        return text;
    };
    const std::chrono::seconds lifetime(options.lifetime);
    testserver::LoopbackHttpServer server(
        [&](const testserver::Request& request, testserver::Response& response) {
            if (request.target == "/status") {
                response.Send(200, status());
            } else if (request.target == "/log") {
                std::string text;
                for (const auto& line : site.Log()) text += line + "\n";
                response.Send(200, text);
            } else {
                site.Handle(request, response);
            }
        },
        options.maxRequests, lifetime);
    if (!server.Start(options.tls ? &options.mainTls : nullptr)) return 1;
    site.SetBase(std::string(options.tls ? "https" : "http") +
                 "://127.0.0.1:" + std::to_string(server.Port()));
    for (auto& e : options.extras) {
        e.server = std::make_unique<testserver::LoopbackHttpServer>(
            [&](const testserver::Request& request, testserver::Response& response) {
                site.Handle(request, response);
            },
            options.maxRequests, lifetime);
        if (!e.server->Start(&e.tls)) return 1;
    }

    const std::string temp = options.infoFile + ".tmp";
    {
        std::ofstream info(temp);
        info << "main " << server.Port() << "\nforeign " << foreign.Port() << "\n";
        for (auto& e : options.extras) info << e.name << " " << e.server->Port() << "\n";
    }
    if (std::rename(temp.c_str(), options.infoFile.c_str()) != 0) return 1;

    while (!g_stop && !server.WaitStopped(std::chrono::milliseconds(100))) {
    }
    server.Stop();
    for (auto& e : options.extras) e.server->Stop();
    for (const auto& line : site.Log()) std::printf("%s\n", line.c_str());
    std::printf("%s", status().c_str());
    return 0;
}
