#include "update_flow.h"

#include <cstdint>
#include <vector>

#include "update_download.h"
#include "update_texts.h"
#include "update_url.h"

namespace update {

CheckResult RunUpdateCheck(UpdateTransport& transport, const std::string& requestUrl,
                           const std::string& currentVersion, const std::string& serverBase) {
    CheckResult result;
    result.releaseNotes = update_text::kNoReleaseNotes;
    if (!transport.Open()) {
        result.decision.outcome = UpdateOutcome::kNoInternet;
        result.decision.messageText = update_text::kNoInternet;
        return result;
    }
    const FetchResult reply = transport.Get(requestUrl, kMaxReplyBytes);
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
            return Ended(DownloadEnd::kFailed, text, text == update_text::kCannotWrite);
    }
}

void Notify(const std::function<void(const char*)>& hook, const char* text) {
    if (hook) hook(text);
}

DownloadResult ReceiveAll(DownloadStream& stream, ZipDownload& download,
                          const DownloadHooks& hooks) {
    std::vector<char> block(kDownloadBlockBytes);
    while (true) {
        std::size_t got = 0;
        const char* text = nullptr;
        if (!stream.Read(block.data(), block.size(), got)) {
            text = download.ReadFailed();
        } else if (got == 0) {
            text = download.Finish();
        } else {
            text = download.AddBlock(block.data(), got);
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
        return Ended(DownloadEnd::kCancelled, nullptr, true);
    }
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
    return ReceiveAll(*stream, download, hooks);
}

}  // namespace update
