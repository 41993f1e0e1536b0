#pragma once
// The server's answer to the update request and what the dialog makes of it.

#include <cstddef>
#include <string>

namespace update {

// Largest reply and largest release notes text the program reads.
inline constexpr std::size_t kMaxReplyBytes = 65535;

struct UpdateReply {
    std::string version;      // newest version, dotted numbers
    std::string downloadUrl;  // zip archive
    std::string notesUrl;     // release notes text
};

// Splits the unscrambled reply into its (up to) three lines; reading stops after the
// third newline, a carriage return before a newline is dropped. Fails on an empty
// reply or one holding a zero byte.
bool SplitReply(const std::string& plain, UpdateReply& reply);

// One to four dot-separated decimal numbers, each at most 65535.
bool IsVersionText(const std::string& text);

enum class UpdateOutcome {
    kNoInternet,        // no internet handle
    kCannotGetUpdates,  // failed request, wrong status, empty, oversized or undecodable reply
    kNotNewer,          // the reply's version is not above the running one
    kNewer,             // a newer version exists
};

struct UpdateDecision {
    UpdateOutcome outcome = UpdateOutcome::kCannotGetUpdates;
    std::string messageText;  // the dialog's message line
    std::string newVersion;
    std::string notesUrl;     // to fetch, or empty
    std::string downloadUrl;  // offered for download, or empty (no Download button)
};

// Decides from a fetched reply (HTTP status and raw body) what the dialog shows.
// requestUrl seeds the unscrambler; serverBase is the update host that the reply's
// addresses must be on.
UpdateDecision DecideUpdate(int status, const std::string& body, bool oversized,
                            const std::string& requestUrl, const std::string& currentVersion,
                            const std::string& serverBase);

// The release notes shown for a fetched notes text: the text itself when the fetch
// succeeded with status 200 and it is no HTML error page (does not begin with
// "<!doctype", any case, after leading blanks), else "No Release Notes available.".
// The text is cut to 65,535 bytes, zero bytes are dropped and line ends become CR LF,
// so the edit control shows it as plain text.
std::string ReleaseNotesText(bool fetched, int status, const std::string& body);

}  // namespace update
