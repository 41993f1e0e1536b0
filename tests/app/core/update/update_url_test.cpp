/*
 * Tests the URL rules for updates. ParseUrl splits scheme, host, port, target and path and refuses
 * unsafe forms; ChooseUpdateServer picks the server base; BuildRequestUrl builds the
 * percent-encoded query. IsServerFileUrl checks that a file URL lies on that base with the
 * expected extension, and ProposedFileName turns a URL into a local file name no longer than 64
 * characters.
 */
#include "update_url.h"

#include <gtest/gtest.h>

using update::BuildRequestUrl;
using update::ChooseUpdateServer;
using update::IsServerFileUrl;
using update::ParsedUrl;
using update::ParseUrl;
using update::ProposedFileName;

TEST(UpdateUrl, ParsesSchemeHostPortAndTarget) {
    ParsedUrl url;
    // The scheme is matched case-insensitively while the host keeps its case. The target includes
    // the query and the path does not.
    ASSERT_TRUE(ParseUrl("HTTPS://Update.Example.com:8443/a/b.zip?x=1", url));
    EXPECT_TRUE(url.secure);
    EXPECT_EQ(url.host, "Update.Example.com");
    EXPECT_EQ(url.port, 8443);
    EXPECT_EQ(url.target, "/a/b.zip?x=1");
    EXPECT_EQ(url.path, "/a/b.zip");
    // A missing port defaults to 80 for http and 443 for https, and a missing path becomes "/".
    ASSERT_TRUE(ParseUrl("http://127.0.0.1", url));
    EXPECT_EQ(url.port, 80);
    EXPECT_EQ(url.target, "/");
    ASSERT_TRUE(ParseUrl("https://h", url));
    EXPECT_EQ(url.port, 443);
}

TEST(UpdateUrl, RefusesUnsafeForms) {
    // Refused: other schemes, user info, blanks, control characters and CRLF, port 0, 65536, empty
    // or non-digit ports, an empty host, fragments, DEL, non-ASCII bytes, scheme-relative form,
    // bracketed IPv6 and empty text.
    const char* const bad[] = {
        "ftp://h/a.zip",
        "https://user@h/a.zip",
        "https://user:pw@h/a.zip",
        "https://h/a b.zip",
        "https://h/a\tb.zip",
        "https://h/a.zip\r\nX: y",
        "https://h:0/a.zip",
        "https://h:65536/a.zip",
        "https://h:/a.zip",
        "https://h:80x/a.zip",
        "https:///a.zip",
        "https://h/a.zip#frag",
        "https://h\x7f/a.zip",
        "https://h/\xc3\xa4.zip",
        "//h/a.zip",
        "https://[::1]/a.zip",
        "",
    };
    ParsedUrl url;
    for (const char* text : bad) EXPECT_FALSE(ParseUrl(text, url)) << text;
}

TEST(UpdateUrl, ServerBaseHttpsByDefaultHttpOnlyOnLoopback) {
    EXPECT_EQ(ChooseUpdateServer(""), update::kDefaultUpdateServer);
    EXPECT_EQ(std::string(update::kDefaultUpdateServer).compare(0, 8, "https://"), 0);
    EXPECT_EQ(ChooseUpdateServer("https://mirror.example.org:444/"),
              "https://mirror.example.org:444");
    EXPECT_EQ(ChooseUpdateServer("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    const char* const refused[] = {"http://example.org", "http://localhost:80", "http://127.0.0.2",
                                   "https://h/path",     "https://u@h",         "not a url"};
    for (const char* text : refused) {
        EXPECT_EQ(ChooseUpdateServer(text), update::kDefaultUpdateServer) << text;
    }
}

TEST(UpdateUrl, RequestUrlEncodesEveryValue) {
    EXPECT_EQ(BuildRequestUrl("https://h", "TS770", "0000000", "1.0.0.0"),
              "https://h/swurq.php?pn=TS770&sn=0000000&over=1.0.0.0");
    // Every value is encoded, with uppercase hex: blank becomes %20, '&' becomes %26, '=' becomes
    // %3D, '/' becomes %2F and byte 0xff becomes %FF.
    EXPECT_EQ(BuildRequestUrl("https://h", "a b&c", "1=2", "x/y\xff"),
              "https://h/swurq.php?pn=a%20b%26c&sn=1%3D2&over=x%2Fy%FF");
    // RequestTarget drops scheme, host and port and keeps path and query.
    EXPECT_EQ(update::RequestTarget("https://h:1/swurq.php?pn=A"), "/swurq.php?pn=A");
}

struct ServerFileCase {
    const char* url;
    const char* extension;
    bool accepted;
};

TEST(UpdateUrl, ServerFilesMustBeOnTheUpdateHost) {
    const std::string base = "https://update.example.com";
    // Scheme, host (compared case-insensitively) and effective port must all match the base, so an
    // explicit :443 equals the default. The extension is matched case-insensitively on the path,
    // never the query, and needs a non-empty name in front of it. A host that merely starts with
    // the base host is refused.
    const ServerFileCase cases[] = {
        {"https://update.example.com/v/TS770-2.0.zip", ".zip", true},
        {"https://UPDATE.example.com:443/v/A.ZIP", ".zip", true},
        {"https://update.example.com/notes.TxT", ".txt", true},
        {"https://update.example.com/v/a.zip?token=1", ".zip", true},
        {"https://update.example.com:8443/v/a.zip", ".zip", false},  // other port
        {"http://update.example.com/v/a.zip", ".zip", false},        // other scheme
        {"https://evil.example.com/v/a.zip", ".zip", false},         // other host
        {"https://update.example.com.evil.org/a.zip", ".zip", false},
        {"https://user@update.example.com/a.zip", ".zip", false},  // user name
        {"https://update.example.com/a.exe", ".zip", false},
        {"https://update.example.com/a.zip.exe", ".zip", false},
        {"https://update.example.com/.zip", ".zip", false},
        {"https://update.example.com/a.exe?x=.zip", ".zip", false},
        {"https://update.example.com/a\x01.zip", ".zip", false},  // control character
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsServerFileUrl(c.url, base, c.extension), c.accepted) << c.url;
    EXPECT_TRUE(IsServerFileUrl("http://127.0.0.1:4711/a.zip", "http://127.0.0.1:4711", ".zip"));
    EXPECT_FALSE(IsServerFileUrl("http://127.0.0.1:4712/a.zip", "http://127.0.0.1:4711", ".zip"));
}

TEST(UpdateUrl, ProposedFileNameIsSanitised) {
    // '%' becomes '_', the extension is lowercased, leading dots are dropped and reserved device
    // names get a leading '_'. An empty stem or an unparsable URL gives "update.zip".
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/v/TS770-2.1.zip", "TS770-2.1.zip"},
        {"https://h/v/A%20B.ZIP", "A_20B.zip"},
        {"https://h/v/..%2F..%2Fevil.zip", "_2F.._2Fevil.zip"},
        {"https://h/v/CON.zip", "_CON.zip"},
        {"https://h/v/lpt1.zip", "_lpt1.zip"},
        {"https://h/v/.zip", "update.zip"},
        {"https://h/", "update.zip"},
        {"garbage", "update.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProposedFileName(c.first), c.second) << c.first;
}

// Long names are cut to 64 characters with ".zip", also when a reserved name gets its
// mark or the cut ends on a dot.
TEST(UpdateUrl, ProposedFileNameFitsSixtyFourCharacters) {
    const std::string a60(60, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {std::string(500, 'a'), a60},
        {"con." + std::string(200, 'b'), "_con." + std::string(55, 'b')},
        {"nul." + std::string(56, 'c'), "_nul." + std::string(55, 'c')},
        {std::string(59, 'd') + ".e", std::string(59, 'd')},
        {std::string(59, 'f') + "..g", std::string(59, 'f')},
    };
    for (const auto& c : cases) {
        const std::string name = ProposedFileName("https://h/v/" + c.first + ".zip");
        EXPECT_EQ(name, c.second + ".zip") << c.first;
        EXPECT_LE(name.size(), 64u) << c.first;
    }
}
