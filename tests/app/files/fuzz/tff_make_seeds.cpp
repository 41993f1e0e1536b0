// Writes the seed corpus of the tagged-file fuzz target: a histogram file and a
// time-tagged file as the program writes them, small variants, and one file per file
// kind and dictionary version written by the engine with every tag that version admits
// in that kind, so that fuzzing starts past the magic and the header of every kind.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_pos.h"
#include "header_checksum.h"
#include "headless_model.h"
#include "histogram.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "settings_environment.h"
#include "tagged_file.h"

namespace {

bool Check(int result) {
    return result == TFF_OK;
}

bool WriteHistogramFile(FILE* f) {
    const double values[] = {0.5, 1.5};
    const uint16_t wide[] = {'p', 'a', 't', 'h', 0};
    int32_t module = 2;
    bool ok =
        Check(TffBeginFile()) && Check(TffWriteMagic(f, TFF_KIND_HISTOGRAM)) &&
        Check(TffWriteTag(f, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_File_AssuredContent, -1, 0, 0,
                          "Tessarin 770: HWSETG SWSETG BinDATA", 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_CreatorSW_Name, -1, 0, 0, "Tessarin 770 Pelmo", 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_File_CreatingTime_DateTime, -1, TffNowDateTime(), 0, nullptr, 0,
                          nullptr)) &&
        Check(TffWriteTag(f, TAGROW_Measurement_Mode, -1, 0, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_HistoResult_NumberOfCurves, -1, 1, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_HW_Type, -1, 0, 0, "Tessarin 770", 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_HW_InpChannels, -1, 2, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_HWInpChan_Enabled, 1, 1, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_MeasDesc_Resolution, -1, 5e-12, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_MeasDesc_SeqExecutablePath_Wide, -1, 0, 0, wide, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_Usr_s_FloatArray, -1, 0, sizeof values, values, 0, "Array")) &&
        Check(TffWriteTag(f, TAGROW_Usr_s_Blob, -1, 0, 3, "abc", 0, "Blob")) &&
        Check(
            TffWriteTag(f, TAGROW_HistResDscr_HWModuleTypeCodeNN, 0, 1, 0, nullptr, 4, &module)) &&
        Check(TffWriteTag(f, TAGROW_Par_s_BHU, 0, 2.5, 0, nullptr, 0, "Value0")) &&
        Check(TffWriteTag(f, TAGROW_HistResDscr_DataOffset, 0, 0, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr));
    int64_t p = FileTell64(f);
    const unsigned char counts[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    return ok && std::fwrite(counts, 1, sizeof counts, f) == sizeof counts &&
           WriteFileChecksum(f, p) == 1;
}

bool WriteTimeTaggedFile(FILE* f) {
    bool ok =
        Check(TffBeginFile()) && Check(TffWriteMagic(f, TFF_KIND_TTTR)) &&
        Check(TffWriteTag(f, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_File_Comment_Ansi, -1, 0, 0, "T3 Mode", 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_Measurement_Mode, -1, 3, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_TTResult_StopReason, -1, -1, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_TTResultFormat_TTTRRecType, -1, 0x00010307, 0, nullptr, 0,
                          nullptr)) &&
        Check(TffWriteTag(f, TAGROW_HW_Markers, -1, 4, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_HWMarkers_Enabled, 3, 1, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_UsrOverviewGUID, -1, 0, 0, "{x}", 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_TTResult_NumberOfRecords, -1, 2, 0, nullptr, 0, nullptr)) &&
        Check(TffWriteTag(f, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr));
    int64_t p = FileTell64(f);
    const unsigned char records[8] = {1, 4, 0, 2, 0, 0, 0, 0xFE};
    return ok && std::fwrite(records, 1, sizeof records, f) == sizeof records &&
           WriteFileChecksum(f, p) == 1;
}

// Files as the program itself writes them: a SEQ histogram file with two curves, and
// a T3 file with events, an overflow and a marker.
std::unique_ptr<CHistogram> ProgramModel() {
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    auto m = NewHeadlessModel(HeadlessServices(profile, environment));
    CopyFixedText(m->m_hw.model, "Tessarin 770");
    m->m_hw.baseResolution = 5;
    m->m_hw.sync.divider = 1;
    m->m_meas.resolution = 10;
    m->m_instrument.numInputChannels = 2;
    m->m_hw.numInputChannels = 2;
    m->m_hw.inputEnableMask = 3;
    return m;
}

bool WriteProgramHistogram(FILE* f) {
    auto m = ProgramModel();
    m->m_seq.runExecutable = 1;
    m->BeginSeqDataSet();
    for (int block : {2, 5}) {
        uint32_t* counts = m->AllocateCountBuffer(block);
        if (counts == nullptr) return false;
        for (int i = 0; i < 16; ++i) counts[i] = static_cast<uint32_t>(i * block);
        CurveRecord& c = m->m_curves[static_cast<size_t>(block)];
        c.hardware = m->m_hw;
        c.channelIndex = block == 5 ? 1 : 0;
        c.subMode = 3;
        c.resolution = 10;
        c.numberOfBins = 16;
        m->m_blockValid[block] = 1;
    }
    return WriteHistogramFile(*m, f);
}

// A T3 recording as the program writes it: the header of the run's start, the records,
// and (when finished) the results patched in and the checksum.
struct T3Seed {
    int channels = 2;
    std::vector<uint32_t> records;
    int64_t declared = -1;  // the record count of the results; -1: the records written
    int elapsed = 1000;     // ms; a finished recording's count rates are worked out
    bool finished = true;
};

bool WriteProgramT3With(FILE* f, const T3Seed& seed) {
    auto m = ProgramModel();
    m->m_instrument.numInputChannels = seed.channels;
    m->m_hw.numInputChannels = seed.channels;
    m->m_tttr.mode = 3;
    m->m_tttr.syncRate = 1000000;
    m->m_tttr.elapsedTime = seed.elapsed;
    m->m_tttr.dataFile = f;
    bool ok = WriteTTTRHeader(*m);
    m->m_tttr.dataFile = nullptr;
    const size_t n = seed.records.size();
    ok = ok && std::fwrite(seed.records.data(), 4, n, f) == n;
    if (!ok || !seed.finished) return ok;
    TTTRResults results;
    results.mode = 3;
    results.meanSyncRate = 1000000;
    results.meanChannelRates[0] = 5000;
    results.elapsedTime = seed.elapsed;
    results.stopReason = 0;
    results.recordCount = static_cast<uint64_t>(seed.declared >= 0 ? seed.declared
                                                                   : static_cast<int64_t>(n));
    const TTTRTagPositions& at = m->m_tttr.tagPositions;
    return PatchTTTRResults(f, at, results) == TTTRPatchStatus::Ok &&
           WriteFileChecksum(f, at.headerLength) == 1;
}

// One tag of a row with a value of its type; a tag the engine refuses (an index or an
// extension out of its bounds) is left out.
void WriteAnyTag(FILE* f, int row) {
    static const char kText[] = "seed";
    static const uint16_t kWide[] = {'s', 'e', 'e', 'd', 0};
    static const double kDoubles[] = {0.25, 4.0};
    static const char kGuid[] = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    const TagDictRow& r = g_TagDictionary[row];
    const int32_t index = r.IndexBound != 0 ? 0 : -1;
    const int32_t number = 0;
    const int extSize = r.IdentExtension > 0 ? 4 : 0;
    const void* extension = r.IdentExtension > 0   ? static_cast<const void*>(&number)
                            : r.IdentExtension < 0 ? static_cast<const void*>(kText)
                                                   : nullptr;
    const void* data = nullptr;
    size_t length = 0;
    switch (r.Type) {
        case TagTypeAnsiString:
            data = row == TAGROW_File_GUID ? kGuid : kText;
            break;
        case TagTypeWideString:
            data = kWide;
            break;
        case TagTypeFloatArray:
        case TagTypeBlob:
            data = kDoubles;
            length = sizeof kDoubles;
            break;
        default:
            break;
    }
    const double value = r.Type == TagTypeDateTime ? 45000.5 : 1;
    (void)TffWriteTag(f, row, index, value, length, data, extSize, extension);
}

bool WriteKindVersionSeed(FILE* f, int kind, int version) {
    if (!Check(TffBeginFile()) || !Check(TffWriteMagic(f, kind))) return false;
    const uint32_t mask = TffKindMask(kind);
    for (int row = 1; row < TAGROW_COUNT; ++row) {
        const TagDictRow& r = g_TagDictionary[row];
        if (row == TAGROW_Header_End || row == TAGROW_Fast_Load_End) continue;
        if ((r.KindMask & mask) == 0 || version < r.FirstVersion || version > r.LastVersion) {
            continue;
        }
        WriteAnyTag(f, row);
    }
    if (!Check(TffWriteTag(f, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr))) return false;
    const int64_t p = FileTell64(f);
    const uint32_t records[] = {0x00000401u, 0x02000802u, 0xFE000003u, 0x00001005u};
    return std::fwrite(records, 4, 4, f) == 4 && WriteFileChecksum(f, p) == 1;
}

bool WriteSeedWith(const std::string& path, const std::function<bool(FILE*)>& writer) {
    FILE* f = std::fopen(path.c_str(), "wb+");
    if (f == nullptr) return false;
    bool ok = writer(f);
    return std::fclose(f) == 0 && ok;
}

bool WriteSeed(const std::string& path, bool (*writer)(FILE*)) {
    return WriteSeedWith(path, writer);
}

// Events of both channels, an overflow with a count and one without, a marker.
const std::vector<uint32_t> kT3Records = {0x00000401u, 0x02000802u, 0xFE000003u, 0x82000000u,
                                          0x00001005u, 0xFE000000u, 0x02002006u};

// The records with a last record whose bytes are the user's answers to the fuzz
// target's questions (tff_read_fuzz.cpp): from its high byte down, the range choice,
// From, To and the progress display.
std::vector<uint32_t> RecordsEndingWith(uint32_t last) {
    std::vector<uint32_t> records = kT3Records;
    records.push_back(last);
    return records;
}

// The ways a T3 file reaches the loader: finished, never finished (the program ended
// during the run), cut short behind its declared count, without records, with one
// channel, without a length, with a record of an unknown channel; the range offered,
// cancelled, a part of it and beyond it; the histogramming run through and cancelled.
bool WriteProgramT3Seeds(const std::string& dir) {
    T3Seed finished;
    finished.records = RecordsEndingWith(0x00000C01u);  // the range offered, a progress
    T3Seed unfinished = finished;
    unfinished.finished = false;
    T3Seed cut = finished;
    cut.declared = 1000;
    T3Seed empty;
    T3Seed oneChannel = finished;
    oneChannel.channels = 1;
    oneChannel.records = {0x00000401u, 0xFE000002u, 0x00000C07u};
    T3Seed noLength = finished;
    noLength.elapsed = 0;
    noLength.records = RecordsEndingWith(0x02804008u);  // a part, then cancelled
    T3Seed illegal = finished;
    illegal.records = {0x00000401u, 0x50000402u};  // channel 40
    T3Seed rangeCancelled = finished;
    rangeCancelled.records = RecordsEndingWith(0x01000001u);
    T3Seed beyond = unfinished;
    beyond.records = RecordsEndingWith(0x03FF0101u);  // From below 0, To past the end
    const std::pair<const char*, const T3Seed*> seeds[] = {
        {"program_t3", &finished},     {"program_t3_unfinished", &unfinished},
        {"program_t3_cut", &cut},      {"program_t3_empty", &empty},
        {"program_t3_one", &oneChannel}, {"program_t3_nolength", &noLength},
        {"program_t3_illegal", &illegal}, {"program_t3_range_cancelled", &rangeCancelled},
        {"program_t3_beyond", &beyond}};
    for (const auto& seed : seeds) {
        const T3Seed& s = *seed.second;
        if (!WriteSeedWith(dir + "/" + seed.first + ".btu",
                           [&s](FILE* f) { return WriteProgramT3With(f, s); })) {
            return false;
        }
    }
    return true;
}

// The seed must carry fuzzing past the magic and through a whole header: read back as
// its kind and version, every tag reads, the header ends, no mandatory tag is missing
// and the checksum holds.
bool IsCompleteHeader(const std::string& path, int kind, int version) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bool complete = Check(TffBeginFile()) && Check(TffReadMagic(f, kind));
    TagReadRecord record;
    for (int result = 0; complete && result != TFF_HEADER_END;) {
        result = TffReadTag(f, kind, version, &record);
        complete = result == TFF_OK || result == TFF_HEADER_END;
    }
    complete = complete && TffValidityCheck(kind, version) == 0 &&
               VerifyFileChecksum(f, record.Head.Value) == 1;
    std::fclose(f);
    if (!complete) std::fprintf(stderr, "%s is no complete header\n", path.c_str());
    return complete;
}

bool WriteKindVersionSeeds(const std::string& dir) {
    for (int kind = 0; kind < TFF_KIND_COUNT; ++kind) {
        for (int v = 0; v + 1 < kDictVersionCount; ++v) {
            const int version = g_DictVersions[v].Number;
            const std::string name =
                dir + "/kind" + std::to_string(kind) + "_v" + std::to_string(version) + ".tff";
            if (!WriteSeedWith(name,
                               [=](FILE* f) { return WriteKindVersionSeed(f, kind, version); }) ||
                !IsCompleteHeader(name, kind, version)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    bool ok = WriteSeed(dir + "/histogram.bhu", WriteHistogramFile) &&
              WriteSeed(dir + "/timetagged.btu", WriteTimeTaggedFile) &&
              WriteSeed(dir + "/program.bhu", WriteProgramHistogram) &&
              WriteProgramT3Seeds(dir) && WriteKindVersionSeeds(dir);
    if (!ok) std::fprintf(stderr, "cannot write the seed corpus in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
