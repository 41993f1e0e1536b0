// The reader's refusals: a row per acceptance message and per settings check, a
// table of damaged values (headers re-signed, so only the damage counts), and a
// file cut at every offset. A refused file shows its message and changes nothing
// of the model's current data.
#include <cmath>
#include <functional>
#include <limits>

#include "measfile_fixture.h"

namespace measfile {
namespace {

using Edit = std::function<void(std::vector<uint8_t>&)>;

// One table row: the edit applied to a copy of a reference file, whether Run re-signs the header
// afterwards, and the single message expected on refusal.
struct Case {
    const char* name;
    Edit edit;
    bool resign;          // false: the edit also breaks the checksum
    const char* message;  // nullptr: the load succeeds
};

// Shared by every row whose damaged value the reader treats as a broken file rather than as an
// unsupported one.
const char kBroken[] = "Sorry, this file is broken.\nLoading aborted.";

class FileReaderRefusal : public MeasFileTest {
  protected:
    // Builds two reference files: base_ with curves in blocks 3 and 7, and seqBase_ as a SEQ data
    // set whose one curve in block 0 has subMode 3. It then loads base_ into target_ and keeps its
    // resaved bytes, so every refusal can be compared with the state a good load left.
    void SetUp() override {
        MeasFileTest::SetUp();
        auto a = FilledModel();
        AddCurve(*a, 3, 64, 1, 0);
        AddCurve(*a, 7, 32, 2, 1);
        base_ = Save(*a);
        auto s = FilledModel();
        // runExecutable is set before BeginSeqDataSet, and the saved file then carries the
        // sequence parameter tags that SequenceParameters renames.
        s->m_seq.runExecutable = 1;
        s->BeginSeqDataSet();
        AddCurve(*s, 0, 8, 1);
        s->m_curves[0].subMode = 3;
        seqBase_ = Save(*s);
        target_ = NewModel();
        // target_ must hold real data first, or a refusal that changed nothing could not be told
        // from one that cleared the model.
        ASSERT_TRUE(Load(*target_, base_));
        snapshot_ = Resave(*target_);
        messages.clear();
    }

    // Loads the edited file; checks the message and that a refusal left the model
    // as it was.
    void Run(const Case& c, const std::vector<uint8_t>& original) {
        // All rows of a table run inside one test, so the row name is what tells a failure apart.
        SCOPED_TRACE(c.name);
        // A copy, so each row starts from the untouched reference bytes.
        std::vector<uint8_t> bytes = original;
        c.edit(bytes);
        if (c.resign) Resign(bytes);
        messages.clear();
        // applyCalls counts how often loaded data reached the model: one more on success, none on
        // refusal.
        const int applyBefore = applyCalls;
        bool loaded = Load(*target_, bytes);
        if (c.message == nullptr) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(applyCalls, applyBefore + 1);
            // A successful edited load (Tolvix, for example) replaces target_'s data, so base_ is
            // loaded again to keep snapshot_ valid for the rows after it.
            ASSERT_TRUE(Load(*target_, base_));  // back to the reference state
            messages.clear();
            return;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(applyCalls, applyBefore);
        // Exactly one message: a refusal must not also report a follow-on error.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        // Resaving and comparing with snapshot_ checks that the refused file left no trace in the
        // model.
        ExpectSameFile(Resave(*target_), snapshot_);
    }

    std::vector<uint8_t> base_, seqBase_, snapshot_;
    std::unique_ptr<CHistogram> target_;
};

// Each row breaks one acceptance check; the last three rows are creator and hardware names that
// must still load.
TEST_F(FileReaderRefusal, AcceptanceChecksInOrder) {
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, false,
         "Expected file preamble not found.\nLoading aborted.\nThe file may be damaged or of a "
         "newer format version that this software does not support. Check for updates. "},
        {"no GUID", [](auto& b) { RenameTag(b, "File_GUID", -1, "File_GUIX"); }, true,
         "File_GUID  not found. \nLoading aborted."},
        {"no creator", [](auto& b) { RenameTag(b, "CreatorSW_Name", -1, "CreatorSW_NamX"); }, true,
         "CreatorSW_Name  not found. \nLoading aborted."},
        {"no hardware", [](auto& b) { RenameTag(b, "HW_Type", -1, "HW_TypX"); }, true,
         "HW_Type  not found. \nLoading aborted."},
        {"other hardware", [](auto& b) { SetTagText(b, "HW_Type", -1, "Other 5"); }, true,
         "This file cannot be opened as it carries no Tessarin 770 data.\nHW_Type is Other "
         "5,\nCreatorSW_Name is Tessarin 770 Pelmo,\nCreatorSW_Version is 1.2.3.4.\n"},
        {"other hardware, no version",
         [](auto& b) {
             // With CreatorSW_Version missing, the message simply drops its version line instead
             // of failing on the absent tag.
             SetTagText(b, "HW_Type", -1, "Other 5");
             RenameTag(b, "CreatorSW_Version", -1, "CreatorSW_VersioX");
         },
         true,
         "This file cannot be opened as it carries no Tessarin 770 data.\nHW_Type is Other "
         "5,\nCreatorSW_Name is Tessarin 770 Pelmo,\n"},
        {"other creator", [](auto& b) { SetTagText(b, "CreatorSW_Name", -1, "Tessarin770"); }, true,
         "This file cannot be opened. \nCreatorSW_Name is Tessarin770,\nCreatorSW_Version is "
         "1.2.3.4.\nConsider using this software. "},
        {"checksum", [](auto& b) { SetTagText(b, "File_Comment", -1, "b comment"); }, false,
         "This file claims to be created by Tessarin 770 Pelmo\nversion 1.2.3.4.\nHowever, the "
         "file is broken and cannot be opened."},
        {"no assured content",
         [](auto& b) { RenameTag(b, "File_AssuredContent", -1, "File_AssuredContenX"); }, true,
         "Unable to find assured content identifier. Loading aborted.   \n\nFound Hardware "
         "Ident: Tessarin 770\nThe file was created by  Tessarin 770 Pelmo  ver. 1.2.3.4   "},
        {"inappropriate content",
         [](auto& b) {
             // The message shows the found identifier next to the needed one; only a changed word
             // makes them differ.
             SetTagText(b, "File_AssuredContent", -1, "Tessarin 770: HWSETG XWSETG BinDATA");
         },
         true,
         "Inappropriate content identifier! \n\nFound: Tessarin 770: HWSETG XWSETG BinDATA   "
         "\nNeed:   Tessarin 770: HWSETG SWSETG \n\nLoading aborted."},
        {"content version", [](auto& b) { SetTagText(b, "CreatorSW_ContentVersion", -1, "2.0"); },
         true, "This file is of an unsupported content version.\nLoading aborted."},
        {"no content version",
         [](auto& b) { RenameTag(b, "CreatorSW_ContentVersion", -1, "CreatorSW_ContentVersioX"); },
         true, "CreatorSW_ContentVersion  not found. \nLoading aborted."},
        {"Tolvix", [](auto& b) { SetTagText(b, "CreatorSW_Name", -1, "Tolvix"); }, true, nullptr},
        {"Orvenica 64, no content checks",
         [](auto& b) {
             // An Orvenica 64 file still loads with no assured content tag and content version
             // 7.7, so both content checks do not apply to that creator.
             SetTagText(b, "CreatorSW_Name", -1, "Orvenica 64");
             RenameTag(b, "File_AssuredContent", -1, "File_AssuredContenX");
             SetTagText(b, "CreatorSW_ContentVersion", -1, "7.7");
         },
         true, nullptr},
        {"Tessarin770 hardware", [](auto& b) { SetTagText(b, "HW_Type", -1, "Tessarin770"); }, true,
         nullptr},
    };
    // Every row edits base_, so each refusal is measured against the same snapshot.
    for (const Case& c : cases) Run(c, base_);
}

// A file from another creator loads, but the measurement and display settings come out as defaults
// and the model name is the program's own.
TEST_F(FileReaderRefusal, OtherCreatorsGetDefaultDisplaySettingsAndTheModelName) {
    std::vector<uint8_t> bytes = base_;
    SetTagText(bytes, "CreatorSW_Name", -1, "Orvenica 64");
    SetTagText(bytes, "HW_Type", -1, "Tessarin770");
    Resign(bytes);
    auto m = NewModel();
    ASSERT_TRUE(Load(*m, bytes));
    EXPECT_EQ(m->m_meas.stopCount, 0xFFFFFFFFu);
    EXPECT_EQ(m->m_meas.stopOnOverflow, 0);
    EXPECT_EQ(m->m_meas.restart, 0);
    EXPECT_EQ(m->m_display.countAxisLog, 1);
    EXPECT_EQ(m->m_display.timeAxisFrom, 0);
    // 65,536 × 0.04 ns gives 2621.44, stored as 2621.
    EXPECT_EQ(m->m_display.timeAxisTo, 2621);  // 65,536 bins of 40 ps, in ns
    EXPECT_EQ(m->m_display.countAxisTo, 0xFFFFFFFFu);
    // The file says Tessarin770 without a space, yet the model keeps the spaced name.
    EXPECT_STREQ(m->m_hw.model, "Tessarin 770");
}

// Each row sets one hardware or curve setting out of range; unsupported values get their own
// message, while impossible ones get kBroken.
TEST_F(FileReaderRefusal, SettingsChecks) {
    // Index -1 edits a header-level tag; 0 or 1 picks the tag of that index, here mostly the
    // second curve or input channel.
    const Case cases[] = {
        {"bits per bin", [](auto& b) { SetTagInt(b, "HistoResult_BitsPerBin", -1, 16); }, true,
         "The file has a histogram storage format unsupported by this software "
         "version.\nLoading aborted."},
        {"bits per bin range", [](auto& b) { SetTagInt(b, "HistoResult_BitsPerBin", -1, 33); },
         true, kBroken},
        {"T2", [](auto& b) { SetTagInt(b, "Measurement_Mode", -1, 2); }, true,
         "Loading T2 mode data is currently not supported, aborted."},
        {"unknown mode", [](auto& b) { SetTagInt(b, "Measurement_Mode", -1, 7); }, true, kBroken},
        {"T3 in a histogram file", [](auto& b) { SetTagInt(b, "Measurement_Mode", -1, 3); }, true,
         kBroken},
        {"sync trigger", [](auto& b) { SetTagInt(b, "HWSync_TrgMode", -1, 2); }, true,
         "Unknown Sync Trigger Mode.\nLoading aborted."},
        {"input trigger", [](auto& b) { SetTagInt(b, "HWInpChan_TrgMode", 1, 5); }, true,
         "Unknown Input Trigger Mode.\nLoading aborted."},
        {"three channels", [](auto& b) { SetTagInt(b, "HW_InpChannels", -1, 3); }, true,
         "The number of input channels in this file is wrong.\nLoading aborted."},
        {"no channel", [](auto& b) { SetTagInt(b, "HW_InpChannels", -1, 0); }, true,
         "The number of input channels in this file is wrong.\nLoading aborted."},
        {"no dead time", [](auto& b) { RenameTag(b, "HWInpChan_TdCode", 1, "HWInpChan_TdCodX"); },
         true, "HWInpChan_TdCode  not found. \nLoading aborted."},
        {"curve index", [](auto& b) { SetTagInt(b, "HistResDscr_CurveIndex", 1, 512); }, true,
         "Invalid curve index, loading aborted."},
        {"curve index twice", [](auto& b) { SetTagInt(b, "HistResDscr_CurveIndex", 1, 3); }, true,
         "Invalid curve index, loading aborted."},
        {"curve sync trigger", [](auto& b) { SetTagInt(b, "HistResDscr_HWSyncTrgMode", 0, 3); },
         true, "Unknown Sync Tigger Mode.\nLoading aborted."},
        {"curve input trigger", [](auto& b) { SetTagInt(b, "HistResDscr_HWInpChanTrgMode", 1, 3); },
         true, "Unknown Input Trigger Mode.\nLoading aborted."},
        {"curve bins missing",
         [](auto& b) { RenameTag(b, "HistResDscr_HistogramBins", 1, "HistResDscr_HistogramBinX"); },
         true, "HistResDscr_HistogramBins  not found. \nLoading aborted."},
    };
    // Run against base_, so a refused row leaves target_ unchanged for the next.
    for (const Case& c : cases) Run(c, base_);
}

// Values are checked before anything is applied: each damaged count, index, offset, factor,
// resolution or time must be refused with the model left as it was.
TEST_F(FileReaderRefusal, DamagedValuesAreRefusedBeforeAnythingChanges) {
    // Captured by the lambdas that need them; SetTagDouble writes them into double tags.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // kSize is for bin counts outside 1..65,536 (0, -1, 65,537, 0x40000001), kData for counts or
    // offsets that point past the file's end.
    const char kSize[] = "Unexpected size of data block, aborted.";
    const char kData[] = "Unable to read expected data block, aborted.";
    const Case cases[] = {
        {"17 display curves", [](auto& b) { SetTagInt(b, "CurSWSetting_DispCurves", -1, 17); },
         true, kBroken},
        {"MapTo 512", [](auto& b) { SetTagInt(b, "CurSWSetting_DispCurve_MapTo", 3, 512); }, true,
         kBroken},
        {"MapTo -1", [](auto& b) { SetTagInt(b, "CurSWSetting_DispCurve_MapTo", 3, -1); }, true,
         kBroken},
        {"active curve", [](auto& b) { SetTagInt(b, "CurSWSetting_ActiveCurve", -1, 512); }, true,
         kBroken},
        {"negative curve count",
         [](auto& b) { SetTagInt(b, "HistoResult_NumberOfCurves", -1, -1); }, true, kBroken},
        {"0 bins", [](auto& b) { SetTagInt(b, "HistResDscr_HistogramBins", 1, 0); }, true, kSize},
        {"negative bins", [](auto& b) { SetTagInt(b, "HistResDscr_HistogramBins", 1, -1); }, true,
         kSize},
        {"65,537 bins", [](auto& b) { SetTagInt(b, "HistResDscr_HistogramBins", 1, 65537); }, true,
         kSize},
        {"huge bins", [](auto& b) { SetTagInt(b, "HistResDscr_HistogramBins", 1, 0x40000001); },
         true, kSize},
        {"bins beyond the file", [](auto& b) { SetTagInt(b, "HistResDscr_HistogramBins", 1, 33); },
         true, kData},
        {"data inside the header", [](auto& b) { SetTagInt(b, "HistResDscr_DataOffset", 0, 16); },
         true, kBroken},
        {"data offset negative", [](auto& b) { SetTagInt(b, "HistResDscr_DataOffset", 0, -1); },
         true, kBroken},
        {"data beyond the file",
         [](auto& b) { SetTagInt(b, "HistResDscr_DataOffset", 1, int64_t{1} << 40); }, true, kData},
        {"channel index", [](auto& b) { SetTagInt(b, "HistResDscr_HWInpChanIdx", 1, 2); }, true,
         kBroken},
        {"curve channels", [](auto& b) { SetTagInt(b, "HistResDscr_HWInpChannels", 0, 3); }, true,
         kBroken},
        {"binning factor 0", [](auto& b) { SetTagInt(b, "MeasDesc_BinningFactor", -1, 0); }, true,
         kBroken},
        {"binning factor 2^40",
         [](auto& b) { SetTagInt(b, "MeasDesc_BinningFactor", -1, int64_t{1} << 40); }, true,
         kBroken},
        {"curve binning factor",
         [](auto& b) { SetTagInt(b, "HistResDscr_MDescBinningFactor", 0, -4); }, true, kBroken},
        {"resolution NaN", [nan](auto& b) { SetTagDouble(b, "MeasDesc_Resolution", -1, nan); },
         true, kBroken},
        {"resolution 0", [](auto& b) { SetTagDouble(b, "MeasDesc_Resolution", -1, 0); }, true,
         kBroken},
        {"base resolution negative",
         [](auto& b) { SetTagDouble(b, "HW_BaseResolution", -1, -5e-12); }, true, kBroken},
        {"curve resolution infinite",
         [inf](auto& b) { SetTagDouble(b, "HistResDscr_MDescResolution", 1, inf); }, true, kBroken},
        {"curve base resolution NaN",
         [nan](auto& b) { SetTagDouble(b, "HistResDscr_HWBaseResolution", 0, nan); }, true,
         kBroken},
        {"creation time NaN", [nan](auto& b) { SetTagDouble(b, "File_CreatingTime", -1, nan); },
         true, kBroken},
        {"recording time infinite",
         [inf](auto& b) { SetTagDouble(b, "HistResDscr_TimeOfRecording", 1, inf); }, true, kBroken},
        {"negative offset", [](auto& b) { SetTagInt(b, "MeasDesc_Offset", -1, -1); }, true,
         kBroken},
    };
    // Same harness as the other tables: one message, no apply, unchanged resave.
    for (const Case& c : cases) Run(c, base_);
}

// Parameter rows edit seqBase_, the only reference file with sequence parameters. A declared count
// of 5 still loads, while a negative count or a missing value or unit is refused.
TEST_F(FileReaderRefusal, SequenceParameters) {
    const Case cases[] = {
        {"five parameters are three", [](auto& b) { SetTagInt(b, "MeasDesc_Params", -1, 5); }, true,
         nullptr},
        {"negative parameter count", [](auto& b) { SetTagInt(b, "MeasDesc_Params", -1, -1); }, true,
         kBroken},
        {"curve value missing", [](auto& b) { RenameTag(b, "ParValue1", 0, "ParValueX"); }, true,
         "Cannot read curve parameter value. Loading aborted."},
        {"parameter 3 unit missing",
         [](auto& b) { RenameTag(b, "MeasDesc_Param_Unit", 2, "MeasDesc_Param_UniX"); }, true,
         "MeasDesc_Param_Unit  not found. \nLoading aborted."},
    };
    // seqBase_ instead of base_, while target_ and snapshot_ still hold base_, so a refusal must
    // leave base_'s data in place.
    for (const Case& c : cases) Run(c, seqBase_);

    // A missing step of the second parameter is not a refusal: the file loads with a single note.
    std::vector<uint8_t> incomplete = seqBase_;
    RenameTag(incomplete, "MeasDesc_Param_Step", 1, "MeasDesc_Param_StepX");
    Resign(incomplete);
    auto m = NewModel();
    // A fresh model, so the note is the only message the comparison sees.
    messages.clear();
    ASSERT_TRUE(Load(*m, incomplete));
    EXPECT_EQ(messages, std::vector<std::string>{"Note: This appears to be a SEQ file but some "
                                                 "parameters (start/step/stop) are missing."});
}

// A header that never ends must be refused by its size rather than read to the file's end.
TEST_F(FileReaderRefusal, EndlessHeaderIsTooLarge) {
    // 29,999 tags without Header_End: the base header's first tag repeated.
    std::vector<uint8_t> bytes(base_.begin(), base_.begin() + 16);
    int64_t guid = TagOffset(base_, "File_GUID", -1);
    // Each copy is 88 bytes, so 29,999 copies give 16 + 29,999 × 88 = 2,639,928 bytes with no
    // Header_End.
    std::vector<uint8_t> tag(base_.begin() + guid, base_.begin() + guid + 48 + 40);
    for (int i = 0; i < 29999; ++i) bytes.insert(bytes.end(), tag.begin(), tag.end());
    // No edit and no re-signing: bytes is already the file under test, and the size limit is
    // reached before any checksum.
    Run(Case{"endless", [](auto&) {}, false, "File header too large.\nLoading aborted."}, bytes);
}

// Every prefix of a small valid file must be refused with one message and without touching the
// loaded data.
TEST_F(FileReaderRefusal, ASmallFileCutAtEveryOffset) {
    auto a = FilledModel(1);
    AddCurve(*a, 0, 4, 1);
    std::vector<uint8_t> file = Save(*a);
    // Cuts at or past the header length fail reading the counts; earlier cuts may fail with any
    // one message.
    const int64_t p = HeaderLengthOf(file);
    // cut stays below file.size(), so the whole file is never loaded.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        std::vector<uint8_t> bytes(file.begin(), file.begin() + static_cast<long>(cut));
        messages.clear();
        ASSERT_FALSE(Load(*target_, bytes)) << cut;
        ASSERT_EQ(messages.size(), 1u) << cut;
        if (static_cast<int64_t>(cut) >= p) {
            ASSERT_EQ(messages[0], "Unable to read expected data block, aborted.") << cut;
        }
        // Blocks 3 and 7 from base_ stay valid, and block 0, the small file's only curve, never
        // becomes valid: nothing is applied in part.
        ASSERT_EQ(target_->m_blockValid[3] + target_->m_blockValid[7], 2) << cut;
        ASSERT_EQ(target_->m_blockValid[0], 0) << cut;
    }
    // After all the cuts, the resaved model still matches the state base_ left.
    ExpectSameFile(Resave(*target_), snapshot_);
}

}  // namespace
}  // namespace measfile
