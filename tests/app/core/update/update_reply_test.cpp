/*
 * Tests how the update reply is decoded and how the update decision is made. The scrambler is
 * checked against fixed vectors and by round trips; SplitReply and IsVersionText are checked for
 * the reply's line and version grammar. DecideUpdate is run over a table of server answers, with
 * each reply sealed by Scrambled for the target of kRequest. ReleaseNotesText is checked for what
 * notes it passes, rewrites or replaces.
 */
#include "update_reply.h"

#include <gtest/gtest.h>

#include "update_scrambler.h"
#include "update_texts.h"
#include "update_url.h"

using update::DecideUpdate;
using update::UpdateOutcome;

TEST(UpdateScrambler, KnownVector) {
    // Worked out by hand from the generator's definition (FNV-1a seed, Galois register).
    const std::string target = "/swurq.php?pn=TS770&sn=1234567&over=1.0.0.0";
    // The output is hex text, two characters per input byte: the 8-byte reply becomes 16
    // characters.
    EXPECT_EQ(update::ScrambleReply("2.1.0.0\n", target), "c9654ac1e51f3054");
    update::UpdateScrambler empty("");
    const uint8_t expected[] = {0xf7, 0xe9, 0xf2, 0x92, 0xc2, 0x71, 0x71, 0x4d};
    for (uint8_t byte : expected) EXPECT_EQ(empty.NextKeyByte(), byte);
}

TEST(UpdateScrambler, RoundTripsAndRefusesMalformedText) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string plain;
    // All 256 byte values survive the round trip, and a trailing CRLF after the hex is tolerated.
    ASSERT_TRUE(update::UnscrambleReply(update::ScrambleReply(all, "/t") + "\r\n", "/t", plain));
    EXPECT_EQ(plain, all);
    // The key stream depends on the request target, so the same text scrambles differently for
    // "/t" and "/u".
    EXPECT_NE(update::ScrambleReply(all, "/t"), update::ScrambleReply(all, "/u"));
    // Uppercase hex decodes the same as lowercase.
    EXPECT_TRUE(update::UnscrambleReply("C9654AC1E51F3054",
                                        "/swurq.php?pn=TS770&sn=1234567&over=1.0.0.0", plain));
    EXPECT_EQ(plain, "2.1.0.0\n");
    // Odd length, non-hex letters, an inner blank and a "0x" prefix are all refused, and the
    // output is left empty on refusal.
    for (const char* bad : {"abc", "zz", "a b0", "0x12"}) {
        EXPECT_FALSE(update::UnscrambleReply(bad, "/t", plain)) << bad;
        EXPECT_TRUE(plain.empty());
    }
}

// Lines may end in LF or CRLF, and anything after the third line is ignored. A single line without
// a newline still gives a version. Empty input and an embedded NUL byte are refused.
TEST(UpdateReply, SplitStopsAfterTheThirdLine) {
    update::UpdateReply reply;
    ASSERT_TRUE(update::SplitReply("2.0\r\nhttps://h/a.zip\nhttps://h/n.txt\nextra\n", reply));
    EXPECT_EQ(reply.version, "2.0");
    EXPECT_EQ(reply.downloadUrl, "https://h/a.zip");
    EXPECT_EQ(reply.notesUrl, "https://h/n.txt");
    ASSERT_TRUE(update::SplitReply("2.0", reply));
    EXPECT_EQ(reply.version, "2.0");
    EXPECT_TRUE(reply.downloadUrl.empty());
    EXPECT_FALSE(update::SplitReply("", reply));
    EXPECT_FALSE(update::SplitReply(std::string("2.0\0x", 5), reply));
}

// From one to four dot-separated numbers, each at most 65535, are accepted. Empty parts, a
// trailing blank, letters, signs and the zero-padded "000001" are refused.
TEST(UpdateReply, VersionText) {
    for (const char* good : {"1", "2.0", "1.2.3.4", "65535.0.0.65535"})
        EXPECT_TRUE(update::IsVersionText(good)) << good;
    for (const char* bad :
         {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "65536", "1.-2", "v2", "2.0 ", "000001"}) {
        EXPECT_FALSE(update::IsVersionText(bad)) << bad;
    }
}

namespace {

const char kBase[] = "https://update.example.com";
const char kRequest[] = "https://update.example.com/swurq.php?pn=TS770&sn=0000000&over=1.2.0.0";

std::string Scrambled(const std::string& plain) {
    return update::ScrambleReply(plain, update::RequestTarget(kRequest));
}

struct OutcomeCase {
    const char* name;
    int status;
    std::string body;
    UpdateOutcome outcome;
    std::string message;
    // Whether the decision must carry the archive URL and the notes URL.
    bool download;
    bool notes;
};

}  // namespace

TEST(UpdateReply, Outcomes) {
    const std::string zip = "https://update.example.com/dl/TS770-1.3.zip";
    const std::string notes = "https://update.example.com/dl/notes.txt";
    const std::string newer = "New software version 1.3 is avaliable!";
    // An ".exe" or an archive on another host still counts as newer but carries no download URL,
    // and the message says nothing is available. The notes URL survives in the ".exe" case. A
    // reply scrambled for a different serial cannot be decoded, so it counts as no updates.
    const OutcomeCase cases[] = {
        {"newer", 200, Scrambled("1.3\n" + zip + "\n" + notes + "\n"), UpdateOutcome::kNewer, newer,
         true, true},
        {"newer, no notes", 200, Scrambled("1.3\n" + zip + "\n"), UpdateOutcome::kNewer, newer,
         true, false},
        {"equal", 200, Scrambled("1.2.0.0\n" + zip + "\n"), UpdateOutcome::kNotNewer,
         "Newer software is not available.", false, false},
        {"older", 200, Scrambled("1.1.9\n" + zip + "\n"), UpdateOutcome::kNotNewer,
         "Newer software is not available.", false, false},
        {".exe", 200, Scrambled("1.3\nhttps://update.example.com/dl/setup.exe\n" + notes + "\n"),
         UpdateOutcome::kNewer, "New software is not available.", false, true},
        {"zip on another host", 200, Scrambled("1.3\nhttps://mirror.example.com/a.zip\n"),
         UpdateOutcome::kNewer, "New software is not available.", false, false},
        {"empty", 200, "", UpdateOutcome::kCannotGetUpdates, "Sorry, cannot get internet updates.",
         false, false},
        {"undecodable", 200, "1.3\n" + zip + "\n", UpdateOutcome::kCannotGetUpdates,
         "Sorry, cannot get internet updates.", false, false},
        {"no version", 200, Scrambled("\n" + zip + "\n"), UpdateOutcome::kCannotGetUpdates,
         "Sorry, cannot get internet updates.", false, false},
        {"status 404", 404, Scrambled("1.3\n" + zip + "\n"), UpdateOutcome::kCannotGetUpdates,
         "Sorry, cannot get internet updates.", false, false},
        {"scrambled for another request", 200,
         update::ScrambleReply("1.3\n" + zip + "\n", "/swurq.php?pn=TS770&sn=1&over=1.2.0.0"),
         UpdateOutcome::kCannotGetUpdates, "Sorry, cannot get internet updates.", false, false},
    };
    for (const auto& c : cases) {
        // false marks the body as not oversized.
        const auto d = DecideUpdate(c.status, c.body, false, kRequest, "1.2.0.0", kBase);
        EXPECT_EQ(d.outcome, c.outcome) << c.name;
        EXPECT_EQ(d.messageText, c.message) << c.name;
        EXPECT_EQ(d.downloadUrl, c.download ? zip : "") << c.name;
        EXPECT_EQ(d.notesUrl, c.notes ? notes : "") << c.name;
    }
    // An oversized body is refused even when it holds a valid newer reply.
    const auto oversized =
        DecideUpdate(200, Scrambled("1.3\n" + zip + "\n"), true, kRequest, "1.2", kBase);
    EXPECT_EQ(oversized.outcome, UpdateOutcome::kCannotGetUpdates);
}

// Bare LF becomes CRLF, NUL bytes are removed and RTF text passes unchanged. An HTML doctype in
// any case, even after leading blanks, a non-200 status, a failed fetch or an empty body all give
// the placeholder. Long notes are cut to 65535 characters.
TEST(UpdateReply, ReleaseNotesArePlainTextOrNothing) {
    EXPECT_EQ(update::ReleaseNotesText(true, 200, "Fixes.\nMore.\r\nEnd"),
              "Fixes.\r\nMore.\r\nEnd");
    EXPECT_EQ(update::ReleaseNotesText(true, 200, std::string("a\0b", 3)), "ab");
    EXPECT_EQ(update::ReleaseNotesText(true, 200, "{\\rtf1 bold}"), "{\\rtf1 bold}");
    const std::string none = "No Release Notes available.";
    EXPECT_EQ(update::ReleaseNotesText(true, 200, "<!DOCTYPE html><html>"), none);
    EXPECT_EQ(update::ReleaseNotesText(true, 200, "\r\n  <!doctype html>"), none);
    EXPECT_EQ(update::ReleaseNotesText(true, 404, "Fixes."), none);
    EXPECT_EQ(update::ReleaseNotesText(false, 200, "Fixes."), none);
    EXPECT_EQ(update::ReleaseNotesText(true, 200, ""), none);
    EXPECT_EQ(update::ReleaseNotesText(true, 200, std::string(70000, 'x')).size(), 65535u);
}
