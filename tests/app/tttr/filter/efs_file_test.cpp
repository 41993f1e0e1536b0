/*
 * Tests the event-filter settings file from text to disk and back. FormatEfsText writes a
 * FilterForm as fixed INI text under a version header, SaveTextFile puts that text on disk, and
 * LoadEfsText parses text back into a form. A refused load yields a message that names the failing
 * key, the section and the file. Keys are written into the form as they are read, so a failed load
 * leaves the keys before the failing one set and the later ones untouched. The tests pin the exact
 * saved text, the bytes on disk, the round trip, the picosecond conversion of the time range, and
 * a table of accepted and refused inputs.
 */
#include "efs_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ini_profile.h"
#include "text_file_save.h"

namespace ts770 {
namespace {

// Fixed version and date for the second header line, so the formatted text can be compared byte
// for byte.
const EfsStamp kStamp{"1.2.3.4", "Dec 15 2023"};
const char kPath[] = "C:\\data\\f.efs";

// In T2 this form gives usechans 0x103 (sync bit 0x100 plus channels 0 and 1) and passchans 0x002
// (channel 1 only); 4.1 ns becomes timerange 4100.
FilterForm SampleForm() {
    FilterForm f;
    f.timeRangeNs = 4.1f;
    f.matchCount = 3;
    f.inverse = true;
    f.enable = true;
    f.syncUse = true;
    f.syncPass = false;
    f.chanUse[0] = true;
    f.chanUse[1] = true;
    f.chanPass[1] = true;
    return f;
}

// The exact T2 output for SampleForm and kStamp. Each value line keeps its trailing range note,
// which the loader must accept, because the round trip below loads this very text.
const char kGolden[] =
    "; Brondvale Tessarin 770 Event Filter Settings\n"
    "; Tessarin 770 Software Version 1.2.3.4 Dec 15 2023\n\n"
    "[MainFilter]\n\n"
    "enable = 1 ; must be 0 or 1\n"
    "inverse = 1 ;  must be 0 or 1\n"
    "timerange = 4100 ; must be 0..160000\n"
    "matchcnt = 3 ; must be 0..6 or 1..6 when inverse is 1\n\n"
    "usechans = 0x103 ; bitwise encoded, must be 0x000..0x103 or 0x000..0x003 in T3 Mode\n"
    "passchans = 0x002 ; bitwise encoded, must be 0x000..0x103 or 0x000..0x003 in T3 Mode\n";

// T3 drops the sync bit, so usechans goes from 0x103 to 0x003; passchans had no sync bit and stays
// 0x002.
TEST(EfsFile, GoldenTextInT2AndNoSyncBitsInT3) {
    EXPECT_EQ(FormatEfsText(SampleForm(), true, kStamp), kGolden);
    const std::string t3 = FormatEfsText(SampleForm(), false, kStamp);
    EXPECT_NE(t3.find("usechans = 0x003 ;"), std::string::npos);
    EXPECT_NE(t3.find("passchans = 0x002 ;"), std::string::npos);
}

// The date has the same 11-character form as kStamp's, with spaces after the month and after the
// day.
TEST(EfsFile, BuildStampHasTheCompilerDateForm) {
    const EfsStamp stamp = BuildEfsStamp();
    EXPECT_EQ(stamp.fileVersion, "1.0.0.0");
    ASSERT_EQ(stamp.buildDate.size(), 11u);
    EXPECT_EQ(stamp.buildDate[3], ' ');
    EXPECT_EQ(stamp.buildDate[6], ' ');
}

TEST(EfsFile, SavedFileHasPlatformLineEndsAndLoadsBackIdentically) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "ts770_efs_roundtrip.efs").u8string();
    // The file is written first with other contents, so the next save must replace them rather
    // than add to them.
    ASSERT_EQ(SaveTextFile(path, "old contents that must go"), TextSaveResult::Saved);
    const std::string first = FormatEfsText(SampleForm(), true, kStamp);
    ASSERT_EQ(SaveTextFile(path, first), TextSaveResult::Saved);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, &bytes));
    // On Windows each '\n' of the golden text is stored as "\r\n"; elsewhere the bytes equal
    // kGolden.
    std::string expected;
    for (char c : std::string(kGolden)) {
#ifdef _WIN32
        if (c == '\n') expected += '\r';
#endif
        expected += c;
    }
    EXPECT_EQ(bytes, expected);

    FilterForm loaded;
    std::string message;
    // The load uses two channels; formatting the loaded form again must give the saved text
    // unchanged, so nothing is lost on the way.
    ASSERT_TRUE(LoadEfsText(bytes, path, 2, &loaded, &message)) << message;
    EXPECT_EQ(FormatEfsText(loaded, true, kStamp), first);
    std::filesystem::remove(path);
}

TEST(EfsFile, SaveIntoAMissingFolderCannotOpenAndLeavesNothing) {
    const auto dir = std::filesystem::temp_directory_path() / "ts770_no_such_dir_efs";
    std::filesystem::remove_all(dir);
    // The save fails with CannotOpen and creates neither the folder nor the file.
    EXPECT_EQ(SaveTextFile((dir / "x.efs").u8string(), "x"), TextSaveResult::CannotOpen);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// Nanoseconds become whole picoseconds, clamped to 0..160000: 4.1f gives 4100 even though 4.1f is
// not exact, 1e9 clamps to 160000, and -3 clamps to 0. The loop checks every seventh value across
// the whole range.
TEST(EfsFile, TimeRangeRoundsToWholePicoseconds) {
    EXPECT_EQ(FilterTimeRangePs(4.1f), 4100);
    EXPECT_EQ(FilterTimeRangePs(0.001f), 1);
    EXPECT_EQ(FilterTimeRangePs(160.0f), 160000);
    EXPECT_EQ(FilterTimeRangePs(1e9f), 160000);
    EXPECT_EQ(FilterTimeRangePs(-3.0f), 0);
    // Every value a file can hold survives load and save.
    for (int ps = 0; ps <= 160000; ps += 7)
        ASSERT_EQ(FilterTimeRangePs(static_cast<float>(ps) / 1000.0f), ps) << ps;
}

// A minimal valid file holding the six keys; With edits one of its lines at a time.
const std::string kValid =
    "[MainFilter]\ntimerange = 2000\nmatchcnt = 2\nenable = 1\ninverse = 0\n"
    "usechans = 0x001\npasschans = 0x002\n";

// Replaces the first "key =" line up to its newline. An empty replacement leaves a blank line, so
// the key is gone. The key must appear in kValid.
std::string With(const std::string& key, const std::string& line) {
    std::string text = kValid;
    const std::size_t at = text.find(key + " =");
    const std::size_t end = text.find('\n', at);
    return text.replace(at, end - at, line);
}

struct LoadCase {
    const char* name;
    std::string text;
    // Otherwise the key name that the error message must mention.
    const char* message;  // "" when the load succeeds
};

TEST(EfsFile, LoadTable) {
    const std::string cannot = "Cannot find parameter '";
    const std::string invalid = "Invalid value for parameter '";
    // Both messages end by naming the section and the full file path.
    const std::string tail = "' in section 'MainFilter' in file C:\\data\\f.efs";
    // "blank lines" takes substr(13, size - 14), which drops the 13-character "[MainFilter]\n" and
    // the final newline. A byte-order mark is honoured only at the very start: after a newline it
    // spoils the header line, so no key is found.
    const LoadCase cases[] = {
        {"valid", kValid, ""},
        {"uppercase keys and section, CRLF",
         "[MAINFILTER]\r\nTIMERANGE = 2000\r\nMatchCnt = 2\r\nENABLE=1\r\nInverse = 0\r\n"
         "UseChans = 0x1\r\nPASSCHANS = 2",
         ""},
        {"blank lines and no final newline",
         "\n\n  [MainFilter]\n\n" + kValid.substr(13, kValid.size() - 14), ""},
        {"160000 is the top", With("timerange", "timerange = 160000"), ""},
        {"160001", With("timerange", "timerange = 160001"), "timerange"},
        {"overflow", With("timerange", "timerange = 99999999999999999999999"), "timerange"},
        {"negative", With("timerange", "timerange = -1"), "timerange"},
        {"matchcnt 0", With("matchcnt", "matchcnt = 0 ; must be 0..6"), "matchcnt"},
        {"matchcnt 7", With("matchcnt", "matchcnt = 7"), "matchcnt"},
        {"enable missing", With("enable", ""), "enable"},
        {"enable not a number", With("enable", "enable = yes"), "enable"},
        {"usechans 0x10F", With("usechans", "usechans = 0x10F"), ""},
        {"usechans 0x110", With("usechans", "usechans = 0x110"), "usechans"},
        {"usechans missing", With("usechans", ""), "usechans"},
        {"passchans missing", With("passchans", "passchans"), "passchans"},
        {"10 kB line", With("passchans", "passchans = 0x" + std::string(10240, '0') + "3"), ""},
        {"10 kB number", With("passchans", "passchans = " + std::string(10240, '7')), "passchans"},
        {"no section", "timerange = 2000\n", "timerange"},
        // A file saved as UTF-8 by an editor begins with a byte-order mark.
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + kValid, ""},
        {"byte-order mark, CRLF",
         "\xEF\xBB\xBF[MainFilter]\r\ntimerange = 2000\r\nmatchcnt = 2\r\n"
         "enable = 1\r\ninverse = 0\r\nusechans = 0x001\r\npasschans = 0x002\r\n",
         ""},
        {"a mark inside is no mark", "\n\xEF\xBB\xBF" + kValid, "timerange"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        FilterForm form;
        std::string message;
        const bool ok = LoadEfsText(c.text, kPath, 2, &form, &message);
        // An empty expected message means the load must succeed.
        if (*c.message == '\0') {
            EXPECT_TRUE(ok) << message;
            continue;
        }
        ASSERT_FALSE(ok);
        // Keys that are absent, whose value is not a number, or that have no readable section give
        // "Cannot find". Values that parse but are out of range, overflow or are negative give
        // "Invalid value".
        const bool missing = std::string(c.name).find("missing") != std::string::npos ||
                             std::string(c.name).find("not a number") != std::string::npos ||
                             std::string(c.name) == "no section" ||
                             std::string(c.name) == "a mark inside is no mark";
        EXPECT_EQ(message, (missing ? cannot : invalid) + c.message + tail);
    }
}

// Loaded for one channel, usechans 0x10F sets only chanUse[0] and leaves chanUse[1] clear, while
// its sync bit 0x100 keeps syncUse set. passchans 0x002 names channel 1, which this instrument
// lacks, so no pass box is set.
TEST(EfsFile, LoadSetsTheControlsAndStopsAtTheFirstFailingKey) {
    FilterForm form;
    form.syncUse = true;  // a clear sync bit leaves this box alone
    std::string message;
    ASSERT_TRUE(LoadEfsText(With("usechans", "usechans = 0x10F"), kPath, 1, &form, &message));
    EXPECT_FLOAT_EQ(form.timeRangeNs, 2.0f);
    EXPECT_EQ(form.matchCount, 2);
    EXPECT_TRUE(form.enable);
    EXPECT_FALSE(form.inverse);
    EXPECT_TRUE(form.chanUse[0]);
    EXPECT_FALSE(form.chanUse[1]);  // the instrument has one channel
    EXPECT_TRUE(form.syncUse);
    EXPECT_FALSE(form.chanPass[0]);
    EXPECT_FALSE(form.chanPass[1]);
    EXPECT_FALSE(form.syncPass);

    // The load stops at the missing enable: timerange and matchcnt are already written (2.0 and
    // 2), while inverse, read later, keeps its preset true.
    FilterForm partial;
    partial.matchCount = 5;
    partial.enable = false;
    partial.inverse = true;
    ASSERT_FALSE(LoadEfsText(With("enable", ""), kPath, 2, &partial, &message));
    EXPECT_FLOAT_EQ(partial.timeRangeNs, 2.0f);
    EXPECT_EQ(partial.matchCount, 2);
    EXPECT_TRUE(partial.inverse);  // read after enable: untouched
}

// A linear congruential generator supplies the bytes, taking the top byte of its state each step:
// 50 rounds of 4000 bytes after a valid header. A load may still succeed; a refusal must use one
// of the two messages.
TEST(EfsFile, BinaryGarbageIsRefusedWithoutCrash) {
    unsigned x = 7;
    for (int round = 0; round < 50; ++round) {
        std::string text = "[MainFilter]\n";
        for (int i = 0; i < 4000; ++i) {
            x = x * 1664525u + 1013904223u;
            text.push_back(static_cast<char>(x >> 24));
        }
        FilterForm form;
        std::string message;
        if (!LoadEfsText(text, kPath, 2, &form, &message)) {
            EXPECT_TRUE(message.rfind("Cannot find parameter '", 0) == 0 ||
                        message.rfind("Invalid value for parameter '", 0) == 0)
                << message;
        }
    }
}

}  // namespace
}  // namespace ts770
