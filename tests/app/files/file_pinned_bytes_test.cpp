// The stored formats pinned to literal bytes: a small complete histogram file and a
// small time-tagged header, written with a fixed clock, GUID and time zone, must
// equal these bytes exactly, checksum included. A changed constant, tag order or
// table row would make older files unreadable; here it fails first.

#include "fixed_time_zone.h"
#include "header_checksum.h"
#include "measfile_fixture.h"

namespace measfile {
namespace {

using tfftest::Bits;
using tfftest::ByteBuilder;

// Each test writes a small model and compares the output with a byte list assembled tag by tag in
// ByteBuilder. Any changed tag name, order, type, value or padding fails the comparison.
class PinnedBytes : public MeasFileTest {
  protected:
    // A UTC zone with no daylight saving keeps the stored date-times below independent of the
    // machine's own zone.
    FixedTimeZone zone_{"UTC0"};

    // Every value set here reaches the file and can be found in the expected tags, sometimes
    // converted. For example, serialNumber 1000001 is stored as the text "1000001".
    std::unique_ptr<CHistogram> SmallModel() {
        auto m = NewModel();
        CopyFixedText(m->m_header.comment, "pin");
        m->m_meas.curBlock = 1;
        m->m_meas.binning = 1;
        m->m_meas.resolution = 10;
        m->m_meas.offset = 2;
        m->m_meas.acqTime = 100;
        m->m_meas.stopCount = 1000;
        m->m_display.timeAxisTo = 50;
        m->m_display.countAxisTo = 9999;
        // Each display trace maps to itself and only traces 0 and 1 are shown. That yields MapTo i
        // with Show -1 for the first two pairs and 0 for the other fourteen.
        for (int i = 0; i < kDisplayTraces; ++i) m->m_display.traceMap[i] = TraceMapEntry{i, i < 2};
        CopyFixedText(m->m_hw.model, "Tessarin 770");
        CopyFixedText(m->m_hw.partNumber, "930770");
        CopyFixedText(m->m_hw.version, "1.0");
        m->m_hw.serialNumber = 1000001;
        m->m_hw.baseResolution = 5;
        m->m_hw.inputEnableMask = 1;
        m->m_hw.numInputChannels = 1;
        m->m_hw.triggerOutputPeriod = 0;
        // The -100 here reappears as HWSync_TrgLevel and as the per-curve
        // HistResDscr_HWSyncTrgLevel.
        m->m_hw.sync = SyncSettings{1, InputChannelSettings{0, 0, 0, -100, 0, 0, 0}};
        m->m_instrument.numInputChannels = 1;
        // These reappear as channel 0's HWInpChan_TrgMode 1, CFDLevel -50, CFDZeroCross 10 and
        // Offset 25.
        m->m_inputs[0] = InputChannelSettings{1, -50, 10, 0, 0, 25, 0};
        return m;
    }
};

TEST_F(PinnedBytes, HistogramFile) {
    auto m = SmallModel();
    // Adds a curve to block 1 with two bins. The file stores them after Header_End as the 32-bit
    // values 3000 and 3007.
    AddCurve(*m, 1, 2, 3);
    std::vector<uint8_t> got = Save(*m);
    ByteBuilder want;
    // Two 8-byte text fields, the format's magic and its version, come before the first tag.
    want.Text("DERURUZ", 8).Text("1.0.00", 8);
    // String tags carry their text length in the head's value and are followed by that many bytes
    // of text. That length is padded to a multiple of 8: the 38-character GUID takes 40, "Tessarin
    // 770" (12) takes 16, "Tessarin 770 Pelmo" (18) takes 24.
    want.Head("File_GUID", -1, TagTypeAnsiString, 40)
        .Text("{0123ABCD-4567-89EF-0123-456789ABCDEF}", 40);
    // The histogram file lists BinDATA in its content text, 35 characters needing 40 bytes. The
    // time-tagged header's shorter text fits in 32.
    want.Head("File_AssuredContent", -1, TagTypeAnsiString, 40)
        .Text("Tessarin 770: HWSETG SWSETG BinDATA", 40);
    want.Head("CreatorSW_ContentVersion", -1, TagTypeAnsiString, 8).Text("1.0", 8);
    want.Head("CreatorSW_Name", -1, TagTypeAnsiString, 24).Text("Tessarin 770 Pelmo", 24);
    want.Head("CreatorSW_Version", -1, TagTypeAnsiString, 8).Text("1.2.3.4", 8);
    // The fraction 0.925925... equals 80000 / 86400, so the fixed clock is stored as 22:13:20 in
    // the UTC zone. A time written in any other zone would change these bits.
    want.Head("File_CreatingTime", -1, TagTypeDateTime, Bits(45244.92592592593));
    want.Head("File_Comment", -1, TagTypeAnsiString, 8).Text("pin", 8);
    want.Head("Measurement_Mode", -1, TagTypeInt, 0);
    want.Head("Measurement_SubMode", -1, TagTypeInt, 0);
    want.Head("Fast_Load_End", -1, TagTypeEmpty, 0);
    want.Head("HistoResult_NumberOfCurves", -1, TagTypeInt, 1);
    want.Head("HistoResult_BitsPerBin", -1, TagTypeInt, 32);
    // The model's binning of 1 is written as factor 2. MeasDesc_Resolution further down, 1e-11 s,
    // is the base resolution 5e-12 s times that factor.
    want.Head("MeasDesc_BinningFactor", -1, TagTypeInt, 2);
    want.Head("MeasDesc_Offset", -1, TagTypeInt, 2);
    want.Head("MeasDesc_AcquisitionTime", -1, TagTypeInt, 100);
    want.Head("MeasDesc_StopAt", -1, TagTypeInt, 1000);
    want.Head("MeasDesc_StopOnOvfl", -1, TagTypeBool, 0);
    want.Head("MeasDesc_Restart", -1, TagTypeBool, 0);
    // ActiveCurve carries the model's curBlock 1. The time-tagged header has no such tag.
    want.Head("CurSWSetting_ActiveCurve", -1, TagTypeInt, 1);
    want.Head("CurSWSetting_DispLog", -1, TagTypeBool, 0);
    want.Head("CurSWSetting_DispAxisTimeFrom", -1, TagTypeInt, 0);
    want.Head("CurSWSetting_DispAxisTimeTo", -1, TagTypeInt, 50);
    want.Head("CurSWSetting_DispAxisCountFrom", -1, TagTypeInt, 0);
    want.Head("CurSWSetting_DispAxisCountTo", -1, TagTypeInt, 9999);
    // 16 display traces, matching the 16 MapTo/Show pairs that follow in index order 0 to 15.
    want.Head("CurSWSetting_DispCurves", -1, TagTypeInt, 16);
    want.Head("CurSWSetting_DispCurve_MapTo", 0, TagTypeInt, 0);
    // A true bool fills the 8-byte value with -1, all bits set, and false is 0.
    want.Head("CurSWSetting_DispCurve_Show", 0, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("CurSWSetting_DispCurve_MapTo", 1, TagTypeInt, 1);
    want.Head("CurSWSetting_DispCurve_Show", 1, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("CurSWSetting_DispCurve_MapTo", 2, TagTypeInt, 2);
    want.Head("CurSWSetting_DispCurve_Show", 2, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 3, TagTypeInt, 3);
    want.Head("CurSWSetting_DispCurve_Show", 3, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 4, TagTypeInt, 4);
    want.Head("CurSWSetting_DispCurve_Show", 4, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 5, TagTypeInt, 5);
    want.Head("CurSWSetting_DispCurve_Show", 5, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 6, TagTypeInt, 6);
    want.Head("CurSWSetting_DispCurve_Show", 6, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 7, TagTypeInt, 7);
    want.Head("CurSWSetting_DispCurve_Show", 7, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 8, TagTypeInt, 8);
    want.Head("CurSWSetting_DispCurve_Show", 8, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 9, TagTypeInt, 9);
    want.Head("CurSWSetting_DispCurve_Show", 9, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 10, TagTypeInt, 10);
    want.Head("CurSWSetting_DispCurve_Show", 10, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 11, TagTypeInt, 11);
    want.Head("CurSWSetting_DispCurve_Show", 11, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 12, TagTypeInt, 12);
    want.Head("CurSWSetting_DispCurve_Show", 12, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 13, TagTypeInt, 13);
    want.Head("CurSWSetting_DispCurve_Show", 13, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 14, TagTypeInt, 14);
    want.Head("CurSWSetting_DispCurve_Show", 14, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 15, TagTypeInt, 15);
    want.Head("CurSWSetting_DispCurve_Show", 15, TagTypeBool, 0);
    want.Head("MeasDesc_Params", -1, TagTypeInt, 0);
    want.Head("HW_Type", -1, TagTypeAnsiString, 16).Text("Tessarin 770", 16);
    want.Head("HW_PartNo", -1, TagTypeAnsiString, 8).Text("930770", 8);
    want.Head("HW_Version", -1, TagTypeAnsiString, 8).Text("1.0", 8);
    // The serial number, an integer in the model, is stored as an 8-byte string tag.
    want.Head("HW_SerialNo", -1, TagTypeAnsiString, 8).Text("1000001", 8);
    want.Head("HW_Features", -1, TagTypeBitSet, 0);
    // Float tags hold the bit pattern of a double. The model's base resolution 5 is written as
    // 5e-12.
    want.Head("HW_BaseResolution", -1, TagTypeFloat, Bits(5e-12));
    want.Head("HW_InpChannels", -1, TagTypeInt, 1);
    want.Head("HW_ExternalRefClock", -1, TagTypeBool, 0);
    want.Head("HW_RefClockSource", -1, TagTypeInt, 0);
    want.Head("HW_ExternalDevices", -1, TagTypeInt, 0);
    want.Head("HWTriggerOut_Period", -1, TagTypeFloat, Bits(0.0));
    want.Head("HWTriggerOut_On", -1, TagTypeBool, 0);
    want.Head("HW_InputHysteresis", -1, TagTypeBool, 0);
    want.Head("HWSync_Divider", -1, TagTypeInt, 1);
    want.Head("HWSync_TrgMode", -1, TagTypeInt, 0);
    // Negative integers such as the trigger level -100 fill the 8-byte value in two's complement,
    // hence the cast through int64_t.
    want.Head("HWSync_TrgLevel", -1, TagTypeInt, static_cast<uint64_t>(int64_t{-100}));
    want.Head("HWSync_TrgEdge", -1, TagTypeInt, 0);
    want.Head("HWSync_Offset", -1, TagTypeInt, 0);
    want.Head("HWSync_TdCode", -1, TagTypeInt, 0);
    want.Head("HWInpChan_TrgMode", 0, TagTypeInt, 1);
    want.Head("HWInpChan_CFDLevel", 0, TagTypeInt, static_cast<uint64_t>(int64_t{-50}));
    want.Head("HWInpChan_CFDZeroCross", 0, TagTypeInt, 10);
    want.Head("HWInpChan_Offset", 0, TagTypeInt, 25);
    want.Head("HWInpChan_Enabled", 0, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("HWInpChan_TdCode", 0, TagTypeInt, 0);
    // The resolution is written after the input channel tags rather than with the other MeasDesc
    // tags, and this order is pinned too.
    want.Head("MeasDesc_Resolution", -1, TagTypeFloat, Bits(1e-11));
    want.Head("HistResDscr_CurveIndex", 0, TagTypeInt, 1);
    // 45244.884259259255 has the fraction 76400 / 86400, i.e. 21:13:20. That is 3600 s before the
    // creation time above.
    want.Head("HistResDscr_TimeOfRecording", 0, TagTypeDateTime, Bits(45244.884259259255));
    // The per-curve HistResDscr tags repeat the hardware description under index 0, the only curve
    // written.
    want.Head("HistResDscr_HWType", 0, TagTypeAnsiString, 16).Text("Tessarin 770", 16);
    want.Head("HistResDscr_HWPartNo", 0, TagTypeAnsiString, 8).Text("930770", 8);
    want.Head("HistResDscr_HWVersion", 0, TagTypeAnsiString, 8).Text("1.0", 8);
    want.Head("HistResDscr_HWSerialNo", 0, TagTypeAnsiString, 8).Text("1000001", 8);
    want.Head("HistResDscr_HWFeatures", 0, TagTypeBitSet, 0);
    want.Head("HistResDscr_HWBaseResolution", 0, TagTypeFloat, Bits(5e-12));
    want.Head("HistResDscr_HWExternalRefClock", 0, TagTypeBool, 0);
    want.Head("HistResDscr_HWExternalDevices", 0, TagTypeBitSet, 0);
    want.Head("HistResDscr_HWTriggerOutPeriod", 0, TagTypeFloat, Bits(0.0));
    want.Head("HistResDscr_HWTriggerOutOn", 0, TagTypeBool, 0);
    want.Head("HistResDscr_HWInputHysteresis", 0, TagTypeBool, 0);
    want.Head("HistResDscr_HWSyncDivider", 0, TagTypeInt, 1);
    want.Head("HistResDscr_HWSyncTrgMode", 0, TagTypeInt, 0);
    want.Head("HistResDscr_HWSyncTrgLevel", 0, TagTypeInt, static_cast<uint64_t>(int64_t{-100}));
    want.Head("HistResDscr_HWSyncTrgEdge", 0, TagTypeInt, 0);
    want.Head("HistResDscr_HWSyncOffset", 0, TagTypeInt, 0);
    want.Head("HistResDscr_HWInpChannels", 0, TagTypeInt, 1);
    want.Head("HistResDscr_HWInpChannelsEnabld", 0, TagTypeBitSet, 1);
    want.Head("HistResDscr_HWInpChanIdx", 0, TagTypeInt, 0);
    want.Head("HistResDscr_HWInpChanTrgMode", 0, TagTypeInt, 1);
    want.Head("HistResDscr_HWInpChanCFDLevel", 0, TagTypeInt, static_cast<uint64_t>(int64_t{-50}));
    want.Head("HistResDscr_HWInpChanCFDZCross", 0, TagTypeInt, 10);
    want.Head("HistResDscr_HWInpChanOffset", 0, TagTypeInt, 25);
    want.Head("HistResDscr_HWInpChanTdCode", 0, TagTypeInt, 0);
    want.Head("HistResDscr_MDescOffset", 0, TagTypeInt, 3);
    want.Head("HistResDscr_MDescMode", 0, TagTypeInt, 0);
    want.Head("HistResDscr_MDescSubMode", 0, TagTypeInt, 1);
    want.Head("HistResDscr_MDescBinningFactor", 0, TagTypeInt, 4);
    // 2e-11 s is the base resolution 5e-12 s times this curve's binning factor 4.
    want.Head("HistResDscr_MDescResolution", 0, TagTypeFloat, Bits(2e-11));
    want.Head("HistResDscr_HistogramBins", 0, TagTypeInt, 2);
    want.Head("HistResDscr_MDescAcquisTime", 0, TagTypeInt, 1001);
    want.Head("HistResDscr_MDescStopAfter", 0, TagTypeInt, 901);
    want.Head("HistResDscr_MDescStopReason", 0, TagTypeInt, 1);
    want.Head("HistResDscr_SyncRate", 0, TagTypeInt, 80000000);
    want.Head("HistResDscr_InputRate", 0, TagTypeInt, 120001);
    want.Head("HistResDscr_HistCountRate", 0, TagTypeInt, 5001);
    want.Head("HistResDscr_IntegralCount", 0, TagTypeInt, 6007);
    want.Head("HistResDscr_MDescWarningFlags", 0, TagTypeBitSet, 64);
    // 6272 is the byte position of the bins right after Header_End. It adds up 16 bytes of
    // preamble, 126 heads of 48 bytes (6048) and 208 bytes of string text.
    want.Head("HistResDscr_DataOffset", 0, TagTypeInt, 6272);
    // The value of Header_End carries the header checksum, so this constant must be recomputed
    // whenever any earlier byte changes.
    want.Head("Header_End", -1, TagTypeEmpty, 0x23FFBB8300000000ULL);
    // The curve's two 32-bit bins follow the header directly, at the offset given above.
    want.U32(3000u).U32(3007u);
    ExpectSameFile(got, want.bytes());
}

// The header is written, finished and signed in the same order a recording uses: write at start,
// patch the results, then write the checksum. No records are written.
TEST_F(PinnedBytes, TimeTaggedHeader) {
    auto m = SmallModel();
    // In this mode the pinned header has the comment "T3 Mode" in place of the model's "pin",
    // Measurement_Mode 3, and record-type and marker tags the histogram file lacks.
    m->m_tttr.mode = 3;
    m->m_tttr.syncRate = 20000000;
    m->m_tttr.channelRates[0] = 300;
    m->m_tttr.acquisitionTime = 60000;
    m->m_tttr.markerEnables[0] = 1;
    m->m_tttr.markerHoldoff = 40;
    tfftest::TempFile temp("pin");
    // "wb+" opens the file for reading and writing, so the patch and checksum steps can return to
    // bytes already written.
    m->m_tttr.dataFile = temp.Open("wb+");
    // The tag positions and header length used by the patch and checksum calls below are taken
    // from m_tttr after this call.
    ASSERT_TRUE(WriteTTTRHeader(*m));
    // Finished as the recording engine finishes it after the run, with results that
    // equal the placeholders of the start.
    TTTRResults same;
    same.mode = 3;
    same.meanSyncRate = 20000000;
    same.meanChannelRates[0] = 300;
    // These results equal what the header already holds, including the stop reason -1. The patch
    // therefore leaves the bytes unchanged, and one pinned list fits both stages.
    same.stopReason = -1;
    ASSERT_EQ(PatchTTTRResults(m->m_tttr.dataFile, m->m_tttr.tagPositions, same),
              TTTRPatchStatus::Ok);
    // The checksum comes last, after the patch, so it covers the final header up to headerLength.
    // Success is reported as 1.
    ASSERT_EQ(WriteFileChecksum(m->m_tttr.dataFile, m->m_tttr.tagPositions.headerLength), 1);
    // The stream belongs to temp, which closes it next. Clearing the model's pointer keeps the
    // model from referring to a closed stream.
    m->m_tttr.dataFile = nullptr;
    temp.Close();
    std::vector<uint8_t> got = temp.ReadAll();
    ByteBuilder want;
    // A different magic text marks the time-tagged format. The version field matches the histogram
    // file's.
    want.Text("BVTTTR", 8).Text("1.0.00", 8);
    want.Head("File_GUID", -1, TagTypeAnsiString, 40)
        .Text("{0123ABCD-4567-89EF-0123-456789ABCDEF}", 40);
    want.Head("File_AssuredContent", -1, TagTypeAnsiString, 32)
        .Text("Tessarin 770: HWSETG SWSETG", 32);
    want.Head("CreatorSW_ContentVersion", -1, TagTypeAnsiString, 8).Text("1.0", 8);
    want.Head("CreatorSW_Name", -1, TagTypeAnsiString, 24).Text("Tessarin 770 Pelmo", 24);
    want.Head("CreatorSW_Version", -1, TagTypeAnsiString, 8).Text("1.2.3.4", 8);
    want.Head("File_CreatingTime", -1, TagTypeDateTime, Bits(45244.92592592593));
    want.Head("File_Comment", -1, TagTypeAnsiString, 8).Text("T3 Mode", 8);
    want.Head("Measurement_Mode", -1, TagTypeInt, 3);
    want.Head("Measurement_SubMode", -1, TagTypeInt, 0);
    // The stop reason sits before Fast_Load_End here, where the histogram file has none. -1 is the
    // value patched in above.
    want.Head("TTResult_StopReason", -1, TagTypeInt, static_cast<uint64_t>(int64_t{-1}));
    want.Head("Fast_Load_End", -1, TagTypeEmpty, 0);
    want.Head("TTResultFormat_TTTRRecType", -1, TagTypeInt, 66311);
    want.Head("TTResultFormat_BitsPerRecord", -1, TagTypeInt, 32);
    want.Head("MeasDesc_BinningFactor", -1, TagTypeInt, 2);
    want.Head("MeasDesc_Offset", -1, TagTypeInt, 2);
    // The acquisition time comes from m_tttr.acquisitionTime 60000, not from m_meas.acqTime 100 as
    // in the histogram file.
    want.Head("MeasDesc_AcquisitionTime", -1, TagTypeInt, 60000);
    want.Head("MeasDesc_StopAt", -1, TagTypeInt, 1000);
    want.Head("MeasDesc_StopOnOvfl", -1, TagTypeBool, 0);
    want.Head("MeasDesc_Restart", -1, TagTypeBool, 0);
    want.Head("CurSWSetting_DispLog", -1, TagTypeBool, 0);
    want.Head("CurSWSetting_DispAxisTimeFrom", -1, TagTypeInt, 0);
    want.Head("CurSWSetting_DispAxisTimeTo", -1, TagTypeInt, 50);
    want.Head("CurSWSetting_DispAxisCountFrom", -1, TagTypeInt, 0);
    want.Head("CurSWSetting_DispAxisCountTo", -1, TagTypeInt, 9999);
    want.Head("CurSWSetting_DispCurves", -1, TagTypeInt, 16);
    want.Head("CurSWSetting_DispCurve_MapTo", 0, TagTypeInt, 0);
    want.Head("CurSWSetting_DispCurve_Show", 0, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("CurSWSetting_DispCurve_MapTo", 1, TagTypeInt, 1);
    want.Head("CurSWSetting_DispCurve_Show", 1, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("CurSWSetting_DispCurve_MapTo", 2, TagTypeInt, 2);
    want.Head("CurSWSetting_DispCurve_Show", 2, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 3, TagTypeInt, 3);
    want.Head("CurSWSetting_DispCurve_Show", 3, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 4, TagTypeInt, 4);
    want.Head("CurSWSetting_DispCurve_Show", 4, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 5, TagTypeInt, 5);
    want.Head("CurSWSetting_DispCurve_Show", 5, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 6, TagTypeInt, 6);
    want.Head("CurSWSetting_DispCurve_Show", 6, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 7, TagTypeInt, 7);
    want.Head("CurSWSetting_DispCurve_Show", 7, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 8, TagTypeInt, 8);
    want.Head("CurSWSetting_DispCurve_Show", 8, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 9, TagTypeInt, 9);
    want.Head("CurSWSetting_DispCurve_Show", 9, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 10, TagTypeInt, 10);
    want.Head("CurSWSetting_DispCurve_Show", 10, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 11, TagTypeInt, 11);
    want.Head("CurSWSetting_DispCurve_Show", 11, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 12, TagTypeInt, 12);
    want.Head("CurSWSetting_DispCurve_Show", 12, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 13, TagTypeInt, 13);
    want.Head("CurSWSetting_DispCurve_Show", 13, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 14, TagTypeInt, 14);
    want.Head("CurSWSetting_DispCurve_Show", 14, TagTypeBool, 0);
    want.Head("CurSWSetting_DispCurve_MapTo", 15, TagTypeInt, 15);
    want.Head("CurSWSetting_DispCurve_Show", 15, TagTypeBool, 0);
    want.Head("HW_Type", -1, TagTypeAnsiString, 16).Text("Tessarin 770", 16);
    want.Head("HW_PartNo", -1, TagTypeAnsiString, 8).Text("930770", 8);
    want.Head("HW_Version", -1, TagTypeAnsiString, 8).Text("1.0", 8);
    want.Head("HW_SerialNo", -1, TagTypeAnsiString, 8).Text("1000001", 8);
    want.Head("HW_Features", -1, TagTypeBitSet, 0);
    want.Head("HW_BaseResolution", -1, TagTypeFloat, Bits(5e-12));
    want.Head("HW_InpChannels", -1, TagTypeInt, 1);
    want.Head("HW_ExternalRefClock", -1, TagTypeBool, 0);
    want.Head("HW_RefClockSource", -1, TagTypeInt, 0);
    want.Head("HW_ExternalDevices", -1, TagTypeInt, 0);
    want.Head("HWTriggerOut_Period", -1, TagTypeFloat, Bits(0.0));
    want.Head("HWTriggerOut_On", -1, TagTypeBool, 0);
    want.Head("HW_InputHysteresis", -1, TagTypeBool, 0);
    want.Head("HWSync_Divider", -1, TagTypeInt, 1);
    want.Head("HWSync_TrgMode", -1, TagTypeInt, 0);
    want.Head("HWSync_TrgLevel", -1, TagTypeInt, static_cast<uint64_t>(int64_t{-100}));
    want.Head("HWSync_TrgEdge", -1, TagTypeInt, 0);
    want.Head("HWSync_Offset", -1, TagTypeInt, 0);
    want.Head("HWSync_TdCode", -1, TagTypeInt, 0);
    want.Head("HWInpChan_TrgMode", 0, TagTypeInt, 1);
    want.Head("HWInpChan_CFDLevel", 0, TagTypeInt, static_cast<uint64_t>(int64_t{-50}));
    want.Head("HWInpChan_CFDZeroCross", 0, TagTypeInt, 10);
    want.Head("HWInpChan_Offset", 0, TagTypeInt, 25);
    want.Head("HWInpChan_Enabled", 0, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("HWInpChan_TdCode", 0, TagTypeInt, 0);
    want.Head("MeasDesc_Resolution", -1, TagTypeFloat, Bits(1e-11));
    // Four marker inputs, each with a RisingEdge and an Enabled tag. Only marker 0, enabled in the
    // model, is stored as -1.
    want.Head("HW_Markers", -1, TagTypeInt, 4);
    want.Head("HWMarkers_RisingEdge", 0, TagTypeBool, 0);
    want.Head("HWMarkers_RisingEdge", 1, TagTypeBool, 0);
    want.Head("HWMarkers_RisingEdge", 2, TagTypeBool, 0);
    want.Head("HWMarkers_RisingEdge", 3, TagTypeBool, 0);
    want.Head("HWMarkers_Enabled", 0, TagTypeBool, static_cast<uint64_t>(int64_t{-1}));
    want.Head("HWMarkers_Enabled", 1, TagTypeBool, 0);
    want.Head("HWMarkers_Enabled", 2, TagTypeBool, 0);
    want.Head("HWMarkers_Enabled", 3, TagTypeBool, 0);
    want.Head("HWMarkers_HoldOff", -1, TagTypeInt, 40);
    // The global resolution is one sync period: 1 / 20000000 = 5e-08 s.
    want.Head("MeasDesc_GlobalResolution", -1, TagTypeFloat, Bits(5e-08));
    // The sync rate and input rate 0 hold 20000000 and 300, the same values the patch rewrote.
    want.Head("TTResult_SyncRate", -1, TagTypeInt, 20000000);
    want.Head("TTResult_InputRate", 0, TagTypeInt, 300);
    // No records were written, so the stop-after time and record count stay 0.
    want.Head("TTResult_StopAfter", -1, TagTypeInt, 0);
    want.Head("TTResult_NumberOfRecords", -1, TagTypeInt, 0);
    want.Head("TTResult_MDescWarningFlags", -1, TagTypeBitSet, 0);
    // As in the histogram file, this value holds the checksum over the preceding header. It must
    // be recomputed if any earlier tag changes.
    want.Head("Header_End", -1, TagTypeEmpty, 0xE305BB9D00000000ULL);
    ExpectSameFile(got, want.bytes());
}

}  // namespace
}  // namespace measfile
