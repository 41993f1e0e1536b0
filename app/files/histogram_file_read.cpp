// The measurement file reader: reads the whole header, checks origin, integrity and
// content in a fixed order, takes the settings, then the curves of a histogram
// file or the records of a T3 file. Everything goes into a staged copy of the
// model's values that is committed only when the whole load succeeded.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "channel_tag_rows.h"
#include "file_header_texts.h"
#include "file_pos.h"
#include "file_read_context.h"
#include "header_checksum.h"
#include "histogram.h"
#include "measurement_files.h"
#include "tagged_file.h"
#include "tttr_header_mark.h"

namespace {

constexpr const char kLoadingText[] = "                           LOADING FILE... ";
// The largest number of tag records a header may have. ReadHeader refuses a header once its list
// reaches this size.
constexpr size_t kMaxHeaderTags = 29999;
constexpr const char kOwnCreator[] = "Tessarin 770 Pelmo";
constexpr const char kModelName[] = "Tessarin 770";

// The tag list of a load, kept between the loads of a thread: a header of 512 curves
// needs megabytes of records, whose fresh pages would cost a load more than its
// reading. A nested load (none is known) gets a list of its own.
class TagListLease {
  public:
    // Only the outermost lease of a thread takes the shared list. A lease made while it is held
    // uses its own member vector, so two loads never share records.
    TagListLease() {
        if (t_inUse) {
            m_list = &m_own;
        } else {
            t_inUse = true;
            m_list = &t_list;
        }
        m_list->clear();
    }
    ~TagListLease() {
        m_list->clear();  // keeps the room, frees the tags' data
        if (m_list == &t_list) t_inUse = false;
    }
    TagListLease(const TagListLease&) = delete;
    TagListLease& operator=(const TagListLease&) = delete;
    std::vector<TagReadRecord>& list() { return *m_list; }

  private:
    static thread_local std::vector<TagReadRecord> t_list;
    static thread_local bool t_inUse;
    std::vector<TagReadRecord> m_own;
    std::vector<TagReadRecord>* m_list;
};
thread_local std::vector<TagReadRecord> TagListLease::t_list;
thread_local bool TagListLease::t_inUse = false;

// How the header's checksum stands.
enum class HeaderSeal {
    Sound,       // it matches
    Broken,      // it does not
    Unfinished,  // none was written, and the run-start mark is there
    Unsigned,    // none was written, and no mark either
};

// Reads every tag up to Header_End and checks the header checksum.
HeaderSeal ReadHeader(std::FILE* file, int kind, std::vector<TagReadRecord>& list) {
    // Room for every tag the file can hold (48 bytes each), up to the limit.
    const int64_t size = FileSize64(file);
    // Reserves one record per 48 file bytes, the smallest a tag can take, capped at
    // kMaxHeaderTags. A 960,000-byte file reserves 20,001 records, and a size of -1 reserves none.
    list.reserve(size > 0 ? static_cast<size_t>(std::min<int64_t>(size / 48 + 1, kMaxHeaderTags))
                          : 0);
    for (;;) {
        if (list.size() >= kMaxHeaderTags) RefuseLoad("File header too large.\nLoading aborted.");
        // The record is added first and filled in place, so Header_End's own record is the last
        // one in the list.
        list.emplace_back();
        int result = TffReadTag(file, kind, kTffDictVersion, &list.back());
        if (result == TFF_HEADER_END) {
            const int64_t value = list.back().Head.Value;
            // When it returns 0 or 1, the file is left at the end of the header. LoadFile then
            // takes that position as the header length.
            int sum = VerifyFileChecksum(file, value);
            if (sum == TFF_ERR_MEMORY) {
                RefuseLoad("Cannot allocate enough memory for buffer.\nLoading aborted.");
            }
            if (sum == 1) return HeaderSeal::Sound;
            // A failed sum is classified by the value itself: the run-start mark means unfinished,
            // zero means no checksum was written, and anything else is a damaged one.
            if (IsRunStartHeaderEnd(value)) return HeaderSeal::Unfinished;
            return value == 0 ? HeaderSeal::Unsigned : HeaderSeal::Broken;
        }
        // A cut or malformed header cannot be read to its end.
        if (TffReadResultIsFatal(result)) RefuseLoad("File header too large.\nLoading aborted.");
    }
}

// Returns an empty text when the version tag is absent, so messages just leave that line out.
std::string VersionLine(const FileTagGetters& g, const char* prefix, const char* suffix) {
    std::string version;
    if (!g.ReadTagString(TAGROW_CreatorSW_Version, -1, version, false)) return "";
    return prefix + version + suffix;
}

FileCreator CheckOrigin(FileReadContext& c, HeaderSeal seal) {
    const FileTagGetters& g = c.get;
    std::string guid, name, type;
    // All three reads are mandatory: a missing tag ends the load with its ident named.
    g.ReadTagString(TAGROW_File_GUID, -1, guid);
    g.ReadTagString(TAGROW_CreatorSW_Name, -1, name);
    g.ReadTagString(TAGROW_HW_Type, -1, type);
    c.fileGuid = guid;
    // The model name is accepted both with and without its space.
    if (type != kModelName && type != "Tessarin770") {
        RefuseLoad("This file cannot be opened as it carries no Tessarin 770 data.\nHW_Type is " +
               type + ",\nCreatorSW_Name is " + name + ",\n" +
               VersionLine(g, "CreatorSW_Version is ", ".\n"));
    }
    FileCreator creator;
    if (name == kOwnCreator)
        creator = FileCreator::Own;
    else if (name == "Tolvix")
        creator = FileCreator::Tolvix;
    else if (name == "Orvenica 64")
        creator = FileCreator::Orvenica;
    else {
        RefuseLoad("This file cannot be opened. \nCreatorSW_Name is " + name + ",\n" +
               VersionLine(g, "CreatorSW_Version is ", ".\n") + "Consider using this software. ");
    }
    // A time-tagged file of ours that still carries the run-start mark is a recording
    // whose program ended before the run did: its records are there, its header is
    // that of the run's start. The T3 part counts the records and says so. Earlier
    // versions wrote no mark: such a file is told by its name alone. Any other file
    // without its checksum is damaged (a zeroed checksum hides no change).
    const bool unfinished = seal == HeaderSeal::Unfinished ||
                            (seal == HeaderSeal::Unsigned && c.namedUnfinished);
    // Only this program's own time-tagged file may load without a sound checksum. A histogram
    // file, or another creator's file in the same state, is refused as broken.
    if (unfinished && c.kind == TFF_KIND_TTTR && creator == FileCreator::Own) {
        c.incompleteRecording = true;
    } else if (seal != HeaderSeal::Sound) {
        RefuseLoad("This file claims to be created by " + name + VersionLine(g, "\nversion ", "") +
               ".\nHowever, the file is broken and cannot be opened.");
    }
    return creator;
}

void CheckAssuredContent(FileReadContext& c) {
    const FileTagGetters& g = c.get;
    std::string content;
    if (!g.ReadTagString(TAGROW_File_AssuredContent, -1, content, false)) {
        std::string type, name;
        std::string text = "Unable to find assured content identifier. Loading aborted.   ";
        if (g.ReadTagString(TAGROW_HW_Type, -1, type, false))
            text += "\n\nFound Hardware Ident: " + type;
        if (g.ReadTagString(TAGROW_CreatorSW_Name, -1, name, false)) {
            text += "\nThe file was created by  " + name + VersionLine(g, "  ver. ", "   ");
        }
        RefuseLoad(text);
    }
    // Only the first 63 characters are searched and kept.
    if (content.size() > 63) content.resize(63);
    if (content.find(kModelName) == std::string::npos ||
        content.find("HWSETG") == std::string::npos ||
        content.find("SWSETG") == std::string::npos) {
        RefuseLoad("Inappropriate content identifier! \n\nFound: " + content +
               "   \nNeed:   " + kModelName + ": HWSETG SWSETG \n\nLoading aborted.");
    }
    // The product name is the text before the first colon. With no colon, find returns npos and
    // substr keeps the whole text.
    CopyFixedText(c.stage.header.productName, content.substr(0, content.find(':')).c_str());
    g.ReadTagText(TAGROW_CreatorSW_ContentVersion, -1, c.stage.header.contentVersion);
    // The content version tag is mandatory and must be exactly "1.0".
    if (std::strcmp(c.stage.header.contentVersion, "1.0") != 0) {
        RefuseLoad("This file is of an unsupported content version.\nLoading aborted.");
    }
}

void ReadHeaderTexts(FileReadContext& c) {
    FileHeaderInfo& h = c.stage.header;
    c.get.ReadTagText(TAGROW_CreatorSW_Name, -1, h.creatorName);
    c.get.ReadTagText(TAGROW_CreatorSW_Version, -1, h.creatorVersion);
    double created = 0;
    if (c.get.ReadTagDouble(TAGROW_File_CreatingTime_DateTime, -1, created, false)) {
        CheckPlausible(std::isfinite(created));
        FormatLocalTimeText(static_cast<std::time_t>(TffDateTimeToTime(created)), h.creationTime);
    }
    // A missing comment is stored as an empty text, so the model's previous comment is not carried
    // over.
    if (!c.get.ReadTagText(TAGROW_File_Comment_Ansi, -1, h.comment, false)) h.comment[0] = '\0';
}

void ReadDisplaySettings(FileReadContext& c) {
    FileLoadStage& s = c.stage;
    const FileTagGetters& g = c.get;
    // Files of other creators carry no stop or display settings, so fixed defaults are used
    // instead. The time axis spans all 65,536 bins, which is why this runs after resolution is
    // read. At 25 ps, 25 * 0.001 * 65536 = 1638.4, truncated to 1638.
    if (c.creator != FileCreator::Own) {
        s.stopCount = 0xFFFFFFFFu;
        s.stopOnOverflow = 0;
        s.restart = 0;
        s.countAxisLog = 1;
        s.timeAxisFrom = 0;
        s.timeAxisTo = static_cast<int>(s.resolution * 0.001 * 65536);
        s.countAxisFrom = 0;
        s.countAxisTo = 0xFFFFFFFFu;
        return;
    }
    int value = 0;
    g.ReadTagInt(TAGROW_MeasDesc_StopAt, -1, value);
    // Read as int and reinterpreted as unsigned, so a stored -1 becomes 0xFFFFFFFF.
    s.stopCount = static_cast<uint32_t>(value);
    g.ReadTagInt(TAGROW_MeasDesc_StopOnOvfl, -1, s.stopOnOverflow);
    g.ReadTagInt(TAGROW_MeasDesc_Restart, -1, s.restart);
    g.ReadTagInt(TAGROW_CurSWSetting_DispLog, -1, s.countAxisLog);
    g.ReadTagInt(TAGROW_CurSWSetting_DispAxisTimeFrom, -1, s.timeAxisFrom);
    g.ReadTagInt(TAGROW_CurSWSetting_DispAxisTimeTo, -1, s.timeAxisTo);
    g.ReadTagInt(TAGROW_CurSWSetting_DispAxisCountFrom, -1, value);
    s.countAxisFrom = static_cast<uint32_t>(value);
    g.ReadTagInt(TAGROW_CurSWSetting_DispAxisCountTo, -1, value);
    s.countAxisTo = static_cast<uint32_t>(value);
    int curves = 0;
    g.ReadTagInt(TAGROW_CurSWSetting_DispCurves, -1, curves);
    // Traces beyond the stored count keep the values the stage copied from the model.
    CheckPlausible(curves >= 0 && curves <= kDisplayTraces);
    for (int i = 0; i < curves; ++i) {
        g.ReadTagInt(TAGROW_CurSWSetting_DispCurve_MapTo, i, s.traceMap[i].block);
        CheckPlausible(s.traceMap[i].block >= 0 && s.traceMap[i].block < kCurveBlocks);
        g.ReadTagInt(TAGROW_CurSWSetting_DispCurve_Show, i, s.traceMap[i].shown);
    }
}

void ReadParameters(FileReadContext& c) {
    int64_t count = 0;
    c.get.ReadTagInt64(TAGROW_MeasDesc_Params, -1, count, false);
    CheckPlausible(count >= 0);
    // More than three parameters are tolerated, but only three names are read. Start, step and
    // stop are read only for the first two, since j > 1 skips them.
    c.params = count > 3 ? 3 : static_cast<int>(count);
    for (int j = 0; j < c.params; ++j) {
        std::string name;
        c.get.ReadTagString(TAGROW_MeasDesc_Param_TagName, j, name);
        c.paramTagNames.push_back(name);
        if (j > 1) continue;
        MeasurementParameter& p = c.stage.params[j];
        bool all = c.get.ReadTagDouble(TAGROW_MeasDesc_Param_Start, j, p.start, false);
        // The read is on the left of &&, so all three reads run even after one fails.
        all = c.get.ReadTagDouble(TAGROW_MeasDesc_Param_Step, j, p.step, false) && all;
        all = c.get.ReadTagDouble(TAGROW_MeasDesc_Param_Stop, j, p.stop, false) && all;
        if (!all) c.paramsIncomplete = true;
    }
    // The device name is optional. When missing it is cleared rather than kept from the model.
    if (c.params > 0 &&
        !c.get.ReadTagString(TAGROW_MeasDesc_Param_Device, 0, c.stage.paramDeviceName, false)) {
        c.stage.paramDeviceName.clear();
    }
}

void ReadMeasurementSettings(FileReadContext& c) {
    FileLoadStage& s = c.stage;
    const FileTagGetters& g = c.get;
    ReadHeaderTexts(c);
    // Histogram files store the curve count, bits per bin and active curve. A time-tagged file
    // puts its bits per record into bitsPerBin and leaves numCurves as copied from the model.
    if (c.kind == TFF_KIND_HISTOGRAM) {
        g.ReadTagInt(TAGROW_HistoResult_NumberOfCurves, -1, s.numCurves);
        g.ReadTagInt(TAGROW_HistoResult_BitsPerBin, -1, s.bitsPerBin);
        g.ReadTagInt(TAGROW_CurSWSetting_ActiveCurve, -1, s.curBlock);
    } else {
        s.curBlock = 0;
        g.ReadTagInt(TAGROW_TTResultFormat_BitsPerRecord, -1, s.bitsPerBin);
    }
    g.ReadTagInt(TAGROW_Measurement_Mode, -1, s.measMode);
    g.ReadTagInt(TAGROW_Measurement_SubMode, -1, s.subMode);
    int64_t factor = 0;
    g.ReadTagInt64(TAGROW_MeasDesc_BinningFactor, -1, factor);
    s.binning = BinningCodeOf(factor);
    // The file stores seconds and the model works in picoseconds, so 2.5e-11 becomes 25.
    s.resolution = g.ReadFinite(TAGROW_MeasDesc_Resolution, -1) * 1e12;
    CheckPlausible(s.resolution > 0);
    g.ReadTagInt(TAGROW_MeasDesc_AcquisitionTime, -1, s.acqTime);
    g.ReadTagInt(TAGROW_MeasDesc_Offset, -1, s.offset);
    ReadDisplaySettings(c);
    ReadParameters(c);
    // One combined check after all the reads: bitsPerBin 0..32, binning 0..24, curBlock below
    // kCurveBlocks and the other values non-negative.
    CheckPlausible(s.numCurves >= 0 && s.bitsPerBin >= 0 && s.bitsPerBin <= 32 && s.curBlock >= 0 &&
          s.curBlock < kCurveBlocks && s.measMode >= 0 && s.subMode >= 0 && s.binning >= 0 &&
          s.binning <= 24 && s.offset >= 0 && s.acqTime >= 0);
}

void ReadHardwareSettings(FileReadContext& c) {
    HardwareSettings& hw = c.stage.hw;
    const FileTagGetters& g = c.get;
    std::string text;
    g.ReadTagString(TAGROW_HW_Type, -1, text);
    // The spelling without the space is stored as the model name with it.
    CopyFixedText(hw.model, text == "Tessarin770" ? kModelName : text.c_str());
    g.ReadTagText(TAGROW_HW_PartNo, -1, hw.partNumber);
    g.ReadTagText(TAGROW_HW_Version, -1, hw.version);
    g.ReadTagString(TAGROW_HW_SerialNo_Ansi, -1, text);
    hw.serialNumber = SerialNumberOf(text);
    // Unlike most tags here, features is optional, and a missing tag means none.
    if (!g.ReadTagInt(TAGROW_HW_Features, -1, hw.features, false)) hw.features = 0;
    hw.baseResolution = g.ReadFinite(TAGROW_HW_BaseResolution, -1) * 1e12;
    CheckPlausible(hw.baseResolution > 0);
    g.ReadTagInt(TAGROW_HW_RefClockSource, -1, hw.refClockSource);
    if (!g.ReadTagInt(TAGROW_HW_InputHysteresis, -1, hw.inputHysteresis, false)) {
        hw.inputHysteresis = 0;
    }
    c.stage.profileHysteresis = hw.inputHysteresis;

    g.ReadTagInt(TAGROW_HWSync_Divider, -1, hw.sync.divider);
    ReadTriggerTags(g, kSyncTagRows, -1, hw.sync.input);
    ReadDeadTimeTag(g, kSyncTagRows, -1, hw.sync.input);

    int channels = 0;
    g.ReadTagInt(TAGROW_HW_InpChannels, -1, channels);
    // At least one channel, and no more than the model holds settings for; a count of 0 is
    // refused.
    if (channels < 1 || channels > kModelInputChannels) {
        RefuseLoad("The number of input channels in this file is wrong.\nLoading aborted.");
    }
    c.stage.numInputChannels = channels;
    hw.numInputChannels = channels;
    hw.inputEnableMask = 0;
    for (int i = 0; i < channels; ++i) {
        InputChannelSettings& in = c.stage.inputs[i];
        ReadTriggerTags(g, kInputTagRows, i, in);
        ReadDeadTimeTag(g, kInputTagRows, i, in);  // a missing one is named, too
        int enabled = 0;
        g.ReadTagInt(TAGROW_HWInpChan_Enabled, i, enabled);
        // The mask starts cleared, and bit i is set from the low bit of that channel's enable tag.
        if (enabled & 1) hw.inputEnableMask |= uint64_t{1} << i;
    }
}

// Resets the curves, validity flags and sequence data before the data part fills them. The curves
// vector keeps its length, with each record reset.
void ClearCurves(FileLoadStage& s) {
    for (CurveRecord& curve : s.curves) curve = CurveRecord{};
    for (int& valid : s.blockValid) valid = 0;
    s.tresData = 0;
    s.seqData = 0;
    s.seqDataSet = SeqDataSet{};
}

void LoadFile(CHistogram& model, std::FILE* file, int kind, bool namedUnfinished,
              FileLoadStage& stage) {
    if (TffReadMagic(file, kind) != TFF_OK) {
        RefuseLoad(
            "Expected file preamble not found.\nLoading aborted.\nThe file may be damaged or "
            "of a newer format version that this software does not support. Check for "
            "updates. ");
    }
    // The lease must outlive lookup, getters and ctx, which refer to its list.
    TagListLease lease;
    std::vector<TagReadRecord>& list = lease.list();
    const HeaderSeal seal = ReadHeader(file, kind, list);
    FileTagLookup lookup(list, kind);
    FileTagGetters getters(lookup);
    FileReadContext ctx(model, file, kind, stage, getters);
    ctx.namedUnfinished = namedUnfinished;
    ctx.headerLength = FileTell64(file);
    ctx.fileSize = FileSize64(file);
    // A failed tell, or a file shorter than its own header, is refused as broken.
    if (ctx.headerLength < 0 || ctx.fileSize < ctx.headerLength) RefuseLoad(kFileBrokenText);
    ctx.creator = CheckOrigin(ctx, seal);
    // Files of other creators skip the content identifier check.
    if (ctx.creator == FileCreator::Own) CheckAssuredContent(ctx);
    ReadMeasurementSettings(ctx);
    ReadHardwareSettings(ctx);
    ClearCurves(ctx.stage);
    // The data part is chosen by the measurement mode read from the file. T3 additionally requires
    // a time-tagged file, T2 is refused, and any other mode is taken as broken.
    switch (ctx.stage.measMode) {
        case kMeasModeInteractive:
            ReadHistogramCurves(ctx);
            break;
        case kMeasModeT2:
            RefuseLoad("Loading T2 mode data is currently not supported, aborted.");
        case kMeasModeT3:
            if (kind != TFF_KIND_TTTR) RefuseLoad(kFileBrokenText);
            ReadT3Records(ctx);
            break;
        default:
            RefuseLoad(kFileBrokenText);
    }
}

}  // namespace

void FileReadContext::Note(const char* text) const {
    if (model.Services().showMessage) model.Services().showMessage(text);
}

int SerialNumberOf(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Text with no leading digits, or a value outside int, yields 0. Trailing text after the
    // digits is ignored, so "123abc" gives 123.
    if (end == text.c_str() || value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int>(value);
}

int BinningCodeOf(int64_t factor) {
    CheckPlausible(factor > 0);
    // Rounds log2 of the factor to the nearest integer: a factor of 8 gives code 3, and a factor
    // of 6 gives floor(2.585 + 0.5) = 3.
    return static_cast<int>(
        std::floor(std::log(static_cast<double>(factor)) / std::log(2.0) + 0.5));
}

bool ReadFile(CHistogram& model, std::FILE* file, bool namedUnfinished) {
    const ModelServices& services = model.Services();
    const int kind = model.m_docState.fileKind;
    // The kind comes from the document state and must be time-tagged or histogram. No status is
    // shown before these checks pass.
    if (file == nullptr || (kind != TFF_KIND_TTTR && kind != TFF_KIND_HISTOGRAM)) return false;
    if (TffBeginFile() != TFF_OK) return false;
    if (services.showStatus) services.showStatus(kLoadingText);
    try {
        FileLoadStage stage(model);
        LoadFile(model, file, kind, namedUnfinished, stage);
        // Only a LoadFile that ran to its end reaches CommitTo. A refusal or an allocation failure
        // leaves the model exactly as it was.
        stage.CommitTo(model);
    } catch (const FileLoadRefused& refused) {
        // A refusal with an empty message ends the load without showing anything.
        if (!refused.message.empty() && services.showMessage) {
            services.showMessage(refused.message.c_str());
        }
        return false;
    } catch (const std::bad_alloc&) {
        if (services.showMessage) {
            services.showMessage("Cannot allocate enough memory for fti.\nLoading aborted.");
        }
        return false;
    }
    // Settings go to the hardware only after a successful commit.
    if (services.applySettingsToHardware) services.applySettingsToHardware(model);
    return true;
}
