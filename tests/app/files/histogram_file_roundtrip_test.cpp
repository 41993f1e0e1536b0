// The histogram file writer and reader together: files written by the program load
// back with every setting, curve, trace map and axis; data offsets hit the arrays
// and the checksum covers them; SEQ and TRES sets; the empty model.
#include <cstring>

#include "header_checksum.h"
#include "measfile_fixture.h"

namespace measfile {
namespace {

class HistogramFileRoundTrip : public MeasFileTest {};

TEST_F(HistogramFileRoundTrip, CurvesInMemories3And7LoadBackIdentically) {
    auto a = FilledModel();
    AddCurve(*a, 7, 300, 2, 1);
    AddCurve(*a, 3, 65536, 1, 0);
    std::vector<uint8_t> file = Save(*a);
    EXPECT_EQ(statuses, std::vector<std::string>{"                           SAVING FILE... "});
    EXPECT_EQ(a->m_meas.numCurves, 2);
    EXPECT_EQ(a->m_curves[7].integralCount, 300 * 2000 + 7 * (299 * 300 / 2));

    // Curve k = 0 is memory 3, k = 1 memory 7; the offsets point at the arrays,
    // which stand back to back after the header.
    const int64_t p = HeaderLengthOf(file);
    EXPECT_EQ(TagInt(file, TagOffset(file, "HistResDscr_CurveIndex", 0)), 3);
    EXPECT_EQ(TagInt(file, TagOffset(file, "HistResDscr_CurveIndex", 1)), 7);
    const int64_t off0 = TagInt(file, TagOffset(file, "HistResDscr_DataOffset", 0));
    const int64_t off1 = TagInt(file, TagOffset(file, "HistResDscr_DataOffset", 1));
    EXPECT_EQ(off0, p);
    EXPECT_EQ(off1, p + 4 * 65536);
    ASSERT_EQ(static_cast<int64_t>(file.size()), off1 + 4 * 300);
    uint32_t count;
    std::memcpy(&count, &file[static_cast<size_t>(off1) + 4 * 299], 4);
    EXPECT_EQ(count, 2000u + 299u * 7u);
    uint32_t stored;
    std::memcpy(&stored, &file[static_cast<size_t>(p) - 4], 4);
    EXPECT_EQ(stored, HeaderChecksum(file.data(), p));  // computed over the patched offsets

    auto b = NewModel();
    ASSERT_TRUE(Load(*b, file));
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(applyCalls, 1);
    EXPECT_EQ(b->m_blockValid[3] + b->m_blockValid[7], 2);
    EXPECT_EQ(b->CountBuffer(7)[299], 2000u + 299u * 7u);
    EXPECT_EQ(b->CountBuffer(7)[300], 0u);
    EXPECT_EQ(b->CountBuffer(3)[65535], 1000u + 65535u * 7u);
    EXPECT_EQ(b->m_curves[7].channelIndex, 1);
    EXPECT_EQ(b->m_curves[3].timeOfRecording, static_cast<uint32_t>(kFixedClock - 3 * 3600));
    EXPECT_EQ(b->m_display.traceMap[5].block, 185);
    EXPECT_EQ(b->m_display.timeAxisTo, 2000);
    EXPECT_EQ(b->m_display.countAxisTo, 3000000000u);
    EXPECT_EQ(b->m_meas.stopCount, 4000000000u);
    EXPECT_STREQ(b->m_header.comment, "a comment");
    EXPECT_STREQ(b->m_header.creatorName, "Tessarin 770 Pelmo");
    EXPECT_EQ(b->m_hw.serialNumber, 1234567);
    EXPECT_EQ(b->m_hw.inputEnableMask, 2u);
    EXPECT_EQ(b->m_inputs[0].deadTime, 12);
    // Everything the file holds comes back: written again, it is the same file.
    ExpectSameFile(Resave(*b), file);
}

// Each data block belongs to the curve group whose index it shares, whichever memory
// that group names: a file that lists memory 7 before memory 3 loads each array into
// the memory whose settings (bins, channel) it was measured with.
TEST_F(HistogramFileRoundTrip, EachDataBlockGoesToTheMemoryItsCurveNames) {
    auto a = FilledModel();
    AddCurve(*a, 3, 65536, 1, 0);
    AddCurve(*a, 7, 300, 2, 1);
    std::vector<uint8_t> file = Save(*a);
    SetTagInt(file, "HistResDscr_CurveIndex", 0, 7);
    SetTagInt(file, "HistResDscr_CurveIndex", 1, 3);
    Resign(file);
    auto b = NewModel();
    ASSERT_TRUE(Load(*b, file));
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(b->m_curves[7].numberOfBins, 65536);
    EXPECT_EQ(b->m_curves[7].channelIndex, 0);
    EXPECT_EQ(b->m_curves[3].numberOfBins, 300);
    EXPECT_EQ(b->m_curves[3].channelIndex, 1);
    EXPECT_EQ(0, std::memcmp(b->CountBuffer(7), a->CountBuffer(3), 4 * 65536));
    EXPECT_EQ(0, std::memcmp(b->CountBuffer(3), a->CountBuffer(7), 4 * 300));
    EXPECT_EQ(b->CountBuffer(3)[300], 0u);
}

TEST_F(HistogramFileRoundTrip, AModelWithoutCurvesEndsAtHeaderEnd) {
    auto a = FilledModel(1);
    std::vector<uint8_t> file = Save(*a);
    EXPECT_EQ(static_cast<int64_t>(file.size()), HeaderLengthOf(file));
    EXPECT_EQ(TagOffset(file, "HistResDscr_CurveIndex", 0), -1);
    EXPECT_EQ(TagOffset(file, "HistResDscr_DataOffset", 0), -1);
    int64_t content = TagOffset(file, "File_AssuredContent", -1);
    ASSERT_GT(content, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&file[static_cast<size_t>(content) + 48]),
                 "Tessarin 770: HWSETG SWSETG");
    auto b = NewModel();
    ASSERT_TRUE(Load(*b, file));
    EXPECT_EQ(messages, std::vector<std::string>{
                            "The file contains no measured data.\nOnly settings are loaded."});
    EXPECT_EQ(b->m_instrument.numInputChannels, 1);
    ExpectSameFile(Resave(*b), file);
}

TEST_F(HistogramFileRoundTrip, ThreeParameterSeqSetLoadsButNeverArmsTheSequencer) {
    auto a = FilledModel();
    a->m_seq.nCycles = 4;
    a->m_seq.pause = 250;
    a->m_seq.runExecutable = 1;
    a->m_seq.hideWindow = 1;
    a->m_seq.executablePath = "c:\\tools\\step.exe";
    a->m_seq.p2Name = "Temperature";
    a->m_seq.p2Unit = "K";  // parameter 3 name and unit stay empty
    a->BeginSeqDataSet();   // as a SEQ run with its program does
    a->m_dataSet.params[0] = MeasurementParameter{0, 1, 2};
    a->m_dataSet.params[1] = MeasurementParameter{77.9, 0.5, 80};
    AddCurve(*a, 0, 64, 1);
    a->m_curves[0].subMode = 3;
    a->m_curves[0].parameterValues[0] = 1;
    a->m_curves[0].parameterValues[1] = 78.4;
    a->m_curves[0].parameterValues[2] = -3.25;
    std::vector<uint8_t> file = Save(*a);
    EXPECT_EQ(a->m_meas.subMode, 3);
    EXPECT_EQ(TagInt(file, TagOffset(file, "MeasDesc_Params", -1)), 3);
    EXPECT_GT(TagOffset(file, "MeasDesc_Param_Unit", 2), 0);  // written although empty

    // The user's own sequencer: no program, other cycles, pause, window and parameters.
    auto b = NewModel();
    b->m_seq.executablePath = "mine.exe";
    b->m_seq.runExecutable = 0;
    b->m_seq.nCycles = 9;
    b->m_seq.pause = 1500;
    b->m_seq.hideWindow = 0;
    b->m_seq.p2Value = 5;
    b->m_seq.p2Name = "Pressure";
    b->m_seq.p2Unit = "bar";
    b->m_seq.p3Name = "Code";
    ASSERT_TRUE(Load(*b, file));
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(b->m_dataSet.seqData, 1);
    EXPECT_EQ(b->m_dataSet.tresData, 0);
    // Nothing of the file reaches the user's sequencer: the set is the file's own.
    EXPECT_EQ(b->m_seq.nCycles, 9);
    EXPECT_EQ(b->m_seq.pause, 1500);
    EXPECT_EQ(b->m_seq.hideWindow, 0);
    EXPECT_EQ(b->m_seq.executablePath, "mine.exe");
    EXPECT_EQ(b->m_seq.runExecutable, 0);
    EXPECT_EQ(b->m_seq.p2Name, "Pressure");
    EXPECT_EQ(b->m_seq.p2Unit, "bar");
    EXPECT_EQ(b->m_seq.p2Value, 5);
    EXPECT_EQ(b->m_seq.p3Name, "Code");
    EXPECT_EQ(b->m_dataSet.sequencer.p2Name, "Temperature");
    EXPECT_EQ(b->m_dataSet.sequencer.p2Unit, "K");
    EXPECT_EQ(b->m_dataSet.sequencer.p2Value, 77);
    EXPECT_EQ(b->m_dataSet.sequencer.p3Name, "");
    EXPECT_DOUBLE_EQ(b->m_dataSet.params[1].start, 77.9);
    EXPECT_DOUBLE_EQ(b->m_curves[0].parameterValues[1], 78.4);
    EXPECT_DOUBLE_EQ(b->m_curves[0].parameterValues[2], -3.25);
    // Saved again by that user, the set keeps its three parameters and its own values.
    const std::vector<uint8_t> again = Resave(*b);
    ExpectSameFile(again, file);
    EXPECT_EQ(TagInt(again, TagOffset(again, "MeasDesc_Params", -1)), 3);
    EXPECT_GT(TagOffset(again, "ParValue2", 0), 0);
}

TEST_F(HistogramFileRoundTrip, LoadedSeqSetGivesWayToTheNextSeqRun) {
    auto a = FilledModel();
    a->m_seq.runExecutable = 1;
    a->m_seq.nCycles = 4;
    a->BeginSeqDataSet();
    AddCurve(*a, 0, 16, 1);
    a->m_curves[0].subMode = 3;
    std::vector<uint8_t> file = Save(*a);
    auto b = NewModel();
    b->m_seq.nCycles = 2;
    b->m_seq.runExecutable = 0;
    ASSERT_TRUE(Load(*b, file));
    // The user's own SEQ run: its own settings, one parameter.
    b->BeginSeqDataSet();
    const std::vector<uint8_t> own = Resave(*b);
    EXPECT_EQ(TagInt(own, TagOffset(own, "MeasDesc_Params", -1)), 1);
    EXPECT_EQ(TagInt(own, TagOffset(own, "MeasDesc_SeqNCycles", -1)), 2);
    EXPECT_EQ(TagInt(own, TagOffset(own, "MeasDesc_SeqRunExecutable", -1)), 0);
}

TEST_F(HistogramFileRoundTrip, TresSetKeepsItsParameterAndDevice) {
    auto a = FilledModel();
    a->m_dataSet.tresData = 1;
    a->m_dataSet.paramDeviceName = "Mono-7";
    a->m_dataSet.params[0] = MeasurementParameter{400, 5, 700};
    AddCurve(*a, 2, 16, 3);
    a->m_curves[2].subMode = 2;
    a->m_curves[2].parameterValues[0] = 455;
    std::vector<uint8_t> file = Save(*a);
    auto b = NewModel();
    ASSERT_TRUE(Load(*b, file));
    EXPECT_EQ(b->m_dataSet.tresData, 1);
    EXPECT_EQ(b->m_dataSet.paramDeviceName, "Mono-7");
    EXPECT_DOUBLE_EQ(b->m_dataSet.params[0].stop, 700);
    EXPECT_DOUBLE_EQ(b->m_curves[2].parameterValues[0], 455);
    ExpectSameFile(Resave(*b), file);
}

TEST_F(HistogramFileRoundTrip, EveryFailedWriteIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "no /dev/full";
#else
    auto a = FilledModel();
    AddCurve(*a, 0, 65536, 1);
    FILE* full = std::fopen("/dev/full", "wb+");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(WriteHistogramFile(*a, full));
    std::fclose(full);
#endif
}

}  // namespace
}  // namespace measfile
