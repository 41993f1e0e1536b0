// The update check through WinINet under Wine against the loopback update server
// (ts770-update-server, started and stopped around this program by
// run-update-test.sh, which names its port file in TS770_UPDATE_INFO).

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "test_zip_bytes.h"
#include "update_download.h"
#include "update_flow.h"
#include "update_test_client.h"
#include "update_url.h"
#include "wininet_transport_win.h"

namespace {

using updatetest::Base;
using updatetest::Exists;
using updatetest::kTimeoutMs;
using updatetest::ReadFile;

// Fixture for the WinINet update tests. Each test reads the running server's ports and builds its
// base address. It also gets a temporary folder named after the process id, so two runs at once do
// not write the same downloaded file.
class UpdateOverWinInet : public ::testing::Test {
  protected:
    void SetUp() override {
        ports = updatetest::ReadPorts();
        // A fatal failure in SetUp stops the test before its body runs, so no test tries to reach
        // a server whose port is unknown.
        ASSERT_TRUE(ports.count("main")) << "TS770_UPDATE_INFO names no running server";
        // Any value of TS770_UPDATE_TLS, even an empty one, switches base to https and lets the
        // certificate test run.
        secure = updatetest::ServerIsSecure();
        base = Base(secure, ports["main"]);
        char temp[MAX_PATH] = {};
        // GetTempPathA returns the folder with a trailing backslash, so the folder name is
        // appended without a separator.
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "ts770-update-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        // Downloads are saved here, whatever name the server proposes, so TearDown knows which two
        // files to delete.
        destination = folder + "\\TS770-9.9.zip";
    }
    // RemoveDirectoryA removes only an empty folder, so the finished file and its ".part" file
    // must go first.
    void TearDown() override {
        DeleteFileA(destination.c_str());
        DeleteFileA((destination + ".part").c_str());
        RemoveDirectoryA(folder.c_str());
    }

    void Scenario(const char* name) { updatetest::Scenario(base, name); }
    std::string ServerText(const char* what) { return updatetest::ServerText(base, what); }
    // Each check uses a fresh transport and asks as product TS770, serial 0000000, version
    // 1.0.0.0. The good test's log line shows these sent as pn, sn and over.
    update::CheckResult Check(const std::string& server) {
        update::WinInetTransport transport(server, kTimeoutMs);
        return update::RunUpdateCheck(
            transport, update::BuildRequestUrl(server, "TS770", "0000000", "1.0.0.0"), "1.0.0.0",
            server);
    }
    // Stops a download part way: once a progress report reaches abortAfter percent, the hook sets
    // *abort, which RunDownload is handed as hooks.abortRequested.
    update::DownloadResult Download(const std::string& url, std::atomic<bool>* abort = nullptr,
                                    uint64_t abortAfter = 0) {
        // The transport is opened against base even when url names another port, as in the foreign
        // case.
        update::WinInetTransport transport(base, kTimeoutMs);
        update::FileDownloadSink sink;
        update::DownloadHooks hooks;
        hooks.chooseDestination = [this](const std::string& proposed, std::string& dest) {
            EXPECT_EQ(proposed, "TS770-9.9.zip");
            dest = destination;
            return true;
        };
        hooks.abortRequested = abort;
        // Captures abort and abortAfter by reference. This is sound because the hook is used only
        // inside this RunDownload call.
        hooks.showProgress = [&](int percent) {
            EXPECT_LE(percent, 100);
            if (abort != nullptr && percent >= static_cast<int>(abortAfter)) *abort = true;
        };
        return update::RunDownload(transport, sink, url, base, hooks);
    }

    std::map<std::string, int> ports;
    bool secure = false;
    std::string base;
    std::string folder;
    std::string destination;
};

}  // namespace

// The download must match the 200000 bytes testzip::Fill produces from offset 0 and must leave no
// ".part" file. The server log must hold the check's GET and a HEAD of the file.
TEST_F(UpdateOverWinInet, GoodAnswerNotesAndByteIdenticalDownload) {
    Scenario("good");
    const auto result = Check(base);
    EXPECT_EQ(result.decision.messageText, "New software version 9.9.9.9 is avaliable!");
    EXPECT_EQ(result.releaseNotes, "Release notes of 9.9.9.9\r\nFaster downloads.\r\n");
    ASSERT_EQ(result.decision.downloadUrl, base + "/dl/TS770-9.9.zip");

    const auto download = Download(result.decision.downloadUrl);
    EXPECT_STREQ(download.statusText, "DOWNLOAD COMPLETED.");
    const std::string zip = ReadFile(destination);
    ASSERT_EQ(zip.size(), 200000u);
    std::string expected(zip.size(), '\0');
    testzip::Fill(0, &expected[0], expected.size());
    // Comparing with == instead of EXPECT_EQ avoids printing both 200000-byte strings when they
    // differ.
    EXPECT_TRUE(zip == expected);
    EXPECT_FALSE(Exists(destination + ".part"));

    const std::string log = ServerText("/log");
    EXPECT_NE(
        log.find("GET /swurq.php?pn=TS770&sn=0000000&over=1.0.0.0 UA=Tessarin-770-Software\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("HEAD /dl/TS770-9.9.zip UA=Tessarin-770-Software\n"), std::string::npos)
        << log;
}

// Each scenario decides the message and must offer no download URL. The last case uses port 1,
// where no update server is expected, and must give the same message as a failed request.
TEST_F(UpdateOverWinInet, AnswersThatOfferNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"equal", "Newer software is not available."},
        {"malformed", "Sorry, cannot get internet updates."},
        {"oversized", "Sorry, cannot get internet updates."},
        {"notfound", "Sorry, cannot get internet updates."},
        {"exe", "New software is not available."},
        {"foreign", "New software is not available."},
    };
    for (const auto& c : cases) {
        Scenario(c.first);
        const auto result = Check(base);
        EXPECT_EQ(result.decision.messageText, c.second) << c.first;
        EXPECT_TRUE(result.decision.downloadUrl.empty()) << c.first;
    }
    // The scenario is server state that outlives this test, so it is set back to "good" for the
    // tests that follow.
    Scenario("good");
    EXPECT_EQ(Check("http://127.0.0.1:1").decision.messageText,
              "Sorry, cannot get internet updates.");
}

// Each kind of failed download maps to its own status text. Afterwards neither the destination nor
// its ".part" file may remain.
TEST_F(UpdateOverWinInet, DownloadsThatFailLeaveNoFile) {
    Scenario("good");
    EXPECT_STREQ(Download(base + "/big/TS770-9.9.zip").statusText, "Sorry, error opening URL.");
    EXPECT_STREQ(Download(base + "/missing/TS770-9.9.zip").statusText, "Sorry, error opening URL.");
    EXPECT_STREQ(Download(base + "/redirect/TS770-9.9.zip").statusText,
                 "Sorry, error opening URL.");
    const std::string foreign =
        "http://127.0.0.1:" + std::to_string(ports["foreign"]) + "/TS770-9.9.zip";
    EXPECT_STREQ(Download(foreign).statusText, "Sorry, URL error.");
    // The slow answer must hit the transport's kTimeoutMs of 2000 ms.
    EXPECT_STREQ(Download(base + "/slow/TS770-9.9.zip").statusText,
                 "Sorry, download failed.");  // time-out
    std::atomic<bool> abort{false};
    // With abortAfter 1, the first progress report of 1 percent or more sets the flag.
    EXPECT_STREQ(Download(base + "/dl/TS770-9.9.zip", &abort, 1).statusText, "Download aborted.");
    EXPECT_FALSE(Exists(destination));
    EXPECT_FALSE(Exists(destination + ".part"));
    // A zero count for the foreign listener shows that the URL naming another port was refused
    // before any connection was made.
    EXPECT_NE(ServerText("/status").find("foreign 0\n"), std::string::npos);
}

TEST_F(UpdateOverWinInet, SlowServerTimesOut) {
    Scenario("slow");
    const DWORD start = GetTickCount();
    EXPECT_EQ(Check(base).decision.messageText, "Sorry, cannot get internet updates.");
    // The 20000 ms bound is ten times kTimeoutMs, so only a wait with no limit fails. Unsigned
    // subtraction keeps the difference right if GetTickCount wraps.
    EXPECT_LT(GetTickCount() - start, 20000u);
    Scenario("good");
}

// Refused: a certificate for other names, one from an authority nobody trusts, and one
// that also names a host outside the loopback, which the test authority may not vouch
// for (its name constraints).
TEST_F(UpdateOverWinInet, CertificatesForAnotherNameOrFromAnUnknownAuthorityAreRefused) {
    // The refused listeners exist only when the server runs with TLS.
    if (!secure) GTEST_SKIP() << "plain HTTP run";
    for (const char* name : {"wrongname", "unknownca", "outside"}) {
        ASSERT_TRUE(ports.count(name)) << name;
        EXPECT_EQ(Check(Base(true, ports[name])).decision.messageText,
                  "Sorry, cannot get internet updates.")
            << name;
    }
    // Refused after the server was reached: each listener took a connection (the
    // handshake began) and read no request on it.
    const std::string status = ServerText("/status");
    // Each name is copied into a std::string so that name + "..." concatenates. For each listener,
    // the connections count must be present and not 0, and the requests count must be 0.
    for (const std::string name : {"wrongname", "unknownca", "outside"}) {
        EXPECT_EQ(std::string::npos, status.find(name + ".connections 0\n")) << status;
        EXPECT_NE(std::string::npos, status.find(name + ".connections ")) << status;
        EXPECT_NE(std::string::npos, status.find(name + ".requests 0\n")) << status;
    }
}
