// The data file's sink writes a long recording behind an odd-sized header that is
// still in the stream's buffer, lets the pages far behind the end go from the page
// cache, and the file still holds exactly the header, every block in order, and a
// header patched afterwards through the same stream.
#include "record_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "recorder_fixture.h"

namespace {

TEST(FileRecordSink, LongRecordingKeepsEveryByteAndTheHeaderPatch) {
    const std::string folder = NewTestFolder("ts770sink");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/run.btu";
    std::FILE* file = std::fopen(path.c_str(), "wb+");
    ASSERT_NE(file, nullptr);

    std::vector<char> expected(5309, 'h');  // not a multiple of any page size
    ASSERT_EQ(std::fwrite(expected.data(), 1, expected.size(), file), expected.size());
    constexpr size_t kBlock = size_t{1} << 20;  // records: 4 MiB
    constexpr int kBlocks = 24;                 // well past the bytes written behind
    std::vector<uint32_t> block(kBlock);
    FileRecordSink sink(file);
    for (int b = 0; b < kBlocks; ++b) {
        // The last block is short, like a run's last read.
        const size_t count = b + 1 < kBlocks ? kBlock : 12345;
        for (size_t i = 0; i < count; ++i) block[i] = static_cast<uint32_t>(b * kBlock + i);
        ASSERT_EQ(sink.Write(block.data(), count), count);
        const char* bytes = reinterpret_cast<const char*>(block.data());
        expected.insert(expected.end(), bytes, bytes + count * 4);
    }
    // The header patch of the run's end: over pages written long ago.
    ASSERT_EQ(std::fseek(file, 4000, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("patched", 1, 7, file), 7u);
    std::copy_n("patched", 7, expected.begin() + 4000);
    ASSERT_EQ(std::fclose(file), 0);

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> actual((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
    in.close();
    std::filesystem::remove_all(folder);
}

TEST(FileRecordSink, NoFileWritesNothing) {
    FileRecordSink sink(nullptr);
    const uint32_t records[2] = {1, 2};
    EXPECT_EQ(sink.Write(records, 2), 0u);
}

}  // namespace
