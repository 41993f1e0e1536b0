#pragma once
// URLs of the update check: the server address, the request URL, and the checks that
// every address the server sends back must pass before the program fetches it.
//
// Only the update host is ever contacted: an address from a reply must have the
// server's own scheme, host and port, carry no user name, no blank and no control
// character, and its path must end in the expected extension (any case). Plain
// http:// is accepted for the loopback address 127.0.0.1 only.

#include <cstdint>
#include <string>

namespace update {

// The update server built into the program.
inline constexpr const char kDefaultUpdateServer[] = "https://update.brondvale.example";

struct ParsedUrl {
    bool secure = false;  // https
    std::string host;     // as written, without brackets or port
    uint16_t port = 0;    // explicit or the scheme's default
    std::string target;   // path and query, always starting with "/"
    std::string path;     // target without the query
};

// Parses an absolute http:// or https:// URL. Refuses a user name, a fragment,
// blanks, control characters and non-ASCII bytes, an empty host, and a port that is
// not 1..65535.
bool ParseUrl(const std::string& text, ParsedUrl& url);

// The server address the program uses: the profile's override when it is a valid
// base (https:// anywhere, http:// only on 127.0.0.1, no path beyond "/"), else the
// built-in one. The result has no trailing "/".
std::string ChooseUpdateServer(const std::string& profileOverride);
bool IsAcceptableServerBase(const std::string& base);

// Unreserved characters stay, everything else becomes %XX (upper-case hex).
std::string PercentEncode(const std::string& value);

// base + "/swurq.php?pn=" + product + "&sn=" + serial + "&over=" + version, each
// value percent-encoded.
std::string BuildRequestUrl(const std::string& base, const std::string& product,
                            const std::string& serial, const std::string& version);

// The request target (path and query) of a URL, or "" when it does not parse.
std::string RequestTarget(const std::string& url);

// True when url is on the same scheme, host and port as base and its path ends in
// extension (compared without regard to case).
bool IsOnUpdateHost(const std::string& url, const std::string& base);
bool IsServerFileUrl(const std::string& url, const std::string& base, const char* extension);

// The file name the save dialog proposes: the last path segment of the URL, reduced
// to letters, digits, '.', '-' and '_', never a reserved device name, never starting
// with a dot, at most 64 characters, always ending in ".zip".
std::string ProposedFileName(const std::string& url);

}  // namespace update
