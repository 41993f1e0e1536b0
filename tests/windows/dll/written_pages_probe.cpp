// The recording's file sink under Wine with the host module loaded beside the program
// (as the library loads it at the instrument's opening), for run-written-pages-test.sh:
//
//   written_pages_probe.exe write FILE MIB   a header of odd length and MIB MiB of
//                                            records in 4 MiB blocks through the sink,
//                                            written behind by 16 MiB; prints MB/s
//   written_pages_probe.exe check FILE MIB   the file holds exactly that
//
// By hand, for the sink's pace: a fourth argument sets the distance in MiB, and 0 there
// leaves the host module unloaded (no write-behind, as before it existed); a fifth
// paces the blocks at that many MB/s and prints the time spent inside the writes.
//
// Exit status 0, or 1 with a line that says what failed.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "record_sink.h"

namespace {

constexpr size_t kHeaderBytes = 5309;              // not a multiple of any page size
constexpr size_t kBlockRecords = size_t{1} << 20;  // 4 MiB, as the ring's blocks
constexpr int64_t kBehind = int64_t{16} << 20;

// Block b: every record tells its block and place.
void FillBlock(std::vector<uint32_t>& block, int b) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint32_t>(b) * 2654435761u ^ i;
}

bool LoadHostModule() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
    return LoadLibraryW((folder + L"bvusbhost.dll").c_str()) != nullptr ||
           LoadLibraryW((folder + L"bvusbhost.dll.so").c_str()) != nullptr;
}

int Write(const char* path, int blocks, int64_t behind, double mbps) {
    if (behind > 0 && !LoadHostModule()) {
        std::printf("the host module beside the probe did not load\n");
        return 1;
    }
    std::FILE* file = std::fopen(path, "wb+");
    if (file == nullptr) {
        std::printf("cannot create %s\n", path);
        return 1;
    }
    const std::vector<char> header(kHeaderBytes, 'h');
    std::fwrite(header.data(), 1, header.size(), file);
    FileRecordSink sink(file, behind > 0 ? behind : FileRecordSink::kDefaultWriteBehindBytes);
    std::vector<uint32_t> block(kBlockRecords);
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    const auto start = Clock::now();
    double writing = 0, longest = 0;
    for (int b = 0; b < blocks; ++b) {
        FillBlock(block, b);
        while (mbps > 0 && since(start) < b * 4.194304 / mbps) Sleep(1);
        const auto before = Clock::now();
        if (sink.Write(block.data(), block.size()) != block.size()) {
            std::printf("block %d written short\n", b);
            return 1;
        }
        const double took = since(before);
        writing += took;
        if (took > longest) longest = took;
    }
    const double seconds = since(start);
    std::printf(
        "written %d MiB, %.0f MB/s (with filling the blocks), %.2f s inside the writes "
        "(longest %.3f s)\n",
        blocks * 4, blocks * 4.194304 / seconds, writing, longest);
    return std::fclose(file) == 0 ? 0 : 1;
}

int Check(const char* path, int blocks) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 1;
    std::vector<char> header(kHeaderBytes);
    if (std::fread(header.data(), 1, header.size(), file) != header.size() ||
        header != std::vector<char>(kHeaderBytes, 'h')) {
        std::printf("the header differs\n");
        return 1;
    }
    std::vector<uint32_t> expected(kBlockRecords), read(kBlockRecords);
    for (int b = 0; b < blocks; ++b) {
        FillBlock(expected, b);
        if (std::fread(read.data(), 4, read.size(), file) != read.size() || read != expected) {
            std::printf("block %d differs\n", b);
            return 1;
        }
    }
    const bool atEnd = std::fgetc(file) == EOF;
    std::fclose(file);
    if (!atEnd) std::printf("bytes after the last block\n");
    return atEnd ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) return 2;
    const int blocks = std::atoi(argv[3]) / 4;
    const int64_t behind = argc >= 5 ? std::atoll(argv[4]) << 20 : kBehind;
    const double mbps = argc == 6 ? std::atof(argv[5]) : 0;
    if (std::strcmp(argv[1], "write") == 0) return Write(argv[2], blocks, behind, mbps);
    if (std::strcmp(argv[1], "check") == 0) return Check(argv[2], blocks);
    return 2;
}
