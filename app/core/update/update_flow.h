#pragma once
// The two things the update dialog does, written once over UpdateTransport: the check
// when it opens, and the download behind its Download button.

#include <atomic>
#include <functional>
#include <string>

#include "update_reply.h"
#include "update_transport.h"

namespace update {

class DownloadSink;

struct CheckResult {
    UpdateDecision decision;
    std::string releaseNotes;  // what the notes box shows
};

CheckResult RunUpdateCheck(UpdateTransport& transport, const std::string& requestUrl,
                           const std::string& currentVersion, const std::string& serverBase);

struct DownloadHooks {
    // Asks for the destination, proposing a file name; false: the user cancelled.
    std::function<bool(const std::string& proposedName, std::string& destination)>
        chooseDestination;
    std::function<void(const char* text)> showStatus;
    std::function<void(int percent)> showProgress;
    std::function<void()> pumpMessages;  // lets Cancel through
    const std::atomic<bool>* abortRequested = nullptr;
};

enum class DownloadEnd { kCompleted, kFailed, kAborted, kCancelled };

struct DownloadResult {
    DownloadEnd end = DownloadEnd::kFailed;
    const char* statusText = nullptr;  // null only when the save dialog was cancelled
    bool enableDownloadAgain = false;
};

DownloadResult RunDownload(UpdateTransport& transport, DownloadSink& sink, const std::string& url,
                           const std::string& serverBase, const DownloadHooks& hooks);

}  // namespace update
