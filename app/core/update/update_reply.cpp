/*
 * Turns the server's scrambled reply into an update decision, and turns a release-notes fetch into
 * display text. DecideUpdate unscrambles the body using the request's target and splits it into
 * version, download URL and notes URL lines. It then validates the version text and compares it
 * with the running version; each URL is kept only when it points to the server's own files.
 * ReleaseNotesText rejects failed fetches and HTML error pages, and normalises line ends.
 */
#include "update_reply.h"

#include <cctype>

#include "update_scrambler.h"
#include "update_texts.h"
#include "update_url.h"
#include "version_info.h"

namespace update {

bool SplitReply(const std::string& plain, UpdateReply& reply) {
    reply = UpdateReply{};
    if (plain.empty() || plain.find('\0') != std::string::npos) return false;
    std::string* const lines[3] = {&reply.version, &reply.downloadUrl, &reply.notesUrl};
    std::size_t start = 0;
    for (std::string* line : lines) {
        if (start >= plain.size()) break;
        std::size_t end = plain.find('\n', start);
        const std::size_t next = (end == std::string::npos) ? plain.size() : end + 1;
        if (end == std::string::npos) end = plain.size();
        if (end > start && plain[end - 1] == '\r') --end;
        line->assign(plain, start, end - start);
        start = next;
    }
    return true;
}

bool IsVersionText(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        unsigned value = 0;
        std::size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            value = value * 10u + static_cast<unsigned>(text[i] - '0');
            if (digits >= 5 || value > 65535u) return false;
        }
        if (digits == 0) return false;
        ++parts;
        if (i == text.size()) return parts <= 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

namespace {

UpdateDecision Outcome(UpdateOutcome outcome, const char* message) {
    UpdateDecision decision;
    decision.outcome = outcome;
    decision.messageText = message;
    return decision;
}

bool StartsWithHttp(const std::string& text) {
    return text.compare(0, 4, "http") == 0;
}

}  // namespace

UpdateDecision DecideUpdate(int status, const std::string& body, bool oversized,
                            const std::string& requestUrl, const std::string& currentVersion,
                            const std::string& serverBase) {
    std::string plain;
    UpdateReply reply;
    if (status != 200 || oversized || body.empty() ||
        !UnscrambleReply(body, RequestTarget(requestUrl), plain) || !SplitReply(plain, reply) ||
        !IsVersionText(reply.version)) {
        return Outcome(UpdateOutcome::kCannotGetUpdates, update_text::kCannotGetUpdates);
    }
    if (CVersionInfo(reply.version.c_str()).Compare(CVersionInfo(currentVersion.c_str())) <= 0) {
        return Outcome(UpdateOutcome::kNotNewer, update_text::kNewerNotAvailable);
    }
    // A newer version keeps the not-available message unless its download URL is accepted; the
    // notes URL is judged on its own.
    UpdateDecision decision = Outcome(UpdateOutcome::kNewer, update_text::kNewNotAvailable);
    decision.newVersion = reply.version;
    if (StartsWithHttp(reply.notesUrl) && IsServerFileUrl(reply.notesUrl, serverBase, ".txt")) {
        decision.notesUrl = reply.notesUrl;
    }
    if (StartsWithHttp(reply.downloadUrl) &&
        IsServerFileUrl(reply.downloadUrl, serverBase, ".zip")) {
        decision.downloadUrl = reply.downloadUrl;
        decision.messageText = std::string(update_text::kNewVersionPrefix) + reply.version +
                               update_text::kNewVersionSuffix;
    }
    return decision;
}

namespace {

bool IsHtmlErrorPage(const std::string& text) {
    static const char kDoctype[] = "<!doctype";
    std::size_t i = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The match ignores case and leading whitespace, after an optional three-byte marker; any body
    // that does not start with a doctype is taken as notes.
    for (std::size_t k = 0; kDoctype[k] != '\0'; ++k, ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    static_cast<unsigned char>(kDoctype[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ReleaseNotesText(bool fetched, int status, const std::string& body) {
    if (!fetched || status != 200 || body.empty() || IsHtmlErrorPage(body)) {
        return update_text::kNoReleaseNotes;
    }
    std::string text;
    const std::size_t end = body.size() < kMaxReplyBytes ? body.size() : kMaxReplyBytes;
    text.reserve(end + end / 16);
    for (std::size_t i = 0; i < end; ++i) {
        const char c = body[i];
        if (c == '\0') continue;
        // Bare line feeds become CR LF and NULs are dropped, so "a\nb\r\nc" becomes "a\r\nb\r\nc";
        // the body is cut at kMaxReplyBytes.
        if (c == '\n' && (i == 0 || body[i - 1] != '\r')) text += '\r';
        text += c;
    }
    return text;
}

}  // namespace update
