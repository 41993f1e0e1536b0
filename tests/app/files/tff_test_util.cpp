/*
 * Test helpers for the tagged file format. TempFile gives each test its own file in the system
 * temp directory and deletes it on destruction. ByteBuilder assembles little-endian format bytes
 * by hand, without the engine. ReadWholeHeader drives the engine's magic and tag readers and
 * collects every result. WriteSampleHeader writes a complete header through the engine. Both
 * engine helpers call TffBeginFile before touching the magic, so per-file engine state starts
 * fresh.
 */
#include "tff_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "file_pos.h"
#include "header_checksum.h"
#include "tagged_file.h"

namespace tfftest {

TempFile::TempFile(const std::string& tag) {
    // The steady-clock stamp plus a shared atomic counter keeps names distinct even for two files
    // made in the same clock tick or on different threads.
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    path_ = (dir / ("ts770_files_" + tag + "_" + std::to_string(stamp) + "_" +
                    std::to_string(counter++) + ".tmp"))
                .string();
}

TempFile::~TempFile() {
    // The stream is closed before the file is removed.
    Close();
    std::remove(path_.c_str());
}

FILE* TempFile::Open(const char* mode) {
    // Any earlier stream is closed first, so reopening with another mode does not leave the old
    // FILE open.
    Close();
    file_ = std::fopen(path_.c_str(), mode);
    return file_;
}

void TempFile::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

// Uses its own stream, separate from file_. A file that cannot be opened yields an empty vector,
// just as an empty file does.
std::vector<uint8_t> TempFile::ReadAll() const {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

void TempFile::WriteAll(const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    // ASSERT_ macros only return from this helper; callers that must stop on failure need
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(f, nullptr);
    // With no bytes, the file is still created or truncated to zero length.
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
}

HeaderRead ReadWholeHeader(FILE* file, int kind, size_t maxTags) {
    HeaderRead out;
    TffBeginFile();
    out.magic = TffReadMagic(file, kind);
    if (out.magic != TFF_OK) return out;
    // One spare default record sits beyond the maxTags read slots, so the list always ends after
    // the last tag read.
    out.records.resize(maxTags + 1);
    for (size_t i = 0; i < maxTags; ++i) {
        int result = TffReadTag(file, kind, kTffDictVersion, &out.records[i]);
        out.results.push_back(result);
        out.last = result;
        // Header_End's value is handed to VerifyFileChecksum; without it, checksum keeps -100.
        if (result == TFF_HEADER_END) {
            out.headerEndValue = out.records[i].Head.Value;
            out.checksum = VerifyFileChecksum(file, out.headerEndValue);
            break;
        }
        // Non-fatal results keep the loop going, so every tag's result is still recorded.
        if (TffReadResultIsFatal(result)) break;
    }
    return out;
}

ByteBuilder& ByteBuilder::Raw(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
}

ByteBuilder& ByteBuilder::Zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

ByteBuilder& ByteBuilder::U32(uint32_t v) {
    // Least significant byte first, e.g. 0x11223344 gives 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ByteBuilder& ByteBuilder::U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

ByteBuilder& ByteBuilder::Text(const std::string& text, size_t field) {
    Raw(text.data(), text.size());
    // Requires text.size() <= field.
    return Zeros(field - text.size());
}

ByteBuilder& ByteBuilder::Head(const std::string& ident, int32_t index, uint32_t type,
                               uint64_t value) {
    // A head is 32 + 4 + 4 + 8 = 48 bytes; index -1 becomes FF FF FF FF.
    return Text(ident, 32).U32(static_cast<uint32_t>(index)).U32(type).U64(value);
}

uint64_t Bits(double d) {
    uint64_t b;
    // memcpy gives the double's bit pattern for tag values stored as floats.
    std::memcpy(&b, &d, sizeof b);
    return b;
}

int64_t WriteSampleHeader(FILE* file) {
    const uint16_t wide[] = {'W', 'i', 'd', 'e', 0};
    const double array[] = {1.5, -2.25, 3e-12};
    const uint8_t blob[] = {1, 2, 3, 4, 5};
    int32_t module = 3;
    // Results are OR-ed and checked once, so a failure doesn't show which tag caused it.
    int result = TffBeginFile();
    result |= TffWriteMagic(file, TFF_KIND_HISTOGRAM);
    result |= TffWriteTag(file, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_File_Comment_Ansi, -1, 0, 0, "A comment", 0, nullptr);
    result |=
        TffWriteTag(file, TAGROW_File_CreatingTime_DateTime, -1, 45000.25, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_Measurement_Mode, -1, 0, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_HistoResult_NumberOfCurves, -1, 2, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_MeasDesc_Restart, -1, 1, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_HW_Features, -1, 0x1234, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_HW_BaseResolution, -1, 5e-12, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_MeasDesc_SeqExecutablePath_Wide, -1, 0, 0, wide, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_Usr_s_Colour, -1, 0xFF8000, 0, nullptr, 0, "Colour");
    result |= TffWriteTag(file, TAGROW_Usr_s_FloatArray, -1, 0, sizeof array, array, 0, "Array");
    result |= TffWriteTag(file, TAGROW_Usr_s_Blob, -1, 0, sizeof blob, blob, 0, "Blob");
    result |=
        TffWriteTag(file, TAGROW_HistResDscr_HWModuleTypeCodeNN, 1, 7, 0, nullptr, 4, &module);
    result |= TffWriteTag(file, TAGROW_Par_s_BHU, 0, 2.5, 0, nullptr, 0, "Value0");
    result |= TffWriteTag(file, TAGROW_HistResDscr_DataOffset, 0, 4096, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_HistResDscr_DataOffset, 1, 8192, 0, nullptr, 0, nullptr);
    result |= TffWriteTag(file, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(result, TFF_OK);
    // Taken right after Header_End, before the 8 data bytes, so it is the header length P the
    // checksum is written for.
    int64_t headerLength = FileTell64(file);
    const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3};
    EXPECT_EQ(std::fwrite(data, 1, sizeof data, file), sizeof data);
    EXPECT_EQ(WriteFileChecksum(file, headerLength), 1);
    return headerLength;
}

}  // namespace tfftest
