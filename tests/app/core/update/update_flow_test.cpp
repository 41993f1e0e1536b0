/*
 * Tests the update check and the download flow end to end against fake network and file objects.
 * FakeTransport answers Get from a URL-keyed page map, answers HEAD with a chosen length, and
 * hands out a FakeStream for the download, logging every request in order. FlowSink records
 * written bytes and the committed and discarded paths. RunUpdateCheck gets a request URL from
 * BuildRequestUrl and a reply scrambled for that request's target. RunDownload gets DownloadHooks
 * that pick the destination, show progress, pump messages and share an abort flag that a test can
 * set mid-download.
 */
#include "update_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "update_download.h"
#include "update_scrambler.h"
#include "update_url.h"

namespace {

// The flows get this as the update host; kZipUrl lies on it and ends in ".zip", so it passes the
// server-file check.
const char kUpdateSite[] = "https://update.example.com";
const char kZipUrl[] = "https://update.example.com/dl/TS770-9.0.zip";

struct Page {
    int status = 200;
    std::string body;
};

class FakeStream : public update::DownloadStream {
  public:
    FakeStream(std::string data, std::size_t block, bool failAtEnd)
        : m_data(std::move(data)), m_block(block), m_failAtEnd(failAtEnd) {}
    bool Read(char* buffer, std::size_t capacity, std::size_t& got) override {
        // Each read gives the smallest of the caller's capacity, the block size and the remaining
        // bytes. For 5000 bytes in 1000-byte blocks, that is five reads of 1000, then reads of 0.
        got = std::min({capacity, m_block, m_data.size() - m_pos});
        // With failAtEnd, an exhausted stream reports a read failure; without it, Read returns
        // true with got set to 0.
        if (got == 0 && m_failAtEnd) return false;
        std::copy_n(m_data.data() + m_pos, got, buffer);
        m_pos += got;
        return true;
    }

  private:
    std::string m_data;
    std::size_t m_block;
    bool m_failAtEnd;
    std::size_t m_pos = 0;
};

class FakeTransport : public update::UpdateTransport {
  public:
    // Returning online lets a test simulate no internet before any request is made.
    bool Open() override { return online; }
    // An unknown URL gets a default-constructed result. A known URL gets its body cut to limit,
    // with oversized set when the page was longer.
    update::FetchResult Get(const std::string& url, std::size_t limit) override {
        requested.push_back(url);
        update::FetchResult r;
        auto it = pages.find(url);
        if (it == pages.end()) return r;
        r.ok = true;
        r.status = it->second.status;
        r.body = it->second.body.substr(0, limit);
        r.oversized = it->second.body.size() > limit;
        return r;
    }
    // HEAD always answers 200 and passes headLength through as raw text, so the tests choose what
    // the length validation sees.
    bool Head(const std::string& url, int& status, std::string& length) override {
        requested.push_back("HEAD " + url);
        status = 200;
        length = headLength;
        return true;
    }
    // With serveDownload off, no stream is returned; otherwise the download is served in 1000-byte
    // reads.
    std::unique_ptr<update::DownloadStream> OpenDownload(const std::string& url) override {
        requested.push_back("GET " + url);
        if (!serveDownload) return nullptr;
        return std::make_unique<FakeStream>(download, 1000, false);
    }

    bool online = true;
    bool serveDownload = true;
    std::map<std::string, Page> pages;
    std::string headLength;
    std::string download;
    // HEAD and download requests are logged with a "HEAD " or "GET " prefix, and page fetches as
    // the bare URL.
    std::vector<std::string> requested;
};

class FlowSink : public update::DownloadSink {
  public:
    // Every create, write and commit succeeds, so the outcomes below come from the flow alone.
    bool Create(const std::string&) override { return true; }
    std::size_t Write(const char* d, std::size_t n) override {
        bytes.append(d, n);
        return n;
    }
    bool Commit(const std::string&, const std::string& dest) override {
        committed = dest;
        return true;
    }
    void Discard(const std::string& part) override { discarded = part; }
    std::string bytes, committed, discarded;
};

}  // namespace

TEST(UpdateCheckFlow, NoInternetAndNewerWithNotes) {
    FakeTransport offline;
    offline.online = false;
    const std::string request = update::BuildRequestUrl(kUpdateSite, "TS770", "0000000", "1.0.0.0");
    EXPECT_EQ(update::RunUpdateCheck(offline, request, "1.0.0.0", kUpdateSite).decision.messageText,
              "Sorry, no internet access.");
    // No request at all was logged, so the flow checks Open before fetching anything.
    EXPECT_TRUE(offline.requested.empty());

    FakeTransport net;
    const std::string notes = std::string(kUpdateSite) + "/dl/notes.txt";
    // The reply is scrambled with the target of this exact request URL, as the flow expects, and
    // lists version, archive URL and notes URL on three lines.
    net.pages[request] = {
        200, update::ScrambleReply(std::string("9.0\n") + kZipUrl + "\n" + notes + "\n",
                                   update::RequestTarget(request))};
    net.pages[notes] = {200, "Better.\n"};
    auto result = update::RunUpdateCheck(net, request, "1.0.0.0", kUpdateSite);
    EXPECT_EQ(result.decision.messageText, "New software version 9.0 is avaliable!");
    EXPECT_EQ(result.decision.downloadUrl, kZipUrl);
    // The notes come back with their line end turned into CRLF.
    EXPECT_EQ(result.releaseNotes, "Better.\r\n");

    // Notes that look like an HTML page are replaced by the placeholder text.
    net.pages[notes] = {200, "<!DocType html>"};
    EXPECT_EQ(update::RunUpdateCheck(net, request, "1.0.0.0", kUpdateSite).releaseNotes,
              "No Release Notes available.");
}

TEST(UpdateDownloadFlow, Outcomes) {
    std::string zip(5000, 'd');
    zip[0] = 'P';
    zip[1] = 'K';
    std::atomic<bool> abort{false};
    int progressCalls = 0;
    update::DownloadHooks hooks;
    // Puts the proposed name under "/x/" and refuses "cancel.zip", standing in for a user closing
    // the save dialog.
    hooks.chooseDestination = [](const std::string& proposed, std::string& dest) {
        dest = "/x/" + proposed;
        return proposed != "cancel.zip";
    };
    hooks.showProgress = [&](int p) {
        ++progressCalls;
        EXPECT_LE(p, 100);
    };
    hooks.abortRequested = &abort;

    // Each run gets a fresh transport but shares the hooks, the progress counter and the abort
    // flag, so the abort flag is set only in the last block.
    auto run = [&](const std::string& url, const std::string& length, bool serve,
                   FlowSink& sink) {
        FakeTransport net;
        net.headLength = length;
        net.download = zip;
        net.serveDownload = serve;
        return update::RunDownload(net, sink, url, kUpdateSite, hooks);
    };
    {
        FlowSink sink;
        auto r = run(kZipUrl, "5000", true, sink);
        EXPECT_EQ(r.end, update::DownloadEnd::kCompleted);
        EXPECT_STREQ(r.statusText, "DOWNLOAD COMPLETED.");
        EXPECT_EQ(sink.bytes, zip);
        EXPECT_EQ(sink.committed, "/x/TS770-9.0.zip");
        // Five 1000-byte reads must each have produced at least one progress report.
        EXPECT_GE(progressCalls, 5);
    }
    {
        FlowSink sink;
        // A non-".zip" file and a non-default port are both refused as URL errors.
        EXPECT_STREQ(run("https://update.example.com/a.exe", "5000", true, sink).statusText,
                     "Sorry, URL error.");
        EXPECT_STREQ(run("https://update.example.com:444/a.zip", "5000", true, sink).statusText,
                     "Sorry, URL error.");
        // A HEAD length of "50", which is below the minimum, and a non-digit "1e3" are both
        // reported as an error opening the URL.
        EXPECT_STREQ(run(kZipUrl, "50", true, sink).statusText, "Sorry, error opening URL.");
        EXPECT_STREQ(run(kZipUrl, "1e3", true, sink).statusText, "Sorry, error opening URL.");
        auto cancelled = run("https://update.example.com/cancel.zip", "5000", true, sink);
        EXPECT_EQ(cancelled.end, update::DownloadEnd::kCancelled);
        // Cancelling the save dialog ends as kCancelled and offers the download again.
        EXPECT_TRUE(cancelled.enableDownloadAgain);
        // With no stream served, opening the URL fails. This sink is shared by every run in the
        // block, so discarded holds the last discarded part path and committed must have stayed
        // empty for all of them.
        EXPECT_STREQ(run(kZipUrl, "5000", false, sink).statusText, "Sorry, error opening URL.");
        EXPECT_EQ(sink.discarded, "/x/TS770-9.0.zip.part");
        EXPECT_TRUE(sink.committed.empty());
    }
    {
        FlowSink sink;
        // The flag is already set when the download starts, so it ends aborted, discards the part
        // and offers the download again.
        abort = true;
        auto r = run(kZipUrl, "5000", true, sink);
        EXPECT_EQ(r.end, update::DownloadEnd::kAborted);
        EXPECT_STREQ(r.statusText, "Download aborted.");
        EXPECT_TRUE(r.enableDownloadAgain);
        EXPECT_EQ(sink.discarded, "/x/TS770-9.0.zip.part");
    }
}

// Shows that the abort flag is checked after pumping messages and before the next read: the flag
// set during the second pump leaves exactly one 1000-byte block written.
TEST(UpdateDownloadFlow, CancelLetThroughByThePumpStopsBeforeTheNextRead) {
    std::string zip(5000, 'd');
    zip[0] = 'P';
    zip[1] = 'K';
    FakeTransport net;  // serves 1000 bytes per read
    net.headLength = "5000";
    net.download = zip;
    FlowSink sink;
    std::atomic<bool> abort{false};
    int pumps = 0;
    update::DownloadHooks hooks;
    hooks.chooseDestination = [](const std::string& proposed, std::string& dest) {
        dest = "/x/" + proposed;
        return true;
    };
    hooks.abortRequested = &abort;
    hooks.pumpMessages = [&] {
        // The second pump is the one after the first block: the user's Cancel arrives.
        if (++pumps == 2) abort = true;
    };
    const auto r = update::RunDownload(net, sink, kZipUrl, kUpdateSite, hooks);
    EXPECT_EQ(r.end, update::DownloadEnd::kAborted);
    EXPECT_STREQ(r.statusText, "Download aborted.");
    EXPECT_EQ(sink.bytes.size(), 1000u);  // no further read after the Cancel
    EXPECT_EQ(sink.discarded, "/x/TS770-9.0.zip.part");
    EXPECT_TRUE(sink.committed.empty());
}

// The sink may still be writing a block when the loop reads the next: the loop must
// not read into the block handed over last.
TEST(UpdateDownloadFlow, TheBlockBeingWrittenIsNotReadIntoAgain) {
    // Keeps the pointer and a copy of each block it was handed. On the next Write it compares what
    // now sits at the old pointer with the copy and counts any difference as an overwrite.
    class LaggingSink : public update::DownloadSink {
      public:
        bool Create(const std::string&) override { return true; }
        std::size_t Write(const char* d, std::size_t n) override {
            if (m_last != nullptr && std::string(m_last, m_lastCopy.size()) != m_lastCopy)
                ++overwritten;
            m_last = d;
            m_lastCopy.assign(d, n);
            bytes.append(d, n);
            return n;
        }
        bool Commit(const std::string&, const std::string&) override { return true; }
        void Discard(const std::string&) override {}
        int overwritten = 0;
        std::string bytes;

      private:
        const char* m_last = nullptr;
        std::string m_lastCopy;
    };
    std::string zip(20000, 'd');
    zip[0] = 'P';
    zip[1] = 'K';
    // Position-dependent bytes make an overwrite visible; a uniform filler would look unchanged.
    // 20000 bytes means twenty 1000-byte reads, giving many chances to reuse a buffer.
    for (std::size_t i = 2; i < zip.size(); ++i) zip[i] = static_cast<char>(i * 7 + i / 251);
    FakeTransport net;  // serves 1000 bytes per read
    net.headLength = "20000";
    net.download = zip;
    LaggingSink sink;
    update::DownloadHooks hooks;
    hooks.chooseDestination = [](const std::string& proposed, std::string& dest) {
        dest = "/x/" + proposed;
        return true;
    };
    const auto r = update::RunDownload(net, sink, kZipUrl, kUpdateSite, hooks);
    EXPECT_EQ(r.end, update::DownloadEnd::kCompleted);
    EXPECT_EQ(sink.bytes, zip);
    EXPECT_EQ(sink.overwritten, 0);
}
