// The time-tagged header and loading a T3 file: every record or a range of them
// sorted into one histogram per channel, overflow and marker records, refused
// channels, cancel, clamped record counts and files beyond 4 GiB; the record range
// and its spin steps.
#include <cmath>
#include <cstring>

#include "file_pos.h"
#include "header_checksum.h"
#include "measfile_fixture.h"
#include "stop_reason.h"
#include "t3_histogram.h"
#include "tagged_file.h"

namespace measfile {
namespace {

// One sync period is the unit of nsync: every span below multiplies sync differences by 100,000 ps
// and dtime differences by kResolution.
constexpr int kSyncRate = 10000000;  // T = 100,000 ps
constexpr double kResolution = 40;   // R = 40 ps

// Packs a normal record: bit 31 clear, channel in bits 25 to 30, dtime from bit 10 and nsync in
// the low 10 bits. Nothing is masked, so callers keep nsync below 1024 and channel below 64;
// channel 40 in the refusal test still fits the field.
uint32_t Event(uint32_t channel, uint32_t dtime, uint32_t nsync) {
    return (channel << 25) | (dtime << 10) | nsync;
}
// Special record with channel field 63 and its count in the low bits. The expected spans below
// count Overflow(0) as one wrap of 1024 syncs and Overflow(5) as 5 x 1024 = 5120 syncs.
uint32_t Overflow(uint32_t count) {
    return 0x80000000u | (63u << 25) | count;
}
// Special record whose channel field holds the marker bits and whose nsync is 0; it adds nothing
// to any histogram.
uint32_t Marker(uint32_t bits) {
    return 0x80000000u | (bits << 25);
}

// Builds models with recording settings, the header a recording writes, whole files of given
// records, and the sum of a block's bins.
class T3Load : public MeasFileTest {
  protected:
    // Filled model turned into a recording setup: mode 3 gives the T3 header and mode 2 the T2
    // one, whose record types the first test tells apart. The distinct rates 1111 and 2222,
    // elapsed time 1000 and marker settings come back out of a loaded file, so the tests can see
    // which tag each value travelled through.
    std::unique_ptr<CHistogram> RecordingModel(int channels, int mode = 3) {
        auto m = FilledModel(channels);
        m->m_meas.resolution = kResolution;
        m->m_tttr.mode = mode;
        m->m_tttr.syncRate = kSyncRate;
        m->m_tttr.channelRates[0] = 1111;
        m->m_tttr.channelRates[1] = 2222;
        m->m_tttr.elapsedTime = 1000;
        m->m_tttr.markerEdges[2] = 1;
        m->m_tttr.markerEnables[1] = 1;
        m->m_tttr.markerHoldoff = 55;
        return m;
    }
    // The header as the recording engine leaves it, with its records after it.
    std::vector<uint8_t> Header(CHistogram& m) {
        // WriteTTTRHeader writes through m.m_tttr.dataFile, so the temp stream is lent to the
        // model and taken back before Close; afterwards the model holds no pointer to the closed
        // stream.
        tfftest::TempFile temp("tttr");
        m.m_tttr.dataFile = temp.Open("wb+");
        EXPECT_TRUE(WriteTTTRHeader(m));
        m.m_tttr.dataFile = nullptr;
        temp.Close();
        return temp.ReadAll();
    }
    // Header followed by the records in host byte order. The header is written with a record count
    // of 0, so the count tag is set to `claimed`, or to the true count when claimed is negative,
    // and the header is re-signed because that edit changed its bytes. A claimed count larger than
    // the records tests the clamping.
    std::vector<uint8_t> File(const std::vector<uint32_t>& records, int channels = 2,
                              int64_t claimed = -1) {
        auto m = RecordingModel(channels);
        std::vector<uint8_t> bytes = Header(*m);
        for (uint32_t r : records) {
            uint8_t b[4];
            std::memcpy(b, &r, 4);
            bytes.insert(bytes.end(), b, b + 4);
        }
        SetTagInt(bytes, "TTResult_NumberOfRecords", -1,
                  claimed >= 0 ? claimed : static_cast<int64_t>(records.size()));
        Resign(bytes);
        return bytes;
    }
    // Sum of all bins of a block, taken as int64 so that bins near the 32-bit limit cannot wrap
    // the total.
    int64_t Counted(const CHistogram& m, int block) {
        const uint32_t* c = m.CountBuffer(block);
        int64_t sum = 0;
        for (int i = 0; i < kHistogramBins; ++i) sum += c[i];
        return sum;
    }
};

// The offsets WriteTTTRHeader keeps in tagPositions must be the heads of the tags found by
// scanning the bytes, and the header length must equal the written size, so appended records start
// right after it.
TEST_F(T3Load, HeaderRemembersItsResultTagsAndEndsWhereTheRecordsBegin) {
    auto m = RecordingModel(2);
    std::vector<uint8_t> bytes = Header(*m);
    const TTTRTagPositions& at = m->m_tttr.tagPositions;
    EXPECT_EQ(at.headerLength, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(at.headerLength, HeaderLengthOf(bytes));
    EXPECT_EQ(at.stopReason, TagOffset(bytes, "TTResult_StopReason", -1));
    EXPECT_EQ(TagInt(bytes, at.stopReason), -1);
    EXPECT_EQ(at.syncRate, TagOffset(bytes, "TTResult_SyncRate", -1));
    EXPECT_EQ(at.inputRate[0], TagOffset(bytes, "TTResult_InputRate", 0));
    EXPECT_EQ(at.inputRate[1], TagOffset(bytes, "TTResult_InputRate", 1));
    EXPECT_EQ(TagInt(bytes, at.inputRate[1]), 2222);
    EXPECT_EQ(at.stopAfter, TagOffset(bytes, "TTResult_StopAfter", -1));
    EXPECT_EQ(at.numberOfRecords, TagOffset(bytes, "TTResult_NumberOfRecords", -1));
    EXPECT_EQ(at.warningFlags, TagOffset(bytes, "TTResult_MDescWarningFlags", -1));
    EXPECT_EQ(at.globalResolution, TagOffset(bytes, "MeasDesc_GlobalResolution", -1));
    double g;
    // A tag's value is read 40 bytes after its head; for the global resolution it is the sync
    // period, 1 / 10 MHz = 1e-7 s.
    std::memcpy(&g, &bytes[static_cast<size_t>(at.globalResolution) + 40], 8);
    EXPECT_DOUBLE_EQ(g, 1e-7);
    EXPECT_EQ(TagInt(bytes, TagOffset(bytes, "TTResultFormat_TTTRRecType", -1)), 0x00010307);
    EXPECT_EQ(TagOffset(bytes, "HW_MainFilt_Enabled", -1), -1);  // no filter rows
    EXPECT_STREQ(m->m_header.comment, "T3 Mode");

    // T2 header with sync rate 0 and one event-filter row: the global resolution falls back to the
    // base resolution, one channel writes only input rate 0, the filter tags appear, and the
    // record type differs from the T3 one.
    auto t2 = RecordingModel(1, 2);
    t2->m_tttr.syncRate = 0;
    t2->m_tttr.eventFilterRows = 1;
    bytes = Header(*t2);
    std::memcpy(&g, &bytes[static_cast<size_t>(t2->m_tttr.tagPositions.globalResolution) + 40], 8);
    EXPECT_DOUBLE_EQ(g, 5e-12);  // the base resolution
    EXPECT_EQ(TagOffset(bytes, "TTResult_InputRate", 1), -1);
    EXPECT_GT(TagOffset(bytes, "HW_MainFiltChan_Pass", 0), 0);
    EXPECT_EQ(TagInt(bytes, TagOffset(bytes, "TTResultFormat_TTTRRecType", -1)), 0x00010207);

    auto t3 = RecordingModel(1);
    t3->m_tttr.syncRate = 0;  // a period of 0, not infinity
    bytes = Header(*t3);
    std::memcpy(&g, &bytes[static_cast<size_t>(t3->m_tttr.tagPositions.globalResolution) + 40], 8);
    EXPECT_EQ(g, 0.0);

    auto none = RecordingModel(1);
    EXPECT_FALSE(WriteTTTRHeader(*none));  // no data file
}

// Six records over two channels: each event goes to the block of its channel at the bin of its
// dtime; overflows advance the sync time and, like the marker, count nothing.
TEST_F(T3Load, RecordsIntoOneCurvePerChannel) {
    const std::vector<uint32_t> records = {Event(0, 100, 10), Overflow(0),    Marker(1),
                                           Overflow(5),       Event(1, 7, 3), Event(0, 300, 20)};
    // First counted event at sync 10 dtime 100, last at sync 20 + 1024 + 5120 = 6164 dtime 300:
    // (6164 - 10) x 100,000 + 200 x 40 = 615,408,000 ps, and 2 channel-0 events x 1e12 ps/s over
    // it floor to 3249 per second.
    const double span = ((20.0 + 1024 + 5120) - 10) * 100000 + (300 - 100) * 40.0;
    struct Case {
        const char* name;
        double from, to;
        int64_t counts0, counts1;
        int rate0;
    };
    // From and To are record indices, both included. 4..4 is only Event(1, 7, 3); 1..3 are the two
    // overflows and the marker. 3..5 starts at Overflow(5), so F is Event(1, 7, 3) and L is
    // Event(0, 300, 20), 17 syncs and 293 bins apart: 1,711,720 ps, and one channel-0 event gives
    // floor(1e12 / 1,711,720) = 584,207. Where channel 0 has no event in range its rate is 0.
    const Case cases[] = {
        {"defaults take all", -1, -1, 2, 1, static_cast<int>(std::floor(2e12 / span))},
        {"From = To is one record", 4, 4, 0, 1, 0},
        {"overflows and the marker alone count nothing", 1, 3, 0, 0, 0},
        // F and L are the first and last counted events of any channel.
        {"a range after the overflows", 3, 5, 1, 1,
         static_cast<int>(std::floor(1e12 / (17.0 * 100000 + 293 * 40)))},
    };
    // One file for every case; each case loads it into a fresh model so no curve of an earlier
    // case remains.
    const std::vector<uint8_t> file = File(records);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's range answer replaces From and To only where these are set; -1 leaves the
        // offered defaults.
        rangeFrom = c.from;
        rangeTo = c.to;
        auto m = NewModel();
        messages.clear();
        ASSERT_TRUE(Load(*m, file, 1));
        EXPECT_EQ(messages, std::vector<std::string>{});
        // The range dialog is offered the file's record count, 6, whatever range is then chosen.
        EXPECT_EQ(rangeOffered, 6);
        // Two channels give exactly two valid blocks, even when the range counts nothing, as in
        // the 1..3 case.
        EXPECT_EQ(m->m_blockValid[0] + m->m_blockValid[1], 2);
        EXPECT_EQ(Counted(*m, 0), c.counts0);
        EXPECT_EQ(Counted(*m, 1), c.counts1);
        EXPECT_EQ(m->m_curves[0].integralCount, c.counts0);
        EXPECT_EQ(m->m_curves[0].histCountRate, c.rate0);
        EXPECT_EQ(m->m_curves[0].numberOfBins, kHistogramBins);
        EXPECT_EQ(m->m_curves[1].inputRate, 2222);
        // Each curve's stop-after is the header's elapsed time, 1000.
        EXPECT_EQ(m->m_curves[0].stopAfter, 1000);
        EXPECT_EQ(m->m_meas.subMode, 1);
        EXPECT_EQ(m->m_display.traceMap[1].shown, 1);
        EXPECT_EQ(m->m_display.traceMap[2].shown, 0);
        EXPECT_EQ(m->m_display.traceMap[9].block, 9);
        // The curve names the raw file by the GUID the fixture writes.
        EXPECT_EQ(m->m_rawDataGuid[1], kFixedGuid);
        EXPECT_EQ(m->m_tttr.markerHoldoff, 55);
        EXPECT_EQ(m->m_tttr.markerEdges[2], 1);
        EXPECT_EQ(m->m_tttr.syncRate.load(), kSyncRate);
    }
    // The bin index is the record's dtime: dtime 300 of channel 0 lands in block 0 bin 300, dtime
    // 7 of channel 1 in block 1 bin 7.
    auto m = NewModel();
    rangeFrom = rangeTo = -1;
    ASSERT_TRUE(Load(*m, file, 1));
    EXPECT_EQ(m->CountBuffer(0)[300], 1u);
    EXPECT_EQ(m->CountBuffer(1)[7], 1u);
}

// Files that are refused with exactly one message, leaving neither a curve nor a setting in the
// model.
TEST_F(T3Load, RefusalsLeaveTheModelAlone) {
    struct Case {
        const char* name;
        std::vector<uint32_t> records;
        int channels;
        int64_t claimed;
        const char* message;
    };
    // Channel 40 lies beyond two channels, as channel 1 does in a one-channel file; an empty
    // record section is refused both with a count of 0 and with a claimed count of 50 the file
    // does not hold.
    const Case cases[] = {
        {"channel 40",
         {Event(0, 1, 1), Event(40, 1, 1)},
         2,
         -1,
         "\nIllegal Channel. File may be corrupt."},
        {"channel 1 of one", {Event(1, 1, 1)}, 1, -1, "\nIllegal Channel. File may be corrupt."},
        {"no records",
         {},
         2,
         -1,
         "There are no records in this file. \nThis may be due to an unexpected shutdown during "
         "measurement."},
        {"claims records it has not",
         {},
         2,
         50,
         "There are no records in this file. \nThis may be due to an unexpected shutdown during "
         "measurement."},
    };
    // One model for every case: anything a refusal left behind would show in the checks of the
    // later cases.
    auto m = NewModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_FALSE(Load(*m, File(c.records, c.channels, c.claimed), 1));
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(m->m_blockValid[0], 0);
        EXPECT_EQ(m->m_instrument.numInputChannels, 0);  // the settings did not come in either
    }
    // The header declares the T2 record type and is re-signed, so only the type differs; a T3 load
    // refuses it.
    std::vector<uint8_t> t2 = File({Event(0, 1, 1)});
    SetTagInt(t2, "TTResultFormat_TTTRRecType", -1, 0x00010207);
    Resign(t2);
    messages.clear();
    EXPECT_FALSE(Load(*m, t2, 1));
    EXPECT_EQ(messages, std::vector<std::string>{"Unexpected TTTR record type, aborted."});
}

// Cancelling the range question still applies the file's settings once (applyCalls) and returns
// true, but no block becomes valid.
TEST_F(T3Load, CancelKeepsTheSettingsWithoutCurves) {
    rangeAnswer = false;
    auto m = NewModel();
    ASSERT_TRUE(Load(*m, File({Event(0, 1, 1)}), 1));
    EXPECT_EQ(m->m_instrument.numInputChannels, 2);
    EXPECT_EQ(m->m_tttr.syncRate.load(), kSyncRate);
    for (int b = 0; b < kCurveBlocks; ++b) ASSERT_EQ(m->m_blockValid[b], 0) << b;
    EXPECT_EQ(applyCalls, 1);
}

// tttrSourceData is set by the T3 load; a histogram file refused for its edited HW_Type, re-signed
// so only the edit counts, leaves the flag set, and a histogram file that loads clears it.
TEST_F(T3Load, OnlyTheTimeTaggedLoadMarksItsDataAsHistogrammedFromSuchAFile) {
    auto m = NewModel();
    ASSERT_TRUE(Load(*m, File({Event(0, 5, 9)}), 1));
    EXPECT_EQ(m->m_docState.tttrSourceData, 1);
    // A refused histogram file changes nothing; a loaded one brings data of its own.
    std::vector<uint8_t> histogram = Save(*FilledModel());
    std::vector<uint8_t> broken = histogram;
    SetTagText(broken, "HW_Type", -1, "Other");
    Resign(broken);
    EXPECT_FALSE(Load(*m, broken));
    EXPECT_EQ(m->m_docState.tttrSourceData, 1);
    ASSERT_TRUE(Load(*m, histogram));
    EXPECT_EQ(m->m_docState.tttrSourceData, 0);
}

// The header claims 1000 records but only 2 follow: one warning, a range of 2 offered, and both
// events histogrammed.
TEST_F(T3Load, ACountBeyondTheFileIsClampedAndRatesNeverDivideByZero) {
    auto m = NewModel();
    ASSERT_TRUE(Load(*m, File({Event(0, 5, 9), Event(0, 5, 9)}, 2, 1000), 1));
    // The user learns that the file holds fewer records than its header declares.
    EXPECT_EQ(messages, std::vector<std::string>{
                            "The file header declares 1000 records,\nbut the file holds only 2."
                            "\nThe recording may have been cut short (disk full?).\nOnly the "
                            "records present can be loaded."});
    EXPECT_EQ(rangeOffered, 2);
    EXPECT_EQ(m->m_curves[0].integralCount, 2);
    EXPECT_EQ(m->m_curves[0].histCountRate, 0);  // both events at the same time

    // T3CountRate on its own: with lastSync 10 and 5 events, a fourth argument of 0 or -1 gives 0
    // rather than a division by zero or a negative rate, and 1e6 gives 500,000.
    T3HistogramState state;
    state.haveFirst = true;
    state.lastSync = 10;
    state.integral[0] = 5;
    EXPECT_EQ(T3CountRate(state, 0, 40, 0), 0);
    EXPECT_EQ(T3CountRate(state, 0, 40, -1), 0);
    EXPECT_EQ(T3CountRate(state, 0, 40, 1e6), 500000);  // 5 events in 10 us
}

// A recording whose program was killed: the header of the run's start (record count
// 0, placeholders, the run-start mark, no checksum) and the records the writing thread
// got to the disk, the last one cut. It loads as an incomplete recording of the
// records it holds, its length that of its records: the placeholders of the start
// (the stop-after time of the run before, 1000 ms) are no result.
TEST_F(T3Load, AnIncompleteRecordingLoadsTheRecordsItHolds) {
    // The header straight from WriteTTTRHeader, not re-signed; as asserted next, its record count
    // is still 0.
    auto m = RecordingModel(2);
    std::vector<uint8_t> bytes = Header(*m);
    ASSERT_EQ(TagInt(bytes, TagOffset(bytes, "TTResult_NumberOfRecords", -1)), 0);
    // 2 x 625 overflows of 1024 syncs of 100,000 ps: the last record comes at 128 ms.
    const uint32_t records[] = {Event(0, 7, 1), Overflow(625), Event(1, 9, 3), Overflow(625),
                                Event(0, 7, 0)};
    // Records appended as raw host-order bytes; the last event is at sync 0 + 2 x 625 x 1024 =
    // 1,280,000, and 1,280,000 x 100,000 ps = 1.28e11 ps = 128 ms.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(records);
    bytes.insert(bytes.end(), raw, raw + sizeof records);
    bytes.insert(bytes.end(), {0x12, 0x34});  // half a record: the kill came mid-write
    auto loaded = NewModel();
    messages.clear();
    // Loads without a checksum because of the run-start mark; only the 5 whole records count and
    // the two trailing bytes are left out.
    ASSERT_TRUE(Load(*loaded, bytes, 1));
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "This recording is incomplete: it did not end normally\n(the program may have "
                  "been ended during the measurement).\nThe file holds 5 records; they can be "
                  "loaded.\nIts length, 128 ms, is taken from the time of its last record."});
    EXPECT_EQ(rangeOffered, 5);
    EXPECT_EQ(loaded->CountBuffer(0)[7], 2u);
    EXPECT_EQ(loaded->CountBuffer(1)[9], 1u);
    EXPECT_EQ(loaded->m_curves[0].integralCount, 2);
    EXPECT_EQ(loaded->m_blockValid[0] + loaded->m_blockValid[1], 2);
    // Elapsed time and each curve's stop-after are the last record's time, 128, not the 1000 of
    // the run before; the stop reason is kStopUnsetError.
    EXPECT_EQ(loaded->m_tttr.elapsedTime.load(), 128);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded->m_curves[static_cast<size_t>(i)].stopAfter, 128);
        EXPECT_EQ(loaded->m_curves[static_cast<size_t>(i)].stopReason, kStopUnsetError);
    }

    // Without a sync rate measured before the run its length is unknown, not the
    // placeholder.
    auto first = RecordingModel(2);
    // With sync rate 0 record times cannot become a length, so stop-after is 0 and the message
    // says the length is unknown.
    first->m_tttr.syncRate = 0;
    std::vector<uint8_t> unknown = Header(*first);
    unknown.insert(unknown.end(), raw, raw + sizeof records);
    auto unknownLoaded = NewModel();
    messages.clear();
    ASSERT_TRUE(Load(*unknownLoaded, unknown, 1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\nIts length is unknown"), std::string::npos) << messages[0];
    EXPECT_EQ(unknownLoaded->m_curves[0].stopAfter, 0);

    // Without the checksum only a time-tagged file of this program is taken so.
    std::vector<uint8_t> foreign = bytes;
    // Only the creator name is edited and nothing is re-signed, so the header has no checksum and
    // no longer names this program.
    SetTagText(foreign, "CreatorSW_Name", -1, "Tolvix");
    messages.clear();
    EXPECT_FALSE(Load(*NewModel(), foreign, 1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("However, the file is broken"), std::string::npos);
    // A checksum that was written and does not match is a broken file still.
    std::vector<uint8_t> wrong = File({Event(0, 7, 1)});
    // The last header byte belongs to the checksum field, which the next test places at end - 4,
    // so one flipped bit leaves a written checksum that does not match.
    wrong[static_cast<size_t>(HeaderLengthOf(wrong)) - 1] ^= 0x40;
    messages.clear();
    EXPECT_FALSE(Load(*NewModel(), wrong, 1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("However, the file is broken"), std::string::npos);
}

// Only an unfinished recording is loaded without its checksum: one with the run-start
// mark, or one of an earlier version (no mark) under the name of an unfinished
// recording. A finished file whose checksum was zeroed is broken, whatever else
// changed in it, and so is one that claims the mark but whose checksum was written.
TEST_F(T3Load, OnlyAnUnfinishedRecordingLoadsWithoutItsChecksum) {
    auto m = RecordingModel(2);
    std::vector<uint8_t> started = Header(*m);
    const uint32_t record = Event(0, 7, 1);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&record);
    started.insert(started.end(), raw, raw + 4);
    // end is the header length; the run-start mark occupies the 4 bytes at end - 8 and the
    // checksum the 4 bytes at end - 4.
    const size_t end = static_cast<size_t>(HeaderLengthOf(started));
    // Takes the bytes by value and returns a copy with mark and checksum replaced, so every case
    // gets its own file.
    auto headerEnd = [end](std::vector<uint8_t> bytes, uint32_t mark, uint32_t sum) {
        std::memcpy(&bytes[end - 8], &mark, 4);
        std::memcpy(&bytes[end - 4], &sum, 4);
        return bytes;
    };
    // Mark and checksum cleared, count 1, then re-signed: a normally ended file.
    std::vector<uint8_t> finished = headerEnd(started, 0, 0);
    SetTagInt(finished, "TTResult_NumberOfRecords", -1, 1);
    Resign(finished);
    // One header value edited after signing, so the stored checksum no longer fits these bytes.
    std::vector<uint8_t> changed = finished;
    SetTagInt(changed, "MeasDesc_Offset", -1, 7);  // one byte of the header
    // Checksum of the started header; the last case writes it with the mark over the changed
    // bytes, so it claims both a mark and a written checksum that does not match.
    const uint32_t sum = HeaderChecksum(started.data(), static_cast<int64_t>(end));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool named;
        bool loads;
    } cases[] = {
        {"marked, no checksum", started, false, true},
        {"finished", finished, false, true},
        {"finished, checksum zeroed", headerEnd(finished, 0, 0), false, false},
        {"finished, a byte changed, checksum zeroed", headerEnd(changed, 0, 0), false, false},
        {"no mark, no checksum (an earlier version's)", headerEnd(started, 0, 0), false, false},
        {"the same under its unfinished name", headerEnd(started, 0, 0), true, true},
        {"marked and summed, then changed", headerEnd(changed, 0x4E555254u, sum), false, false},
    };
    // Each case goes through ReadFile with the kind set to 1 on the model, because only ReadFile
    // takes the unfinished-name flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tfftest::TempFile temp("unfinished");
        temp.WriteAll(c.bytes);
        std::FILE* f = temp.Open("rb");
        ASSERT_NE(f, nullptr);
        auto loaded = NewModel();
        loaded->m_docState.fileKind = 1;
        messages.clear();
        EXPECT_EQ(ReadFile(*loaded, f, c.named), c.loads);
        temp.Close();
        // Only refused cases are checked for the one broken-file message.
        if (c.loads) continue;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("However, the file is broken"), std::string::npos) << messages[0];
    }
}

// What a progress display heard, cancelling at the call given (0: never).
struct HeardProgress : LoadProgress {
    // Owned by the test, so the heard calls outlive the display, which the loader receives as a
    // unique_ptr.
    std::vector<std::pair<uint64_t, uint64_t>>* calls;
    size_t cancelAt;
    HeardProgress(std::vector<std::pair<uint64_t, uint64_t>>* c, size_t at)
        : calls(c), cancelAt(at) {}
    // Records (done, total) and returns false, asking to cancel, on call number cancelAt; cancelAt
    // 0 never matches because the size is at least 1 after the push.
    bool Advance(uint64_t done, uint64_t total) override {
        calls->emplace_back(done, total);
        return calls->size() != cancelAt;
    }
};

TEST_F(T3Load, LongHistogrammingTellsItsProgressAndCanBeCancelled) {
    // Over two pieces of the reader: 700,000 records, every one an event of channel 0.
    const std::vector<uint32_t> records(700000, Event(0, 3, 1));
    // 700,000 records of 4 bytes; the test relies on them spanning more than one piece of the
    // reader so progress is reported several times.
    const std::vector<uint8_t> file = File(records);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    size_t cancelAt = 0;
    // Captures calls and cancelAt by reference, so setting cancelAt before the second load changes
    // the display that load creates.
    loadProgress = [&calls, &cancelAt] {
        return std::unique_ptr<LoadProgress>(new HeardProgress(&calls, cancelAt));
    };
    auto m = NewModel();
    ASSERT_TRUE(Load(*m, file, 1));
    // At least three reports with done strictly rising, the last one being 700,000 of 700,000.
    ASSERT_GE(calls.size(), 3u);
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    EXPECT_EQ(calls.back(), std::make_pair(uint64_t{700000}, uint64_t{700000}));
    EXPECT_EQ(m->m_curves[0].integralCount, 700000);

    // Cancelled after the first piece: the file's settings, no curves.
    calls.clear();
    // The first Advance returns false: the load stops after the first piece, still returns true,
    // keeps the settings, leaves no curve and shows no message.
    cancelAt = 1;
    auto cancelled = NewModel();
    ASSERT_TRUE(Load(*cancelled, file, 1));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(cancelled->m_instrument.numInputChannels, 2);
    EXPECT_EQ(cancelled->m_tttr.syncRate.load(), kSyncRate);
    for (int b = 0; b < kCurveBlocks; ++b) ASSERT_EQ(cancelled->m_blockValid[b], 0) << b;
    EXPECT_EQ(Counted(*cancelled, 0), 0);
    EXPECT_TRUE(messages.empty());
}

// HistogramT3Records on a one-channel setup whose bin 3 starts one below the 32-bit limit: the two
// events there stop it at 0xFFFFFFFF instead of wrapping, while the integral counts all 4 events.
// The first event at sync 0 dtime 0 still sets haveFirst, so a time of zero counts as a first
// event.
TEST_F(T3Load, EventAtTimeZeroIsTheFirstAndBinsSaturate) {
    std::vector<uint32_t> counts(kHistogramBins, 0);
    counts[3] = 0xFFFFFFFEu;
    T3HistogramSetup setup;
    setup.channels = 1;
    setup.counts[0] = counts.data();
    T3HistogramState state;
    const uint32_t records[] = {Event(0, 0, 0), Event(0, 3, 1), Event(0, 3, 1), Event(0, 3, 2)};
    ASSERT_EQ(HistogramT3Records(records, 4, setup, state), T3Status::Ok);
    EXPECT_EQ(counts[3], 0xFFFFFFFFu);
    EXPECT_TRUE(state.haveFirst);
    EXPECT_EQ(state.firstSync, 0u);
    EXPECT_EQ(state.lastSync, 2u);
    EXPECT_EQ(state.integral[0], 4);
}

TEST_F(T3Load, RecordsBeyond4GiBOfASparseFile) {
    auto m = RecordingModel(1);
    tfftest::TempFile temp("sparse");
    const int64_t skipped = (int64_t{1} << 30) + 3;  // records, 4 GiB + 12 bytes
    // Three records follow the hole; From = skipped starts at the first of them, whose byte offset
    // needs more than 32 bits.
    const int64_t total = skipped + 3;
    ASSERT_TRUE(WriteSparseT3File(*m, temp, total, {Event(0, 9, 1), Overflow(1), Event(0, 11, 2)}));

    rangeFrom = static_cast<double>(skipped);
    auto loaded = NewModel();
    FILE* f = temp.Open("rb");
    loaded->m_docState.fileKind = 1;
    // ReadFile straight on the temp file, which is far too large to pass to Load as bytes.
    ASSERT_TRUE(ReadFile(*loaded, f));
    temp.Close();
    EXPECT_EQ(rangeOffered, static_cast<double>(total));
    EXPECT_EQ(loaded->CountBuffer(0)[9], 1u);
    EXPECT_EQ(loaded->CountBuffer(0)[11], 1u);
    EXPECT_EQ(loaded->m_curves[0].integralCount, 2);
    // From Event(0, 9, 1) past Overflow(1) to Event(0, 11, 2): (2 + 1024 - 1) x 100,000 ps + (11 -
    // 9) x 40 ps = 102,500,080 ps, and 2 events give floor(2e12 / 102,500,080) = 19,512 per
    // second.
    const double span = (2.0 + 1024 - 1) * 100000 + 2 * 40;
    EXPECT_EQ(loaded->m_curves[0].histCountRate, static_cast<int>(std::floor(2e12 / span)));
}

// T3Range holds the record count, From and To in that order. Defaults span 0 to count - 1, and an
// empty file gets 0..0, still valid; From below 0, To before From or To at the count or beyond are
// invalid.
TEST(T3Range, DefaultsAndValidity) {
    T3Range r = T3RangeDefaults(100);
    EXPECT_EQ(r.from, 0);
    EXPECT_EQ(r.to, 99);
    EXPECT_TRUE(T3RangeIsValid(r));
    EXPECT_EQ(T3RangeDefaults(0).to, 0);
    EXPECT_TRUE(T3RangeIsValid(T3RangeDefaults(0)));
    EXPECT_FALSE(T3RangeIsValid(T3Range{100, 50, 49}));  // To below From
    EXPECT_FALSE(T3RangeIsValid(T3Range{100, 0, 100}));  // beyond the last record
    EXPECT_FALSE(T3RangeIsValid(T3Range{100, -1, 10}));
    EXPECT_TRUE(T3RangeIsValid(T3Range{100, 42, 42}));
}

// A step inside the limits moves by delta without a beep; a step that would cross a limit beeps.
// From stays between 0 and To - 1, To stays at the last record, and with both at 0 neither moves.
TEST(T3Range, SpinStepsStopAtTheirLimits) {
    struct Case {
        const char* name;
        bool from;
        T3Range range;
        int delta;
        double value;
        bool beep;
    };
    const Case cases[] = {
        {"From down at 0", true, {100, 0, 99}, -1, 0, true},
        {"From down", true, {100, 5, 99}, -1, 4, false},
        {"From up with both 0", true, {100, 0, 0}, 1, 0, true},
        {"From up at To - 1", true, {100, 98, 99}, 1, 98, true},
        {"From up", true, {100, 5, 99}, 1, 6, false},
        {"To down in an empty file", false, {0, 0, 0}, -1, 0, true},
        {"To down at From + 1", false, {100, 5, 5}, -1, 6, true},
        {"To down", false, {100, 5, 50}, -1, 49, false},
        {"To up at the last record", false, {100, 5, 99}, 1, 99, true},
        {"To up", false, {100, 5, 50}, 1, 51, false},
        {"To up with both 0", false, {100, 0, 0}, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // T3SpinFrom steps From and T3SpinTo steps To; each returns the new value and whether to
        // beep.
        T3SpinStep s = c.from ? T3SpinFrom(c.range, c.delta) : T3SpinTo(c.range, c.delta);
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.beep, c.beep);
    }
}

}  // namespace
}  // namespace measfile
