/*
 * Drives the update check and the zip download over an UpdateTransport. The check opens the
 * transport, fetches and judges the version reply, then fetches release notes only when the
 * decision carries a notes URL. The download validates the URL, checks status and length with a
 * HEAD request and asks the user for a destination. It then reads the stream into two alternating
 * buffers, which ZipDownload validates and the sink writes; each read's size comes from a
 * ReadSizer. Every end becomes a DownloadResult that tells the dialog whether Download may be
 * pressed again.
 */
#include "update_flow.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include "read_sizer.h"
#include "update_download.h"
#include "update_texts.h"
#include "update_url.h"

namespace update {

CheckResult RunUpdateCheck(UpdateTransport& transport, const std::string& requestUrl,
                           const std::string& currentVersion, const std::string& serverBase) {
    CheckResult result;
    result.releaseNotes = update_text::kNoReleaseNotes;
    // Without a connection no request is made, and the release notes keep their default text.
    if (!transport.Open()) {
        result.decision.outcome = UpdateOutcome::kNoInternet;
        result.decision.messageText = update_text::kNoInternet;
        return result;
    }
    const FetchResult reply = transport.Get(requestUrl, kMaxReplyBytes);
    // A failed fetch is passed on as status 0, which DecideUpdate turns into the
    // cannot-get-updates outcome.
    result.decision = DecideUpdate(reply.ok ? reply.status : 0, reply.body, reply.oversized,
                                   requestUrl, currentVersion, serverBase);
    if (!result.decision.notesUrl.empty()) {
        const FetchResult notes = transport.Get(result.decision.notesUrl, kMaxReplyBytes);
        result.releaseNotes = ReleaseNotesText(notes.ok, notes.status, notes.body);
    }
    return result;
}

namespace {

DownloadResult Ended(DownloadEnd end, const char* text, bool enableAgain) {
    DownloadResult result;
    result.end = end;
    result.statusText = text;
    result.enableDownloadAgain = enableAgain;
    return result;
}

DownloadResult EndedFrom(const ZipDownload& download, const char* text) {
    switch (download.GetState()) {
        case ZipDownload::State::kCompleted:
            return Ended(DownloadEnd::kCompleted, text, false);
        case ZipDownload::State::kAborted:
            return Ended(DownloadEnd::kAborted, text, true);
        default:
            // After a failure, Download is offered again only when the text is the write error,
            // matched by pointer.
            return Ended(DownloadEnd::kFailed, text, text == update_text::kCannotWrite);
    }
}

void Notify(const std::function<void(const char*)>& hook, const char* text) {
    if (hook) hook(text);
}

// Two blocks: the sink may still be writing the last one while the next is read.
struct Blocks {
    std::vector<char> block[2];
    int next = 0;
    // Alternates between the two buffers and sizes each one once to kLargest, the most a ReadSizer
    // ever requests, so no read can overrun its buffer.
    char* Next() {
        std::vector<char>& b = block[next];
        next ^= 1;
        if (b.empty()) b.resize(ReadSizer::kLargest);
        return b.data();
    }
};

DownloadResult ReceiveAll(DownloadStream& stream, ZipDownload& download, Blocks& blocks,
                          const DownloadHooks& hooks) {
    ReadSizer sizer;
    while (true) {
        std::size_t got = 0;
        const char* text = nullptr;
        char* block = blocks.Next();
        const auto start = std::chrono::steady_clock::now();
        // The timing spans only the read, so the sizer grows its requests only on reads that the
        // line itself served quickly.
        const bool read = stream.Read(block, sizer.Request(), got);
        sizer.Completed(got,
                        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count()));
        // A successful read of zero bytes is the end of the data; AddBlock runs before the abort
        // check, so a bad block reports its own failure.
        if (!read) {
            text = download.ReadFailed();
        } else if (got == 0) {
            text = download.Finish();
        } else {
            text = download.AddBlock(block, got);
            if (text == nullptr && hooks.abortRequested != nullptr &&
                hooks.abortRequested->load()) {
                text = download.Abort();
            }
        }
        if (text != nullptr) return EndedFrom(download, text);
        if (hooks.showProgress) hooks.showProgress(download.Progress());
        if (hooks.pumpMessages) hooks.pumpMessages();
        // A Cancel the pump just let through stops the download now, not after the
        // next block, which on a slow line may take long to come.
        if (hooks.abortRequested != nullptr && hooks.abortRequested->load()) {
            return EndedFrom(download, download.Abort());
        }
    }
}

}  // namespace

DownloadResult RunDownload(UpdateTransport& transport, DownloadSink& sink, const std::string& url,
                           const std::string& serverBase, const DownloadHooks& hooks) {
    // Only http(s) URLs that point at the server's .zip files are fetched.
    if (url.compare(0, 4, "http") != 0 || !IsServerFileUrl(url, serverBase, ".zip")) {
        return Ended(DownloadEnd::kFailed, update_text::kUrlError, false);
    }
    if (!transport.Open()) return Ended(DownloadEnd::kFailed, update_text::kNoInternet, false);
    int status = 0;
    std::string lengthText;
    uint64_t length = 0;
    if (!transport.Head(url, status, lengthText) || status != 200 ||
        !IsAcceptableContentLength(lengthText, length)) {
        return Ended(DownloadEnd::kFailed, update_text::kErrorOpeningUrl, false);
    }
    std::string destination;
    if (!hooks.chooseDestination || !hooks.chooseDestination(ProposedFileName(url), destination)) {
        // Without a chooser hook the download counts as cancelled, not failed.
        return Ended(DownloadEnd::kCancelled, nullptr, true);
    }
    // Before the download: its end waits for the sink, which may still read a block.
    Blocks blocks;
    ZipDownload download(sink);
    if (const char* text = download.Begin(destination, length)) {
        return Ended(DownloadEnd::kFailed, text, true);
    }
    if (hooks.pumpMessages) hooks.pumpMessages();
    Notify(hooks.showStatus, update_text::kDownloading);
    std::unique_ptr<DownloadStream> stream = transport.OpenDownload(url);
    if (!stream) {
        download.ReadFailed();  // deletes the part file
        return Ended(DownloadEnd::kFailed, update_text::kErrorOpeningUrl, false);
    }
    if (hooks.showProgress) hooks.showProgress(0);
    return ReceiveAll(*stream, download, blocks, hooks);
}

}  // namespace update
