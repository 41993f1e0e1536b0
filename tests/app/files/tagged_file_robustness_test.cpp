// Damaged and hostile files: a valid file cut at every offset, every header byte
// changed, and tags whose lengths lie. Each is refused with an error; nothing
// crashes, reads out of bounds or allocates from an unchecked length (the
// sanitizer build runs these too).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file_pos.h"
#include "tagged_file.h"
#include "tff_test_util.h"

using tfftest::ByteBuilder;
using tfftest::HeaderRead;
using tfftest::TempFile;

namespace {

class TffRobustness : public ::testing::Test {
  protected:
    void SetUp() override {
        FILE* f = sample_.Open("wb+");
        ASSERT_NE(f, nullptr);
        headerLength_ = tfftest::WriteSampleHeader(f);
        sample_.Close();
        bytes_ = sample_.ReadAll();
    }
    // Each file gets a fresh name: rewriting one file over and over is slow on some
    // file systems (a truncated file is flushed on close).
    HeaderRead ReadBytes(const std::vector<uint8_t>& bytes) {
        TempFile file("robust_cut");
        file.WriteAll(bytes);
        FILE* f = file.Open("rb");
        EXPECT_NE(f, nullptr);
        return tfftest::ReadWholeHeader(f, TFF_KIND_HISTOGRAM, 1000);
    }
    // True when a reader would refuse the header: bad magic, no Header_End, or a
    // checksum that does not match.
    static bool Refused(const HeaderRead& h) {
        return h.magic != TFF_OK || h.last != TFF_HEADER_END || h.checksum != 1;
    }

    TempFile sample_{"robust_sample"};
    TempFile work_{"robust_work"};
    std::vector<uint8_t> bytes_;
    int64_t headerLength_ = 0;
};

TEST_F(TffRobustness, ValidFileIsAccepted) {
    HeaderRead h = ReadBytes(bytes_);
    EXPECT_FALSE(Refused(h));
}

TEST_F(TffRobustness, FileCutAtEveryOffset) {
    for (size_t cut = 0; cut < bytes_.size(); ++cut) {
        std::vector<uint8_t> part(bytes_.begin(), bytes_.begin() + static_cast<long>(cut));
        HeaderRead h = ReadBytes(part);
        if (static_cast<int64_t>(cut) < headerLength_) {
            ASSERT_TRUE(Refused(h)) << "cut at " << cut;
            bool magicRefused = h.magic != TFF_OK;
            bool cutTag = h.last == TFF_ERR_TRUNCATED;
            EXPECT_TRUE(magicRefused || cutTag) << "cut at " << cut << " last " << h.last;
        } else {
            EXPECT_FALSE(Refused(h)) << "cut in the data at " << cut;  // the data are not covered
        }
    }
}

TEST_F(TffRobustness, EveryChangedHeaderByteIsRefused) {
    FILE* f = work_.Open("wb+");
    ASSERT_NE(f, nullptr);
    for (size_t at = 0; at < static_cast<size_t>(headerLength_); ++at) {
        for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            std::vector<uint8_t> changed = bytes_;
            changed[at] ^= mask;
            ASSERT_TRUE(FileSeek64(f, 0));
            ASSERT_EQ(std::fwrite(changed.data(), 1, changed.size(), f), changed.size());
            ASSERT_TRUE(FileSeek64(f, 0));
            HeaderRead h = tfftest::ReadWholeHeader(f, TFF_KIND_HISTOGRAM, 1000);
            EXPECT_TRUE(Refused(h)) << "byte " << at << " ^ " << int{mask};
        }
    }
}

TEST_F(TffRobustness, LyingLengthsAreRefusedBeforeAnythingIsAllocated) {
    struct Case {
        const char* name;
        const char* ident;
        uint32_t type;
        uint64_t length;
        size_t dataPresent;
        int expected;
    };
    const Case cases[] = {
        {"huge text", "HW_Type", TagTypeAnsiString, uint64_t{1} << 62, 8, TFF_ERR_BAD_LENGTH},
        {"negative length", "HW_Type", TagTypeAnsiString, static_cast<uint64_t>(-8), 8,
         TFF_ERR_BAD_LENGTH},
        {"largest length", "HW_Type", TagTypeAnsiString, UINT64_MAX >> 1, 8, TFF_ERR_BAD_LENGTH},
        {"beyond the end", "HW_Type", TagTypeAnsiString, 4096, 8, TFF_ERR_TRUNCATED},
        {"unknown tag beyond the end", "Not_Known", TagTypeBlob, 4096, 8, TFF_ERR_TRUNCATED},
        {"wide text beyond the end", "File_Comment", TagTypeWideString, 16, 8, TFF_ERR_TRUNCATED},
        {"exactly to the end", "HW_Type", TagTypeAnsiString, 16, 16, TFF_OK},
    };
    for (const Case& c : cases) {
        ByteBuilder b;
        b.Text("DERURUZ", 8)
            .Text("1.0.00", 8)
            .Head(c.ident, -1, c.type, c.length)
            .Zeros(c.dataPresent);
        work_.WriteAll(b.bytes());
        FILE* f = work_.Open("rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(TffBeginFile(), TFF_OK);
        ASSERT_EQ(TffReadMagic(f, TFF_KIND_HISTOGRAM), TFF_OK);
        TagReadRecord r;
        int result = TffReadTag(f, TFF_KIND_HISTOGRAM, kTffDictVersion, &r);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(TffReadResultIsFatal(result), result != TFF_OK) << c.name;
        EXPECT_LE(r.Data.size(), c.dataPresent) << c.name;
        EXPECT_NE(TffResultText(result), nullptr);
    }
}

TEST_F(TffRobustness, EndlessHeaderIsBoundedByTheCaller) {
    ByteBuilder b;
    b.Text("DERURUZ", 8).Text("1.0.00", 8);
    for (int i = 0; i < 100; ++i) b.Head("Unknown_Filler", -1, TagTypeInt, 0);
    HeaderRead h = ReadBytes(b.bytes());
    EXPECT_EQ(h.results.size(), 101u);  // 100 unknown tags, then the end of the file
    EXPECT_EQ(h.last, TFF_ERR_TRUNCATED);
    EXPECT_TRUE(Refused(h));
}

}  // namespace
