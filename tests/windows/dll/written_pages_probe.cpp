// The recording's file sink under Wine with the host module loaded beside the program
// (as the library loads it at the instrument's opening), for run-written-pages-test.sh:
//
//   written_pages_probe.exe write FILE MIB   a header of odd length and MIB MiB of
//                                            records in 4 MiB blocks through the sink,
//                                            written behind by 16 MiB; prints MB/s
//   written_pages_probe.exe check FILE MIB   the file holds exactly that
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

int Write(const char* path, int blocks) {
    if (!LoadHostModule()) {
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
    FileRecordSink sink(file, kBehind);
    std::vector<uint32_t> block(kBlockRecords);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) {
        FillBlock(block, b);
        if (sink.Write(block.data(), block.size()) != block.size()) {
            std::printf("block %d written short\n", b);
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("written %d MiB, %.0f MB/s (with filling the blocks)\n", blocks * 4,
                blocks * 4.194304 / seconds);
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
    if (argc != 4) return 2;
    const int blocks = std::atoi(argv[3]) / 4;
    if (std::strcmp(argv[1], "write") == 0) return Write(argv[2], blocks);
    if (std::strcmp(argv[1], "check") == 0) return Check(argv[2], blocks);
    return 2;
}
