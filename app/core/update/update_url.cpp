/*
 * Parses http and https URLs into scheme, host, port and target under a strict character check.
 * Every decision about addresses builds on that parser: which server base to use, the request URL
 * and its target, whether an address from a reply is on the update host, and the file name
 * proposed for saving. Scheme, host and extension are compared without regard to case. Ports are
 * compared after the scheme's default has filled in any port that is not written.
 */
#include "update_url.h"

#include <cctype>
#include <cstring>

namespace update {
namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    // The length is checked first, so the loop never reads past either string.
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    // substr is only taken once text is long enough, so it cannot throw for being out of range.
    return text.size() >= n && EqualsNoCase(text.substr(text.size() - n), suffix);
}

bool IsCleanChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Excludes the blank, every control byte, DEL and every byte above 127, so one stray blank or
    // non-ASCII byte rejects the whole URL in ParseUrl.
    return u > 0x20 && u < 0x7F;
}

bool ParsePort(const std::string& digits, uint16_t& port) {
    // More than five digits is refused before summing, so value stays at most 99999 and cannot
    // wrap; "0" and "65536" then fail the range check.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10u + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535u) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

// Splits "host[:port]" (no brackets: IPv6 literals are not used by the update host).
bool ParseAuthority(const std::string& authority, ParsedUrl& url) {
    const std::size_t colon = authority.find(':');
    // With no colon, find gives npos and substr takes the whole authority as the host.
    url.host = authority.substr(0, colon);
    if (url.host.empty()) return false;
    for (char c : url.host) {
        if (!IsHostChar(c)) return false;
    }
    if (colon == std::string::npos) return true;
    // An empty port after the colon, as in "host:", fails in ParsePort.
    return ParsePort(authority.substr(colon + 1), url.port);
}

}  // namespace

bool ParseUrl(const std::string& text, ParsedUrl& url) {
    // Reset first, so a failed parse never leaves fields from an earlier URL.
    url = ParsedUrl{};
    for (char c : text) {
        if (!IsCleanChar(c)) return false;
    }
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) return false;
    const std::string scheme = text.substr(0, schemeEnd);
    if (EqualsNoCase(scheme, "https")) {
        url.secure = true;
        url.port = 443;
    } else if (EqualsNoCase(scheme, "http")) {
        url.port = 80;
    } else {
        return false;
    }
    const std::size_t hostStart = schemeEnd + 3;
    const std::size_t slash = text.find_first_of("/?#", hostStart);
    // When slash is npos, the subtraction wraps to a huge count and substr takes the rest of the
    // text.
    const std::string authority = text.substr(hostStart, slash - hostStart);
    if (authority.find('@') != std::string::npos) return false;
    if (!ParseAuthority(authority, url)) return false;
    url.target = (slash == std::string::npos) ? std::string("/") : text.substr(slash);
    if (url.target[0] != '/') return false;
    if (url.target.find('#') != std::string::npos) return false;
    url.path = url.target.substr(0, url.target.find('?'));
    return true;
}

bool IsAcceptableServerBase(const std::string& base) {
    ParsedUrl url;
    if (!ParseUrl(base, url)) return false;
    if (url.target != "/") return false;
    return url.secure || url.host == "127.0.0.1";
}

std::string ChooseUpdateServer(const std::string& profileOverride) {
    std::string base = IsAcceptableServerBase(profileOverride) ? profileOverride
                                                               : std::string(kDefaultUpdateServer);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string PercentEncode(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

std::string BuildRequestUrl(const std::string& base, const std::string& product,
                            const std::string& serial, const std::string& version) {
    // The values are encoded, so an '&' or '=' inside one cannot add query parameters.
    return base + "/swurq.php?pn=" + PercentEncode(product) + "&sn=" + PercentEncode(serial) +
           "&over=" + PercentEncode(version);
}

std::string RequestTarget(const std::string& url) {
    ParsedUrl parsed;
    return ParseUrl(url, parsed) ? parsed.target : std::string();
}

bool IsOnUpdateHost(const std::string& url, const std::string& base) {
    ParsedUrl candidate;
    ParsedUrl server;
    if (!ParseUrl(url, candidate) || !ParseUrl(base, server)) return false;
    return candidate.secure == server.secure && EqualsNoCase(candidate.host, server.host.c_str()) &&
           candidate.port == server.port;
}

bool IsServerFileUrl(const std::string& url, const std::string& base, const char* extension) {
    ParsedUrl parsed;
    if (!ParseUrl(url, parsed) || !IsOnUpdateHost(url, base)) return false;
    // rfind always finds a slash because path starts with '/'. The size check refuses a name that
    // is nothing but the extension.
    const std::string name = parsed.path.substr(parsed.path.rfind('/') + 1);
    return EndsWithNoCase(name, extension) && name.size() > std::strlen(extension);
}

namespace {

// 64 characters with ".zip".
constexpr size_t kProposedStemLimit = 60;

bool IsReservedDeviceName(const std::string& name) {
    // Only the part before the first dot counts, so "con.txt" and "CON" are both reserved.
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const kNames[] = {"con", "prn", "aux", "nul"};
    for (const char* reserved : kNames) {
        if (stem == reserved) return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string ProposedFileName(const std::string& url) {
    ParsedUrl parsed;
    std::string segment;
    if (ParseUrl(url, parsed)) segment = parsed.path.substr(parsed.path.rfind('/') + 1);
    std::string name;
    for (char c : segment) {
        const auto u = static_cast<unsigned char>(c);
        // Any other byte becomes '_', including the '%' of an encoded character.
        name += (std::isalnum(u) || c == '.' || c == '-' || c == '_') ? c : '_';
    }
    if (EndsWithNoCase(name, ".zip")) name.resize(name.size() - 4);
    while (!name.empty() && (name.front() == '.' || name.front() == '-')) name.erase(0, 1);
    // The mark of a reserved name counts toward the length, and a cut may leave a dot
    // at the end, so both come before the last trim.
    if (IsReservedDeviceName(name)) name.insert(0, "_");
    // 60 characters plus ".zip" keeps the result at 64 characters at most.
    if (name.size() > kProposedStemLimit) name.resize(kProposedStemLimit);
    while (!name.empty() && name.back() == '.') name.pop_back();
    // A URL that does not parse, or a name made only of dots and dashes, falls back to "update".
    if (name.empty()) name = "update";
    return name + ".zip";
}

}  // namespace update
