// libFuzzer target: reads an arbitrary byte string as a tagged measurement file of
// both kinds the program reads, as the file reader does: magic, every tag until
// Header_End or a fatal result, the checksum check, and lookups in the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "header_checksum.h"
#include "tag_values.h"
#include "tagged_file.h"

namespace {

constexpr size_t kMaxTags = 4000;

void Lookups(int kind, const std::vector<TagReadRecord>& list) {
    static const char* const idents[] = {"File_GUID",      "HW_Type",
                                         "CreatorSW_Name", "HistResDscr_DataOffset",
                                         "ParValue0",      "UsrArray"};
    for (const char* ident : idents) {
        for (int32_t index = -1; index < 2; ++index) {
            int at = TffFindTag(kind, list.data(), list.size(), ident, TagTypeAny, index);
            if (at >= 0) {
                const TagReadRecord& r = list[static_cast<size_t>(at)];
                (void)TagRecordText(r);
                (void)TagRecordDoubles(r);
                (void)TagValueDouble(r.Head);
            }
        }
    }
}

void ReadAs(FILE* file, size_t size, int kind) {
    std::rewind(file);
    if (TffBeginFile() != TFF_OK || TffReadMagic(file, kind) != TFF_OK) return;
    // No file of this size holds more tags than this (each head takes 48 bytes).
    size_t maxTags = std::min(kMaxTags, size / kTagHeaderSize + 1);
    std::vector<TagReadRecord> list(maxTags + 1);
    for (size_t i = 0; i < maxTags; ++i) {
        int result = TffReadTag(file, kind, kTffDictVersion, &list[i]);
        if (result == TFF_HEADER_END) {
            (void)VerifyFileChecksum(file, list[i].Head.Value);
            break;
        }
        if (TffReadResultIsFatal(result)) break;
    }
    Lookups(kind, list);
    (void)TffValidityCheck(kind, kTffDictVersion);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    ReadAs(file, size, TFF_KIND_TTTR);
    ReadAs(file, size, TFF_KIND_HISTOGRAM);
    std::fclose(file);
    return 0;
}
