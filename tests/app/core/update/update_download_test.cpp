/*
 * Tests the ZipDownload state machine and the content-length checks it relies on. MemorySink
 * stands in for the file: it records the paths passed to Create, Commit and Discard and the bytes
 * written, and it can refuse creation or accept only part of a write. The table test calls Begin,
 * feeds blocks through AddBlock until one returns a status text, optionally calls Abort, and calls
 * Finish only if nothing ended the download. It then checks the final state and message, and
 * whether the ".part" file was committed or discarded. FileSinkTest repeats this with
 * FileDownloadSink in a temporary directory that already holds an "old archive", to show the old
 * file is replaced only on completion.
 */
#include "update_download.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "update_texts.h"

namespace fs = std::filesystem;
using update::ZipDownload;
using State = ZipDownload::State;

// The table pins both bounds as inclusive: "100" and "1000000000" pass, while "99" and
// "1000000001" fail. Surrounding blanks are tolerated, but inner blanks, signs, exponents, hex,
// trailing words and overlong digit runs are refused, even when the digits still mean 100.
TEST(ContentLength, DigitsOnlyWithinBounds) {
    const std::pair<const char*, bool> cases[] = {
        {"100", true},
        {"1000000000", true},
        {" 4096 ", true},
        {"99", false},
        {"1000000001", false},
        {"1e3", false},
        {"+500", false},
        {"-500", false},
        {"", false},
        {"0x100", false},
        {"500 bytes", false},
        {"5 00", false},
        {"99999999999999999999999", false},
        {"00000000000000000100", false},
    };
    for (const auto& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(update::IsAcceptableContentLength(c.first, value), c.second) << c.first;
    }
    uint64_t value = 0;
    // Even the largest value a uint64_t can hold does not parse, so values near the type's limit
    // cannot reach the length checks.
    ASSERT_TRUE(update::ParseContentLength("18446744073709551615", value) == false);
    ASSERT_TRUE(update::ParseContentLength("1000", value));
    EXPECT_EQ(value, 1000u);
}

namespace {

// Records what the download does to its file; can refuse to create or write.
class MemorySink : public update::DownloadSink {
  public:
    // Records the part path and returns canCreate, so a test can make Begin fail before any byte
    // arrives.
    bool Create(const std::string& partPath) override {
        created = partPath;
        return canCreate;
    }
    // Accepts at most writeLimit bytes per call and returns that count. With a limit of 100 and a
    // 200-byte block, 100 bytes are stored and 100 is returned, and the download reports the short
    // write.
    std::size_t Write(const char* data, std::size_t size) override {
        const std::size_t n = size < writeLimit ? size : writeLimit;
        bytes.append(data, n);
        return n;
    }
    // Joins both paths into one string, so one comparison checks the source and the target of the
    // rename.
    bool Commit(const std::string& partPath, const std::string& destination) override {
        committed = partPath + " -> " + destination;
        return true;
    }
    void Discard(const std::string& partPath) override { discarded = partPath; }

    bool canCreate = true;
    // SIZE_MAX means every write is taken whole.
    std::size_t writeLimit = SIZE_MAX;
    std::string created, bytes, committed, discarded;
};

// Fills the buffer with 'z' after a leading "PK", the two bytes the machine checks. The size must
// be at least 2 or the index writes go out of range.
std::string Zip(std::size_t size) {
    std::string data(size, 'z');
    data[0] = 'P';
    data[1] = 'K';
    return data;
}

}  // namespace

// One row of the table: blocks are fed in order, announced is the length passed to Begin, and
// abortAfterFirst calls Abort once the first block is accepted.
struct DownloadCase {
    const char* name;
    std::vector<std::string> blocks;
    uint64_t announced;
    std::size_t writeLimit;
    bool abortAfterFirst;
    State state;
    const char* text;
};

TEST(ZipDownloadMachine, Table) {
    const std::string zip = Zip(200);
    // "1-byte first block" and "P then not K" show the PK check spanning blocks: a lone 'P' is
    // accepted and the next block's first byte must be 'K'. "overrun" sends 201 bytes against 200,
    // "overrun in one block" sends 200 against 150, and "truncation" stops one byte short, so it
    // only fails in Finish.
    const DownloadCase cases[] = {
        {"complete",
         {zip.substr(0, 150), zip.substr(150)},
         200,
         SIZE_MAX,
         false,
         State::kCompleted,
         "DOWNLOAD COMPLETED."},
        {"1-byte first block",
         {"P", zip.substr(1)},
         200,
         SIZE_MAX,
         false,
         State::kCompleted,
         "DOWNLOAD COMPLETED."},
        {"no PK",
         {"MZ" + zip.substr(2)},
         200,
         SIZE_MAX,
         false,
         State::kFailed,
         "Sorry, download failed."},
        {"P then not K",
         {"P", "X" + zip.substr(2)},
         200,
         SIZE_MAX,
         false,
         State::kFailed,
         "Sorry, download failed."},
        {"short write",
         {zip},
         200,
         100,
         false,
         State::kFailed,
         "Cannot write to destination file. Download aborted."},
        {"abort",
         {zip.substr(0, 100), zip.substr(100)},
         200,
         SIZE_MAX,
         true,
         State::kAborted,
         "Download aborted."},
        {"overrun", {zip, "x"}, 200, SIZE_MAX, false, State::kFailed, "Sorry, download failed."},
        {"overrun in one block",
         {zip},
         150,
         SIZE_MAX,
         false,
         State::kFailed,
         "Sorry, download failed."},
        {"truncation",
         {zip.substr(0, 199)},
         200,
         SIZE_MAX,
         false,
         State::kFailed,
         "Sorry, download failed."},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        sink.writeLimit = c.writeLimit;
        ZipDownload download(sink);
        // Begin returns nullptr on success, and the sink must have been asked for the destination
        // path plus ".part".
        ASSERT_EQ(download.Begin("C:\\dl\\new.zip", c.announced), nullptr);
        EXPECT_EQ(sink.created, "C:\\dl\\new.zip.part");
        const char* text = nullptr;
        // The loop stops at the first non-null text because that text ends the download; later
        // blocks are never fed.
        for (std::size_t i = 0; i < c.blocks.size() && text == nullptr; ++i) {
            text = download.AddBlock(c.blocks[i].data(), c.blocks[i].size());
            // Abort runs only after a block was accepted, and its text then stops the loop, so the
            // "abort" case sends just its first 100 bytes.
            if (text == nullptr && c.abortAfterFirst) text = download.Abort();
        }
        // Finish runs only when every block was accepted, which is where a short total is
        // detected.
        if (text == nullptr) text = download.Finish();
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        EXPECT_EQ(download.GetState(), c.state) << c.name;
        // A completed download must have passed every byte, committed the part to the destination
        // and reached 100 percent. Any other end must discard the part and commit nothing.
        if (c.state == State::kCompleted) {
            EXPECT_EQ(sink.bytes, zip) << c.name;
            EXPECT_EQ(sink.committed, "C:\\dl\\new.zip.part -> C:\\dl\\new.zip");
            EXPECT_EQ(download.Progress(), 100);
        } else {
            EXPECT_TRUE(sink.committed.empty()) << c.name;
            EXPECT_EQ(sink.discarded, "C:\\dl\\new.zip.part") << c.name;
        }
    }
}

TEST(ZipDownloadMachine, ProgressIsClampedAndCannotOpenIsReported) {
    MemorySink sink;
    ZipDownload download(sink);
    // A huge announced length keeps the percentage at zero after one full block, which shows
    // Progress uses integer division and does not round up.
    ASSERT_EQ(download.Begin("d.zip", 1000000000), nullptr);
    const std::string zip = Zip(update::kDownloadBlockBytes);
    EXPECT_EQ(download.AddBlock(zip.data(), zip.size()), nullptr);
    EXPECT_EQ(download.Progress(), 0);  // 65534 * 100 / 1e9
    // ReadFailed turns a running download into a failure and returns its text; after that,
    // AddBlock keeps returning the same failure text instead of writing.
    EXPECT_EQ(download.ReadFailed(), std::string("Sorry, download failed."));
    EXPECT_EQ(download.AddBlock("x", 1), std::string("Sorry, download failed."));

    MemorySink refusing;
    refusing.canCreate = false;
    ZipDownload blocked(refusing);
    // When the sink refuses to create the part file, Begin itself returns the error and the state
    // is already kFailed, with no AddBlock needed.
    EXPECT_STREQ(blocked.Begin("d.zip", 500), "Cannot open destination file!");
    EXPECT_EQ(blocked.GetState(), State::kFailed);
}

TEST(ZipDownloadMachine, DestructionWhileRunningDeletesThePartFile) {
    MemorySink sink;
    {
        ZipDownload download(sink);
        // The object leaves scope after one accepted block without Finish or Abort, so discarding
        // the part has to happen in the destructor.
        ASSERT_EQ(download.Begin("d.zip", 500), nullptr);
        ASSERT_EQ(download.AddBlock("PK", 2), nullptr);
    }
    EXPECT_EQ(sink.discarded, "d.zip.part");
}

class FileSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name together give each test its own directory, so tests do
        // not see each other's files.
        dir =
            fs::temp_directory_path() /
            ("ts770-download-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        destination = (dir / "new.zip").string();
        // Seeding the destination with known text lets the tests tell whether it was replaced or
        // left alone.
        std::ofstream(destination, std::ios::binary) << "old archive";
    }
    // remove_all also deletes any ".part" file a failing test left behind.
    void TearDown() override { fs::remove_all(dir); }
    // Reads the whole file in binary mode; a missing file reads as an empty string.
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    std::string destination;
};

TEST_F(FileSinkTest, CompletedDownloadReplacesTheFile) {
    update::FileDownloadSink sink;
    ZipDownload download(sink);
    const std::string zip = Zip(300);
    ASSERT_EQ(download.Begin(destination, 300), nullptr);
    // The part file exists on disk as soon as Begin returns, and it is gone once Finish has
    // renamed it over the destination.
    EXPECT_TRUE(fs::exists(destination + ".part"));
    ASSERT_EQ(download.AddBlock(zip.data(), zip.size()), nullptr);
    EXPECT_STREQ(download.Finish(), "DOWNLOAD COMPLETED.");
    EXPECT_EQ(Read(destination), zip);
    EXPECT_FALSE(fs::exists(destination + ".part"));
}

TEST_F(FileSinkTest, ManyBlocksArriveWholeAndInOrder) {
    update::FileDownloadSink sink;
    ZipDownload download(sink);
    // 3 MiB plus 12345 bytes is not a multiple of the block size, so the last block is shorter.
    // Each byte depends on its position, so a dropped, repeated or reordered block changes the
    // content. The fill starts at index 2 to keep the "PK" header.
    std::string zip = Zip(3 * (1 << 20) + 12345);
    for (std::size_t i = 2; i < zip.size(); ++i) zip[i] = static_cast<char>(i * 131 + i / 7);
    ASSERT_EQ(download.Begin(destination, zip.size()), nullptr);
    for (std::size_t at = 0; at < zip.size(); at += update::kDownloadBlockBytes) {
        // The last block takes only the bytes that remain.
        const std::size_t n = std::min(update::kDownloadBlockBytes, zip.size() - at);
        ASSERT_EQ(download.AddBlock(zip.data() + at, n), nullptr) << at;
    }
    EXPECT_STREQ(download.Finish(), "DOWNLOAD COMPLETED.");
    EXPECT_TRUE(Read(destination) == zip);
}

TEST_F(FileSinkTest, FailedOrAbortedDownloadKeepsTheOldFile) {
    // The first pass ends with Finish after 5 of 300 announced bytes, which fails as truncation;
    // the second pass ends with Abort. Both must leave the old archive and no part file.
    for (int abort = 0; abort < 2; ++abort) {
        update::FileDownloadSink sink;
        ZipDownload download(sink);
        ASSERT_EQ(download.Begin(destination, 300), nullptr);
        ASSERT_EQ(download.AddBlock("PK123", 5), nullptr);
        if (abort) {
            download.Abort();
        } else {
            download.Finish();
        }
        EXPECT_EQ(Read(destination), "old archive");
        EXPECT_FALSE(fs::exists(destination + ".part"));
    }
}

TEST_F(FileSinkTest, UnwritableDestination) {
    update::FileDownloadSink sink;
    ZipDownload download(sink);
    // The "missing" parent directory does not exist, so the part file cannot be created and Begin
    // reports it at once.
    EXPECT_STREQ(download.Begin((dir / "missing" / "x.zip").string(), 300),
                 "Cannot open destination file!");
}
