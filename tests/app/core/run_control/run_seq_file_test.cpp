// SEQ runs and histogram files on the user's road: a run's file keeps the parameter
// names, units and value the run recorded with, whatever the sequencer is set to when
// it is saved; and opening a file never changes what the next SEQ run records.
#include <cstring>
#include <string>
#include <vector>

#include "headless_model.h"
#include "measurement_files.h"
#include "run_fixture.h"
#include "tag_values.h"
#include "tff_test_util.h"

namespace {

// The header of a saved file, looked up by ident and index.
class SavedHeader {
  public:
    explicit SavedHeader(std::vector<TagReadRecord> records) : m_records(std::move(records)) {}
    const TagReadRecord* Find(const char* ident, int index) const {
        for (const TagReadRecord& r : m_records) {
            if (r.Hash == 0) break;
            if (std::strcmp(r.Head.Ident, ident) == 0 && r.Head.Idx == index) return &r;
        }
        return nullptr;
    }
    std::string Text(const char* ident, int index) const {
        const TagReadRecord* r = Find(ident, index);
        if (r == nullptr) return "<missing>";
        return r->Data.empty() ? std::string() : std::string(reinterpret_cast<const char*>(r->Data.data()));
    }
    double Number(const char* ident, int index) const {
        const TagReadRecord* r = Find(ident, index);
        if (r == nullptr) return -1e300;
        if (r->Head.Typ == TagTypeFloat) return TagValueDouble(r->Head);
        return static_cast<double>(TagValueInt64(r->Head));
    }

  private:
    std::vector<TagReadRecord> m_records;
};

class RunSeqFile : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The same model with its file messages collected.
        ModelServices services = WithInstrument(TestServices(profile, environment), &lib, &host);
        services.showMessage = [this](const char* text) { fileMessages.push_back(text); };
        model = NewActiveModel(services, 1);
        model->m_instrument.features = FEATURE_PROG_TD | FEATURE_PROG_HYST;
        model->m_instrument.histLen = 65536;
        model->m_profile.dispRate = 100;
        // What the opened instrument says of itself.
        CopyFixedText(model->m_hw.model, "Tessarin 770");
        model->m_hw.baseResolution = 5;
        model->m_hw.numInputChannels = 1;
        model->m_meas.resolution = 5;
        run = std::make_unique<RunControl>(*model, ui, seq);
        SomeCounts();
        model->m_meas.acqTime = 1000;
        seq.steps = 2;
        seq.exitCode = 3;
    }
    // The sequencer's settings as its dialog's OK leaves them in the model.
    void SetSequencer(int value, const char* name, const char* unit) {
        model->m_seq.runExecutable = 1;  // a program between steps: three parameters
        model->m_seq.p2Value = value;
        model->m_seq.p2Name = name;
        model->m_seq.p2Unit = unit;
        model->m_seq.p3Name = "Code";
        model->m_seq.p3Unit = "";
    }
    // Start in SEQ mode, ticked until the run has measured every step.
    void RunSeq() {
        model->m_meas.subMode = kSubModeSeq;
        seq = FakeSequencer{};
        seq.steps = 2;
        seq.exitCode = 3;
        run->OnStartMeasurement();
        lib.ctc = 1;
        for (int ticks = 0; run->running && ticks < 100; ++ticks) run->OnTimer(kMeasurementTimer);
        ASSERT_EQ(0, run->running);
        ASSERT_TRUE(ui.Messages().empty());
        ASSERT_EQ(1, model->m_blockValid[1]);
    }
    // Save As into a file, then its header.
    SavedHeader SaveAs(tfftest::TempFile& file) {
        std::FILE* f = file.Open("wb+");
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(f != nullptr && WriteHistogramFile(*model, f));
        file.Close();
        f = file.Open("rb");
        tfftest::HeaderRead header = tfftest::ReadWholeHeader(f, 2);
        file.Close();
        EXPECT_EQ(1, header.checksum);  // it matches
        return SavedHeader(std::move(header.records));
    }
    // Open of a histogram file into the same model, as the document does.
    bool Open(tfftest::TempFile& file) {
        model->ResetForNewDocument();
        model->m_docState.fileKind = 2;
        std::FILE* f = file.Open("rb");
        const bool loaded = f != nullptr && ReadFile(*model, f);
        file.Close();
        EXPECT_EQ(fileMessages, std::vector<std::string>{});
        return loaded;
    }
    void ExpectSequencer(int value, const char* name, const char* unit) {
        EXPECT_EQ(value, model->m_seq.p2Value);
        EXPECT_EQ(name, model->m_seq.p2Name);
        EXPECT_EQ(unit, model->m_seq.p2Unit);
        EXPECT_EQ("Code", model->m_seq.p3Name);
    }
    static void ExpectDataSet(const SavedHeader& h, double value, const char* name,
                              const char* unit) {
        EXPECT_EQ(3, h.Number("MeasDesc_Params", -1));
        EXPECT_EQ(name, h.Text("MeasDesc_Param_Name", 1));
        EXPECT_EQ(unit, h.Text("MeasDesc_Param_Unit", 1));
        EXPECT_EQ("Code", h.Text("MeasDesc_Param_Name", 2));
        EXPECT_DOUBLE_EQ(value, h.Number("MeasDesc_Param_Start", 1));
        for (int k = 0; k < 2; ++k) {
            EXPECT_DOUBLE_EQ(k, h.Number("ParValue0", k));
            EXPECT_DOUBLE_EQ(value, h.Number("ParValue1", k)) << k;
            EXPECT_DOUBLE_EQ(3, h.Number("ParValue2", k));
        }
    }

    std::vector<std::string> fileMessages;
};

TEST_F(RunSeqFile, SavedRunKeepsItsParametersAfterTheSequencerChanged) {
    SetSequencer(77, "Temperature", "K");
    RunSeq();
    SetSequencer(5, "Pressure", "bar");  // the user sets up the next sequence
    tfftest::TempFile file("seqrun");
    ExpectDataSet(SaveAs(file), 77, "Temperature", "K");

    // Opened again, the file shows its own set; the user's sequencer stays as set.
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(1, model->m_dataSet.seqData);
    ExpectSequencer(5, "Pressure", "bar");
    tfftest::TempFile again("seqagain");
    ExpectDataSet(SaveAs(again), 77, "Temperature", "K");
}

TEST_F(RunSeqFile, OpenedFileNeverChangesWhatTheNextRunRecords) {
    SetSequencer(77, "Temperature", "K");
    RunSeq();
    tfftest::TempFile file("seqold");
    SaveAs(file);

    SetSequencer(5, "Pressure", "bar");
    ASSERT_TRUE(Open(file));
    ExpectSequencer(5, "Pressure", "bar");
    RunSeq();
    for (int b = 0; b < 2; ++b) {
        EXPECT_DOUBLE_EQ(5, model->m_curves[static_cast<size_t>(b)].parameterValues[1]) << b;
    }
    tfftest::TempFile next("seqnext");
    ExpectDataSet(SaveAs(next), 5, "Pressure", "bar");
}

}  // namespace
