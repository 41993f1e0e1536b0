/*
 * Tests the loopback server and the update test site over plain HTTP. A raw socket client sends
 * one request per connection, reads until the server closes, and the answers are fed to the update
 * decoding code. The fixture starts a counting listener as the foreign address and builds the site
 * on it. It then starts a server with a budget of 20 connections and 30 s, and points the site's
 * base at that server's port.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_http_server.h"
#include "test_zip_bytes.h"
#include "update_reply.h"
#include "update_test_site.h"
#include "update_url.h"

namespace {

// One plain request on a fresh connection; returns the whole answer ("" on failure).
std::string Fetch(uint16_t port, const std::string& method, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                    "User-Agent: Tessarin-770-Software\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[65536];
        long n = 0;
        // Reads until the server closes the connection, which it does after each response.
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Everything after the first blank line, or empty when there is none.
std::string Body(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

class LoopbackSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(foreign.Start());
        testserver::SiteConfig config;
        config.foreignPort = foreign.Port();
        // 150000 bytes is more than two 64 KiB blocks, so the download crosses block boundaries.
        config.zipSize = 150000;
        site = std::make_unique<testserver::UpdateTestSite>(config);
        server = std::make_unique<testserver::LoopbackHttpServer>(
            [this](const testserver::Request& r, testserver::Response& a) { site->Handle(r, a); },
            20, std::chrono::seconds(30));
        ASSERT_TRUE(server->Start());
        base = "http://127.0.0.1:" + std::to_string(server->Port());
        // Set only after Start, since the port is known only then; Reply builds every absolute URL
        // from it.
        site->SetBase(base);
    }
    // Stops the server before the fixture's members are destroyed, so no worker is still in the
    // handler when site is freed.
    void TearDown() override { server->Stop(); }

    testserver::CountingListener foreign;
    std::unique_ptr<testserver::UpdateTestSite> site;
    std::unique_ptr<testserver::LoopbackHttpServer> server;
    std::string base;
};

}  // namespace

TEST_F(LoopbackSiteTest, ServesAReplyTheProgramDecodesAndTheArchive) {
    const std::string request = update::BuildRequestUrl(base, "TS770", "0000000", "1.0.0.0");
    const std::string answer = Fetch(server->Port(), "GET", update::RequestTarget(request));
    ASSERT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
    const auto decision = update::DecideUpdate(200, Body(answer), false, request, "1.0.0.0", base);
    EXPECT_EQ(decision.messageText, "New software version 9.9.9.9 is avaliable!");
    EXPECT_EQ(decision.downloadUrl, base + "/dl/TS770-9.9.zip");
    EXPECT_EQ(decision.notesUrl, base + "/dl/notes.txt");

    // HEAD gets the full head with the archive's length, but ServeZip returns before sending a
    // body.
    const std::string head = Fetch(server->Port(), "HEAD", "/dl/TS770-9.9.zip");
    EXPECT_NE(head.find("Content-Length: 150000\r\n"), std::string::npos);
    EXPECT_TRUE(Body(head).empty());
    const std::string zip = Body(Fetch(server->Port(), "GET", "/dl/TS770-9.9.zip"));
    ASSERT_EQ(zip.size(), 150000u);
    // Samples every 997th byte against the pattern instead of comparing all 150000.
    for (std::size_t i = 0; i < zip.size(); i += 997) ASSERT_EQ(zip[i], testzip::ByteAt(i)) << i;
    EXPECT_EQ(zip.compare(0, 2, "PK"), 0);

    const auto log = site->Log();
    // The three entries are the update query, the HEAD and the GET of the archive.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "GET /swurq.php?pn=TS770&sn=0000000&over=1.0.0.0 UA=Tessarin-770-Software");
    // The good scenario never points a client at the foreign listener.
    EXPECT_EQ(foreign.Connections(), 0);
}

TEST_F(LoopbackSiteTest, ScenariosAndNotFound) {
    const std::string target =
        update::RequestTarget(update::BuildRequestUrl(base, "TS770", "1", "2.0.0.0"));
    // Each scenario is site-wide state, so it stays in force until the next /scenario/ request.
    const std::pair<const char*, const char*> cases[] = {
        {"equal", "Newer software is not available."},
        {"malformed", "Sorry, cannot get internet updates."},
        {"foreign", "New software is not available."},
        {"exe", "New software is not available."},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Fetch(server->Port(), "GET", std::string("/scenario/") + c.first).find("200 OK"),
                  std::string::npos);
        const auto d = update::DecideUpdate(200, Body(Fetch(server->Port(), "GET", target)), false,
                                            base + target, "2.0.0.0", base);
        EXPECT_EQ(d.messageText, c.second) << c.first;
    }
    // oversized pads the plain reply with 40000 characters, so the scrambled body exceeds
    // kMaxReplyBytes.
    Fetch(server->Port(), "GET", "/scenario/oversized");
    EXPECT_GT(Body(Fetch(server->Port(), "GET", target)).size(), update::kMaxReplyBytes);
    // No route matches this target, so the last branch of Handle sends 404.
    EXPECT_EQ(Fetch(server->Port(), "GET", "/nothing").compare(0, 12, "HTTP/1.1 404"), 0);
}

// With a budget of 2, the acceptor stops itself after the second connection, long before the 30 s
// lifetime.
TEST(LoopbackServer, StopsAfterItsRequestBudget) {
    testserver::LoopbackHttpServer server(
        [](const testserver::Request&, testserver::Response& r) { r.Send(200, "x"); }, 2,
        std::chrono::seconds(30));
    ASSERT_TRUE(server.Start());
    EXPECT_FALSE(Fetch(server.Port(), "GET", "/").empty());
    EXPECT_FALSE(Fetch(server.Port(), "GET", "/").empty());
    EXPECT_TRUE(server.WaitStopped(std::chrono::seconds(10)));
    EXPECT_EQ(server.Requests(), 2);
}
