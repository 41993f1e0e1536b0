// libFuzzer target: takes an arbitrary byte string as a measurement file and reads it
// the ways real files are read:
//  - the engine's header read as each of the ten file kinds; a kind whose magic fits
//    is read with every dictionary version in turn, then the checksum check and typed
//    look-ups in the list;
//  - the program's reader (CHistogram::ReadFile) as a histogram and as a
//    time-tagged file, once as given and once with the header re-signed, so that
//    damaged content reaches the settings, curve and T3 steps behind the checksum;
//  - the T3 histogramming of the bytes behind the header as records, with the count
//    rates over them.
// The user's answers to the reader's questions (the record range of a T3 file, a
// cancel of its histogramming) come from the input's last four bytes.
// One input in kDiskShare is read from a real file, as a file the user opens; the rest
// from a memory stream, which is many times faster, so that a short bounded run gets
// far. The real file is an anonymous temporary one: nothing is left in the temporary
// folder, whatever way the run ends. The file's size comes from the stream itself, as
// for a file the user opens.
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
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "settings_environment.h"
#include "t3_histogram.h"
#include "tag_values.h"
#include "tagged_file.h"

namespace {

constexpr size_t kMaxTags = 4000;
constexpr unsigned kDiskShare = 8;
constexpr size_t kMaxT3Records = 1 << 16;
constexpr int kDictVersions = kDictVersionCount - 1;  // without the terminator

// The input as a stream positioned at its start: an anonymous temporary file (removed
// by the system when it is closed, or when the process ends) or a memory stream.
struct StreamCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

Stream OpenStream(const uint8_t* data, size_t size, bool onDisk) {
    if (!onDisk) return Stream(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    Stream file(std::tmpfile());
    if (!file || std::fwrite(data, 1, size, file.get()) != size) return Stream();
    std::rewind(file.get());
    return file;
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

// The user's answers for the input being read.
struct UserChoices {
    uint8_t range = 0, from = 0, to = 0, progress = 0;
};
UserChoices g_user;

class CancellingProgress : public LoadProgress {
  public:
    explicit CancellingProgress(bool cancel) : m_cancel(cancel) {}
    bool Advance(uint64_t, uint64_t) override { return !m_cancel; }

  private:
    bool m_cancel;
};

// The record range: the one offered, cancelled, a part of it, or values beyond it.
bool UserChoosesRange(double records, double& from, double& to) {
    switch (g_user.range % 4) {
        case 0:
            return true;
        case 1:
            return false;
        case 2:
            from = records * g_user.from / 256;
            to = records * g_user.to / 256;
            return true;
        default:
            from = -1.0 * g_user.from;
            to = records + g_user.to;
            return true;
    }
}

// No progress display, one that runs through, or one whose user cancels.
std::unique_ptr<LoadProgress> BeginProgress() {
    if (g_user.progress % 3 == 0) return nullptr;
    return std::make_unique<CancellingProgress>(g_user.progress % 3 == 2);
}

CHistogram& Model() {
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    static std::unique_ptr<CHistogram> model = [] {
        ModelServices s;
        s.profile = &profile;
        s.environment = &environment;
        s.setUserLocale = false;
        s.chooseT3Range = UserChoosesRange;
        s.beginLoadProgress = BeginProgress;
        return std::make_unique<CHistogram>(s);
    }();
    return *model;
}

// True when the stream starts with the kind's magic and version.
bool MagicFits(FILE* file, int kind) {
    std::rewind(file);
    const bool fits = TffBeginFile() == TFF_OK && TffReadMagic(file, kind) == TFF_OK;
    std::rewind(file);
    return fits;
}

// The program's reader as each of its two kinds. It refuses a file of another kind at
// its magic, after setting up its whole load stage: only inputs of the disk share
// take that short way, the others are read as the kind they are.
void ReadWithTheProgram(const uint8_t* data, size_t size, bool onDisk) {
    for (int kind : {TFF_KIND_TTTR, TFF_KIND_HISTOGRAM}) {
        Stream file = OpenStream(data, size, onDisk);
        if (!file) return;
        if (!onDisk && !MagicFits(file.get(), kind)) continue;
        Model().m_docState.fileKind = kind;
        (void)ReadFile(Model(), file.get());
    }
}

// The header length when the magic of some kind fits and its header ends, else 0.
int64_t ReadAsEveryKind(FILE* file) {
    int64_t headerLength = 0;
    for (int kind = 0; kind < TFF_KIND_COUNT; ++kind) {
        std::rewind(file);
        if (TffReadMagic(file, kind) != TFF_OK) continue;
        for (int v = 0; v < kDictVersions; ++v) {
            headerLength = std::max(headerLength, ReadHeader(file, kind, g_DictVersions[v].Number));
        }
    }
    return headerLength;
}

// The bytes from `start` on as T3 records of one or two channels (the first byte
// chooses), and the count rates over them at a resolution and sync rate the input
// gives.
void HistogramAsT3(const uint8_t* data, size_t size, size_t start) {
    if (start >= size) return;
    const size_t n = std::min((size - start) / 4, kMaxT3Records);
    std::vector<uint32_t> records(n);
    if (n > 0) std::memcpy(records.data(), data + start, n * 4);
    static std::vector<uint32_t> counts[kT3MaxChannels];
    T3HistogramSetup setup;
    setup.channels = 1 + (data[0] & 1);
    for (int c = 0; c < kT3MaxChannels; ++c) {
        counts[c].assign(32768, 0);
        setup.counts[c] = counts[c].data();
    }
    T3HistogramState state;
    (void)HistogramT3Records(records.data(), n, setup, state);
    const double resolutionPs = 1 + data[size - 1];
    const double syncRate = 1e3 * (1 + data[size / 2]);
    for (int c = -1; c <= kT3MaxChannels; ++c) (void)T3CountRate(state, c, resolutionPs, syncRate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    g_user = UserChoices{};
    if (size >= 4) g_user = UserChoices{data[size - 1], data[size - 2], data[size - 3], data[size - 4]};
    const bool onDisk = (data[size / 2] + size) % kDiskShare == 0;
    int64_t headerLength = 0;
    {
        Stream file = OpenStream(data, size, onDisk);
        if (!file) return 0;
        headerLength = ReadAsEveryKind(file.get());
    }
    ReadWithTheProgram(data, size, onDisk);
    if (headerLength >= 16 && static_cast<size_t>(headerLength) <= size) {
        std::vector<uint8_t> signedCopy(data, data + size);
        uint32_t sum = HeaderChecksum(signedCopy.data(), headerLength);
        std::memcpy(&signedCopy[static_cast<size_t>(headerLength) - 4], &sum, 4);
        ReadWithTheProgram(signedCopy.data(), size, onDisk);
    }
    // Behind a time-tagged header the bytes are records; elsewhere their histogramming
    // would only cost time.
    const bool timeTagged =
        size > 16 && std::memcmp(data, g_FileKinds[TFF_KIND_TTTR].Magic, 8) == 0;
    if (timeTagged)
        HistogramAsT3(data, size, headerLength > 0 ? static_cast<size_t>(headerLength) : 16);
    return 0;
}
