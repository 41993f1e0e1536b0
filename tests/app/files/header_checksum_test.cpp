// The header checksum: written over the header with the origin value in place of
// the first two bytes, verified by the reader, and any changed header byte caught.
#include "header_checksum.h"

#include <gtest/gtest.h>

#include <vector>

#include "crc32.h"
#include "file_pos.h"
#include "tagged_file.h"
#include "tff_test_util.h"

using tfftest::TempFile;

namespace {

class HeaderChecksumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FILE* f = temp_.Open("wb+");
        ASSERT_NE(f, nullptr);
        headerLength_ = tfftest::WriteSampleHeader(f);
        temp_.Close();
        bytes_ = temp_.ReadAll();
        ASSERT_GT(bytes_.size(), static_cast<size_t>(headerLength_));
        P_ = static_cast<size_t>(headerLength_);
    }
    // Verifies the checksum of the given file bytes as the reader does, positioned
    // just after Header_End.
    int Verify(const std::vector<uint8_t>& bytes) {
        // One stream serves every call (the byte vectors all have the file's length).
        if (verifyFile_ == nullptr) verifyFile_ = verify_.Open("wb+");
        FILE* f = verifyFile_;
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(FileSeek64(f, 0));
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        EXPECT_TRUE(FileSeek64(f, headerLength_));
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[P_ - 8 + static_cast<size_t>(i)];
        int result = VerifyFileChecksum(f, static_cast<int64_t>(value));
        EXPECT_EQ(FileTell64(f), headerLength_);  // where the data begin
        return result;
    }

    TempFile temp_{"checksum"};
    TempFile check_{"checksum_check"};
    TempFile verify_{"checksum_verify"};
    FILE* verifyFile_ = nullptr;
    std::vector<uint8_t> bytes_;
    int64_t headerLength_ = 0;
    size_t P_ = 0;
};

TEST_F(HeaderChecksumTest, StoredInTheUpperHalfOfHeaderEndsValue) {
    std::vector<uint8_t> covered(bytes_.begin(), bytes_.begin() + static_cast<long>(P_ - 4));
    covered[0] = static_cast<uint8_t>(kChecksumOrigin);
    covered[1] = static_cast<uint8_t>(kChecksumOrigin >> 8);
    uint32_t crc = Crc32(covered.data(), static_cast<unsigned>(covered.size()));
    uint32_t stored =
        static_cast<uint32_t>(bytes_[P_ - 4] | (bytes_[P_ - 3] << 8) | (bytes_[P_ - 2] << 16) |
                              (static_cast<uint32_t>(bytes_[P_ - 1]) << 24));
    EXPECT_EQ(stored, crc);
    EXPECT_EQ(HeaderChecksum(bytes_.data(), headerLength_), crc);
    for (size_t i = P_ - 8; i < P_ - 4; ++i) EXPECT_EQ(bytes_[i], 0) << i;
    EXPECT_EQ(Verify(bytes_), 1);
}

TEST_F(HeaderChecksumTest, AnyChangedHeaderByteAfterTheFirstTwoIsCaught) {
    for (size_t at = 0; at < P_; ++at) {
        std::vector<uint8_t> changed = bytes_;
        changed[at] ^= 0x20;
        EXPECT_EQ(Verify(changed), at < 2 ? 1 : 0) << "byte " << at;
    }
}

TEST_F(HeaderChecksumTest, DataAfterTheHeaderIsNotCovered) {
    std::vector<uint8_t> changed = bytes_;
    for (size_t at = P_; at < changed.size(); ++at) changed[at] ^= 0xFF;
    EXPECT_EQ(Verify(changed), 1);
}

TEST_F(HeaderChecksumTest, AZeroChecksumFails) {
    std::vector<uint8_t> unsummed = bytes_;
    for (size_t i = P_ - 4; i < P_; ++i) unsummed[i] = 0;
    EXPECT_EQ(Verify(unsummed), 0);
}

TEST_F(HeaderChecksumTest, AHeaderLongerThanTheFileDoesNotMatch) {
    std::vector<uint8_t> cut(bytes_.begin(), bytes_.begin() + static_cast<long>(P_));
    check_.WriteAll(cut);
    FILE* f = check_.Open("rb");
    ASSERT_TRUE(FileSeek64(f, headerLength_ + 64));  // beyond the end
    EXPECT_EQ(VerifyFileChecksum(f, 0), 0);
}

TEST_F(HeaderChecksumTest, WriteFailuresAreReported) {
    FILE* f = temp_.Open("rb");  // no writes possible
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteFileChecksum(f, headerLength_), 0);
    f = temp_.Open("rb+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteFileChecksum(f, static_cast<int64_t>(bytes_.size()) + 1), 0);  // beyond the file
    EXPECT_EQ(WriteFileChecksum(f, 63), 0);  // shorter than magic, version and Header_End
    EXPECT_EQ(WriteFileChecksum(nullptr, headerLength_), 0);
    // A sound call rewrites the same checksum and leaves the position at P.
    EXPECT_EQ(WriteFileChecksum(f, headerLength_), 1);
    EXPECT_EQ(FileTell64(f), headerLength_);
    temp_.Close();
    EXPECT_EQ(temp_.ReadAll(), bytes_);
}

}  // namespace
