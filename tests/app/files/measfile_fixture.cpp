/*
 * Test fixture helpers that build headless models with a fixed clock and GUID, record their
 * messages, fill them with settings and curves, save them to bytes through temporary files and
 * load bytes back through ReadFile. The byte helpers walk the tag list from offset 16 in 48-byte
 * heads: a 32-byte identifier, the index at 32, the type at 36 and the value at 40. For long
 * types, that value is the length of the data that follows the head. The helpers find, rewrite or
 * rename tags, and Resign must follow any header edit so the stored checksum matches again.
 */
#include "measfile_fixture.h"

#include <algorithm>
#include <cstring>

#include "file_pos.h"
#include "header_checksum.h"
#include "headless_model.h"
#include "tagged_file.h"

namespace measfile {

namespace {
// Set by SetUp; the applySettingsToHardware callback captures nothing and counts its calls on the
// running test through this pointer.
MeasFileTest* g_current = nullptr;
}

void MeasFileTest::SetUp() {
    g_current = this;
    CHistogram::SetFirstResetPending(false);
}

std::unique_ptr<CHistogram> MeasFileTest::NewModel() {
    ModelServices s = TestServices(profile, environment);
    // A fixed clock and GUID make two saves of the same model byte-identical, which ExpectSameFile
    // relies on.
    s.clock = [] { return kFixedClock; };
    s.showMessage = [this](const char* text) { messages.push_back(text); };
    s.showStatus = [this](const char* text) { statuses.push_back(text); };
    s.makeFileGuid = [](char(&text)[39]) {
        std::memcpy(text, kFixedGuid, sizeof text);
        return true;
    };
    s.applySettingsToHardware = [](CHistogram&) { ++g_current->applyCalls; };
    // Stores the record count offered; a rangeDialog set by the test decides everything, otherwise
    // a negative rangeFrom or rangeTo leaves the offered bound unchanged and rangeAnswer is the
    // user's yes or no.
    s.chooseT3Range = [this](double records, double& from, double& to) {
        rangeOffered = records;
        if (rangeDialog) return rangeDialog(records, from, to);
        if (rangeFrom >= 0) from = rangeFrom;
        if (rangeTo >= 0) to = rangeTo;
        return rangeAnswer;
    };
    // No progress display unless the test has set a loadProgress factory.
    s.beginLoadProgress = [this]() -> std::unique_ptr<LoadProgress> {
        return loadProgress ? loadProgress() : nullptr;
    };
    auto m = NewHeadlessModel(s);
    return m;
}

std::unique_ptr<CHistogram> MeasFileTest::FilledModel(int channels) {
    auto m = NewModel();
    CopyFixedText(m->m_header.comment, "a comment");
    m->m_meas.curBlock = 7;
    m->m_meas.subMode = 1;
    m->m_meas.binning = 3;
    m->m_meas.resolution = 40;
    m->m_meas.offset = 12;
    m->m_meas.acqTime = 2500;
    m->m_meas.stopCount = 4000000000u;
    m->m_meas.stopOnOverflow = 1;
    m->m_meas.restart = 1;
    m->m_display.countAxisLog = 1;
    m->m_display.timeAxisFrom = 5;
    m->m_display.timeAxisTo = 2000;
    m->m_display.countAxisFrom = 10;
    m->m_display.countAxisTo = 3000000000u;
    // Trace i shows block (i*37) mod 512 on channel i mod 2, e.g. trace 5 gives block 185 on
    // channel 1, as the round-trip test checks.
    for (int i = 0; i < kDisplayTraces; ++i)
        m->m_display.traceMap[i] = TraceMapEntry{(i * 37) % 512, i % 2};
    HardwareSettings& hw = m->m_hw;
    CopyFixedText(hw.model, "Tessarin 770");
    CopyFixedText(hw.partNumber, "930770");
    CopyFixedText(hw.version, "2.1");
    hw.serialNumber = 1234567;
    hw.features = 0x5;
    hw.baseResolution = 5;
    // Two channels enable only the second input (mask 2), one channel only the first (mask 1).
    hw.inputEnableMask = channels == 2 ? 2 : 1;
    hw.numInputChannels = channels;
    hw.inputHysteresis = 1;
    hw.sync = SyncSettings{4, InputChannelSettings{1, -80, 7, 0, 0, 350, 0}};
    m->m_instrument.numInputChannels = channels;
    m->m_inputs[0] = InputChannelSettings{0, 0, 0, -150, 1, -2000, 12};
    m->m_inputs[1] = InputChannelSettings{1, -60, 9, 0, 0, 4000, 0};
    return m;
}

void MeasFileTest::AddCurve(CHistogram& m, int block, int bins, uint32_t seed, int channel) {
    uint32_t* counts = m.AllocateCountBuffer(block);
    ASSERT_NE(counts, nullptr);
    // Bins below `bins` count seed*1000 + 7*i and the rest stay zero, so a reloaded buffer can be
    // checked past the curve's end; e.g. seed 2, bin 299 gives 2000 + 2093.
    for (int i = 0; i < kHistogramBins; ++i) counts[i] = i < bins ? seed * 1000u + i * 7u : 0u;
    CurveRecord& c = m.m_curves[static_cast<size_t>(block)];
    c = CurveRecord{};
    // Each block is recorded one hour earlier per block number, so curves differ in their times.
    c.timeOfRecording = static_cast<uint32_t>(kFixedClock - 3600 * block);
    c.hardware = m.m_hw;
    c.channel = m.m_inputs[channel];
    c.channelIndex = channel;
    c.subMode = 1;
    c.binning = 2;
    c.resolution = 20;
    c.offset = 3;
    c.acquisitionTime = 1000 + block;
    c.stopAfter = 900 + block;
    c.stopReason = block % 3;
    c.warnings = 0x40;
    c.syncRate = 80000000;
    c.inputRate = 120000 + block;
    c.histCountRate = 5000 + block;
    c.numberOfBins = bins;
    m.m_blockValid[block] = 1;
}

std::vector<uint8_t> MeasFileTest::Save(CHistogram& m) {
    return Resave(m);
}

std::vector<uint8_t> Resave(CHistogram& m) {
    // The stream is closed before ReadAll, so the written bytes are read back whole.
    tfftest::TempFile temp("save");
    FILE* f = temp.Open("wb+");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    EXPECT_TRUE(WriteHistogramFile(m, f));
    temp.Close();
    return temp.ReadAll();
}

bool MeasFileTest::Load(CHistogram& m, const std::vector<uint8_t>& bytes, int kind) {
    tfftest::TempFile temp("load");
    temp.WriteAll(bytes);
    FILE* f = temp.Open("rb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return false;
    // The kind set here tells ReadFile which file kind the caller expects the bytes to be.
    m.m_docState.fileKind = kind;
    return ReadFile(m, f);
}

// Writes a T3 file whose records are mostly a hole: the header, then only `tail` as the last
// records, then the record count rewritten at its remembered head and the header re-signed. For
// example, records 1000 with a tail of 2 puts the tail at headerLength + 3992.
bool WriteSparseT3File(CHistogram& m, tfftest::TempFile& temp, int64_t records,
                       const std::vector<uint32_t>& tail) {
    std::FILE* file = temp.Open("wb+");
    m.m_tttr.dataFile = file;
    const bool header = file != nullptr && WriteTTTRHeader(m);
    // The model must not keep the temporary stream once the header is written.
    m.m_tttr.dataFile = nullptr;
    if (!header) return false;
    const TTTRTagPositions& at = m.m_tttr.tagPositions;
    const int64_t hole = records - static_cast<int64_t>(tail.size());
    // The checksum comes last because the record count it covers is rewritten just before.
    const bool ok = FileSeek64(file, at.headerLength + hole * 4) &&
                    std::fwrite(tail.data(), 4, tail.size(), file) == tail.size() &&
                    FileSeek64(file, at.numberOfRecords) &&
                    TffWriteTag(file, TAGROW_TTResult_NumberOfRecords, -1,
                                static_cast<double>(records), 0, nullptr, 0, nullptr) == 0 &&
                    WriteFileChecksum(file, at.headerLength) == 1;
    temp.Close();
    return ok;
}

void ExpectSameFile(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    EXPECT_EQ(got.size(), want.size());
    size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i) {
        if (got[i] == want[i]) continue;
        // The tag around the first difference: walk the heads up to it.
        size_t pos = 16, head = 0;
        while (pos + 48 <= want.size() && pos <= i) {
            head = pos;
            uint32_t type;
            std::memcpy(&type, &want[pos + 36], 4);
            size_t data = TagTypeIsLong(type)
                              ? static_cast<size_t>(TagInt(want, static_cast<int64_t>(pos)))
                              : 0;
            // Stops at Header_End so the data after the header is not read as heads.
            if (strncmp(reinterpret_cast<const char*>(&want[pos]), "Header_End", 32) == 0) break;
            pos += 48 + data;
        }
        ADD_FAILURE() << "files differ first at byte " << i << ", in or after tag "
                      << reinterpret_cast<const char*>(&want[head]);
        return;
    }
}

int64_t HeaderLengthOf(const std::vector<uint8_t>& bytes) {
    int64_t head = TagOffset(bytes, "Header_End", -1);
    // Header_End carries no data, so the header ends 48 bytes after its head; without it, 0.
    return head < 0 ? 0 : head + 48;
}

int64_t TagOffset(const std::vector<uint8_t>& bytes, const std::string& ident, int32_t index) {
    size_t pos = 16;
    while (pos + 48 <= bytes.size()) {
        const char* name = reinterpret_cast<const char*>(&bytes[pos]);
        int32_t idx;
        uint32_t type;
        std::memcpy(&idx, &bytes[pos + 32], 4);
        std::memcpy(&type, &bytes[pos + 36], 4);
        // Matches identifier and index together; -1 is the index the callers pass for unindexed
        // tags. Returns -1 at Header_End or when the bytes run out.
        if (strncmp(name, ident.c_str(), 32) == 0 && idx == index) return static_cast<int64_t>(pos);
        if (strncmp(name, "Header_End", 32) == 0) return -1;
        size_t data = 0;
        if (TagTypeIsLong(type))
            data = static_cast<size_t>(TagInt(bytes, static_cast<int64_t>(pos)));
        pos += 48 + data;
    }
    return -1;
}

int64_t TagInt(const std::vector<uint8_t>& bytes, int64_t head) {
    int64_t v;
    std::memcpy(&v, &bytes[static_cast<size_t>(head) + 40], 8);
    return v;
}

void SetTagValue(std::vector<uint8_t>& bytes, int64_t head, uint64_t value) {
    std::memcpy(&bytes[static_cast<size_t>(head) + 40], &value, 8);
}

namespace {
int64_t Need(const std::vector<uint8_t>& bytes, const std::string& ident, int32_t index) {
    int64_t at = TagOffset(bytes, ident, index);
    EXPECT_GT(at, 0) << ident << "[" << index << "] not in the file";
    return at;
}
}  // namespace

void SetTagText(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
                const std::string& text) {
    int64_t at = Need(bytes, ident, index);
    if (at <= 0) return;
    size_t length = static_cast<size_t>(TagInt(bytes, at));
    // The text must be shorter than the field to keep its terminating zero, and the whole field is
    // zeroed first so no tail of the old text remains.
    ASSERT_LT(text.size(), length) << "text does not fit";
    size_t data = static_cast<size_t>(at) + 48;
    std::fill(bytes.begin() + static_cast<long>(data),
              bytes.begin() + static_cast<long>(data + length), 0);
    std::memcpy(&bytes[data], text.data(), text.size());
}

void RenameTag(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
               const std::string& newIdent) {
    int64_t at = Need(bytes, ident, index);
    if (at <= 0) return;
    ASSERT_LT(newIdent.size(), 32u);
    // The new name is shorter than 32 bytes, so the zeroed identifier field keeps a terminating
    // zero.
    std::fill(bytes.begin() + at, bytes.begin() + at + 32, 0);
    std::memcpy(&bytes[static_cast<size_t>(at)], newIdent.data(), newIdent.size());
}

void SetTagInt(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
               int64_t value) {
    int64_t at = Need(bytes, ident, index);
    if (at > 0) SetTagValue(bytes, at, static_cast<uint64_t>(value));
}

void SetTagDouble(std::vector<uint8_t>& bytes, const std::string& ident, int32_t index,
                  double value) {
    uint64_t bits;
    // A double is stored in the value slot as its raw bit pattern.
    std::memcpy(&bits, &value, 8);
    int64_t at = Need(bytes, ident, index);
    if (at > 0) SetTagValue(bytes, at, bits);
}

void Resign(std::vector<uint8_t>& bytes) {
    int64_t p = HeaderLengthOf(bytes);
    ASSERT_GT(p, 0);
    // The checksum goes into the last four bytes of the header; without this after an edit, the
    // reader's checksum check fails.
    uint32_t sum = HeaderChecksum(bytes.data(), p);
    std::memcpy(&bytes[static_cast<size_t>(p) - 4], &sum, 4);
}

}  // namespace measfile
