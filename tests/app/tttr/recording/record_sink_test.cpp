// The data file's sink writes a long recording behind an odd-sized header that is
// still in the stream's buffer, lets the pages far behind the end go from the page
// cache, and the file still holds exactly the header, every block in order, and a
// header patched afterwards through the same stream.
#include "record_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "recorder_fixture.h"

namespace {

TEST(FileRecordSink, LongRecordingKeepsEveryByteAndTheHeaderPatch) {
    const std::string folder = NewTestFolder("ts770sink");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/run.btu";
    std::FILE* file = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(file, nullptr);

    std::vector<char> header(5309, 'h');  // not a multiple of any page size
    ASSERT_EQ(std::fwrite(header.data(), 1, header.size(), file), header.size());
    constexpr size_t kBlock = size_t{1} << 20;  // records: 4 MiB
    constexpr int kBlocks = 24;                 // well past the bytes written behind
    constexpr size_t kLast = 12345;             // a short last block, like a run's last read
    std::vector<uint32_t> base(kBlock);
    for (size_t i = 0; i < kBlock; ++i) base[i] = static_cast<uint32_t>(i * 2654435761u);
    std::vector<uint32_t> block;
    // Block b: the base with b at its two ends.
    auto makeBlock = [&base, &block](int b, size_t count) {
        block.assign(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(count));
        block.front() = block.back() = static_cast<uint32_t>(b);
    };
    FileRecordSink sink(file, int64_t{16} << 20);  // pages let go 16 MiB behind
    for (int b = 0; b < kBlocks; ++b) {
        const size_t count = b + 1 < kBlocks ? kBlock : kLast;
        makeBlock(b, count);
        ASSERT_EQ(sink.Write(block.data(), count), count);
    }
    // The header patch of the run's end: over pages written long ago.
    ASSERT_EQ(std::fseek(file, 4000, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("patched", 1, 7, file), 7u);
    std::memcpy(header.data() + 4000, "patched", 7);
    ASSERT_EQ(std::fclose(file), 0);

    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> read(header.size());
    ASSERT_EQ(std::fread(read.data(), 1, read.size(), in), read.size());
    EXPECT_TRUE(read == header);
    std::vector<uint32_t> readBlock(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
        SCOPED_TRACE(b);
        const size_t count = b + 1 < kBlocks ? kBlock : kLast;
        makeBlock(b, count);
        ASSERT_EQ(std::fread(readBlock.data(), 4, count, in), count);
        EXPECT_EQ(std::memcmp(readBlock.data(), block.data(), count * 4), 0);
    }
    EXPECT_EQ(std::fgetc(in), EOF);  // nothing more
    std::fclose(in);
    std::filesystem::remove_all(folder);
}

TEST(FileRecordSink, NoFileWritesNothing) {
    FileRecordSink sink(nullptr);
    const uint32_t records[2] = {1, 2};
    EXPECT_EQ(sink.Write(records, 2), 0u);
}

}  // namespace
