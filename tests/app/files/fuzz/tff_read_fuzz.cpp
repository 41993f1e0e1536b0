// libFuzzer target: takes an arbitrary byte string as a measurement file on disk and
// reads it the ways real files are read:
//  - the engine's header read as each of the ten file kinds, with every dictionary
//    version in turn, then the checksum check and typed look-ups in the list;
//  - the program's reader (CHistogram::ReadFile) as a histogram and as a
//    time-tagged file, once as given and once with the header re-signed, so that
//    damaged content reaches the settings, curve and T3 steps behind the checksum.
// The file's size comes from the file itself, as for a file the user opens.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_pos.h"
#include "file_tag_lookup.h"
#include "header_checksum.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "settings_environment.h"
#include "tag_values.h"
#include "tagged_file.h"

namespace {

constexpr size_t kMaxTags = 4000;

const std::string& FilePath() {
    static const std::string path = "/tmp/ts770_fuzz_" + std::to_string(getpid()) + ".bin";
    return path;
}

bool WriteFile(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

void TypedLookups(int kind, const std::vector<TagReadRecord>& list) {
    FileTagLookup lookup(list, kind);
    FileTagGetters get(lookup);
    static const int rows[] = {TAGROW_File_GUID,
                               TAGROW_HW_Type,
                               TAGROW_CreatorSW_Name,
                               TAGROW_HistResDscr_DataOffset,
                               TAGROW_MeasDesc_Resolution,
                               TAGROW_HWInpChan_Enabled,
                               TAGROW_TTResult_NumberOfRecords,
                               TAGROW_File_Comment_Wide};
    for (int row : rows) {
        for (int32_t index = -1; index < 2; ++index) {
            int i = 0;
            int64_t i64 = 0;
            double d = 0;
            std::string s;
            char field[8];
            get.ReadTagInt(row, index, i, false);
            get.ReadTagInt64(row, index, i64, false);
            get.ReadTagDouble(row, index, d, false);
            get.ReadTagString(row, index, s, false);
            get.ReadTagText(row, index, field, false);
        }
    }
    for (const char* ident : {"ParValue0", "UsrArray", "HistResDscr_HWModuleTypeCode02"}) {
        const TagReadRecord* r = lookup.Find(ident, TagTypeAny, 0);
        if (r != nullptr) {
            (void)TagRecordText(*r);
            (void)TagRecordDoubles(*r);
        }
    }
}

// The engine's read of the whole header; the header length when Header_End came.
int64_t ReadHeader(FILE* file, int kind, int version) {
    std::rewind(file);
    if (TffBeginFile() != TFF_OK || TffReadMagic(file, kind) != TFF_OK) return 0;
    const int64_t size = FileSize64(file);
    const size_t maxTags =
        std::min<size_t>(kMaxTags, static_cast<size_t>(size) / kTagHeaderSize + 1);
    std::vector<TagReadRecord> list(maxTags + 1);
    int64_t headerLength = 0;
    for (size_t i = 0; i < maxTags; ++i) {
        int result = TffReadTag(file, kind, version, &list[i]);
        if (result == TFF_HEADER_END) {
            (void)VerifyFileChecksum(file, list[i].Head.Value);
            headerLength = FileTell64(file);
            break;
        }
        if (TffReadResultIsFatal(result)) break;
    }
    TypedLookups(kind, list);
    (void)TffValidityCheck(kind, version);
    return headerLength;
}

CHistogram& Model() {
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    static std::unique_ptr<CHistogram> model = [] {
        ModelServices s;
        s.profile = &profile;
        s.environment = &environment;
        s.setUserLocale = false;
        return std::make_unique<CHistogram>(s);
    }();
    return *model;
}

void ReadWithTheProgram() {
    for (int kind : {TFF_KIND_TTTR, TFF_KIND_HISTOGRAM}) {
        FILE* file = std::fopen(FilePath().c_str(), "rb");
        if (file == nullptr) return;
        Model().m_fileKind = kind;
        (void)Model().ReadFile(file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !WriteFile(data, size)) return 0;
    FILE* file = std::fopen(FilePath().c_str(), "rb");
    if (file == nullptr) return 0;
    int64_t headerLength = 0;
    for (int kind = 0; kind < TFF_KIND_COUNT; ++kind) {
        // Each input is read with one dictionary version per kind; over the corpus
        // every version meets every kind.
        const int version = g_DictVersions[(size + static_cast<size_t>(kind)) % 9].Number;
        int64_t p = ReadHeader(file, kind, version);
        if (kind == TFF_KIND_HISTOGRAM || kind == TFF_KIND_TTTR) {
            p = std::max(p, ReadHeader(file, kind, kTffDictVersion));
        }
        headerLength = std::max(headerLength, p);
    }
    std::fclose(file);
    ReadWithTheProgram();
    if (headerLength >= 16 && static_cast<size_t>(headerLength) <= size) {
        std::vector<uint8_t> signedCopy(data, data + size);
        uint32_t sum = HeaderChecksum(signedCopy.data(), headerLength);
        std::memcpy(&signedCopy[static_cast<size_t>(headerLength) - 4], &sum, 4);
        if (WriteFile(signedCopy.data(), size)) ReadWithTheProgram();
    }
    return 0;
}
