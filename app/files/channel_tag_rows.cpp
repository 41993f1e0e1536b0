// The row lists of a channel's settings and their one writer and reader.
#include "channel_tag_rows.h"

#include "file_tag_lookup.h"
#include "file_tag_writer.h"
#include "tag_dictionary.h"
#include "ts770lib.h"

// The instrument's settings of the file; the dead time as TdCode, in ps.
const ChannelTagRows kSyncTagRows{TAGROW_HWSync_TrgMode,
                                  TAGROW_HWSync_CFDLevel,
                                  TAGROW_HWSync_CFDZeroCross,
                                  TAGROW_HWSync_TrgLevel,
                                  TAGROW_HWSync_TrgEdge,
                                  TAGROW_HWSync_Offset,
                                  "Unknown Sync Trigger Mode.\nLoading aborted.",
                                  TAGROW_HWSync_TdCode,
                                  1000,
                                  false};
// Same dead-time unit as the sync rows: 1000 stored units per ns, so the stored value is in ps.
const ChannelTagRows kInputTagRows{TAGROW_HWInpChan_TrgMode,
                                   TAGROW_HWInpChan_CFDLevel,
                                   TAGROW_HWInpChan_CFDZeroCross,
                                   TAGROW_HWInpChan_TrgLevel,
                                   TAGROW_HWInpChan_TrgEdge,
                                   TAGROW_HWInpChan_Offset,
                                   "Unknown Input Trigger Mode.\nLoading aborted.",
                                   TAGROW_HWInpChan_TdCode,
                                   1000,
                                   false};
// The settings a curve was measured with: no dead time of the sync input, the input's
// in ns. (The sync's refusal text is the one older versions showed.)
const ChannelTagRows kCurveSyncTagRows{TAGROW_HistResDscr_HWSyncTrgMode,
                                       TAGROW_HistResDscr_HWSyncCFDLevel,
                                       TAGROW_HistResDscr_HWSyncCFDZeroCross,
                                       TAGROW_HistResDscr_HWSyncTrgLevel,
                                       TAGROW_HistResDscr_HWSyncTrgEdge,
                                       TAGROW_HistResDscr_HWSyncOffset,
                                       "Unknown Sync Tigger Mode.\nLoading aborted.",
                                       -1,
                                       1,
                                       false};
// Curve inputs keep the dead time in ns (1 unit per ns) and allow it to be missing, so older files
// load with dead time 0.
const ChannelTagRows kCurveInputTagRows{TAGROW_HistResDscr_HWInpChanTrgMode,
                                        TAGROW_HistResDscr_HWInpChanCFDLevel,
                                        TAGROW_HistResDscr_HWInpChanCFDZCross,
                                        TAGROW_HistResDscr_HWInpChanTrgLevel,
                                        TAGROW_HistResDscr_HWInpChanTrgEdge,
                                        TAGROW_HistResDscr_HWInpChanOffset,
                                        "Unknown Input Trigger Mode.\nLoading aborted.",
                                        TAGROW_HistResDscr_HWInpChanTdCode,
                                        1,
                                        true};

// The mode and offset are always written, but only the pair that belongs to the active mode. For
// any other mode neither pair is written. The reader depends on this layout.
void WriteTriggerTags(FileTagWriter& w, const ChannelTagRows& rows,
                      const InputChannelSettings& in, int32_t index) {
    w.Value(rows.trigMode, in.trigMode, index);
    if (in.trigMode == TRGMODE_CFD) {
        w.Value(rows.cfdLevel, in.cfdLevel, index);
        w.Value(rows.cfdZeroCross, in.cfdZeroCross, index);
    } else if (in.trigMode == TRGMODE_ETR) {
        w.Value(rows.trigLevel, in.trigLevel, index);
        w.Value(rows.trigEdge, in.trigEdge, index);
    }
    w.Value(rows.offset, in.offset, index);
}

// The mode is read first because it chooses which pair follows. An unknown mode throws
// FileLoadRefused with the row list's text before the offset is read, so in keeps the mode it
// read.
void ReadTriggerTags(const FileTagGetters& g, const ChannelTagRows& rows, int32_t index,
                     InputChannelSettings& in) {
    g.ReadTagInt(rows.trigMode, index, in.trigMode);
    if (in.trigMode == TRGMODE_CFD) {
        g.ReadTagInt(rows.cfdLevel, index, in.cfdLevel);
        g.ReadTagInt(rows.cfdZeroCross, index, in.cfdZeroCross);
    } else if (in.trigMode == TRGMODE_ETR) {
        g.ReadTagInt(rows.trigLevel, index, in.trigLevel);
        g.ReadTagInt(rows.trigEdge, index, in.trigEdge);
    } else {
        throw FileLoadRefused{rows.unknownModeText};
    }
    g.ReadTagInt(rows.offset, index, in.offset);
}

void WriteDeadTimeTag(FileTagWriter& w, const ChannelTagRows& rows,
                      const InputChannelSettings& in, int32_t index) {
    // A dead-time row of -1 means this place keeps no dead time, so nothing is written.
    if (rows.deadTime < 0) return;
    // For example, a dead time of 25 with 1000 units per ns writes 25000 under kSyncTagRows; under
    // kCurveInputTagRows it writes 25.
    w.Value(rows.deadTime, in.deadTime * static_cast<double>(rows.deadTimeUnitsPerNs), index);
}

void ReadDeadTimeTag(const FileTagGetters& g, const ChannelTagRows& rows, int32_t index,
                     InputChannelSettings& in) {
    if (rows.deadTime < 0) return;
    int stored = 0;
    // The fourth argument is true only for row lists whose dead time must be present. When the
    // read reports failure, stored is reset to 0.
    if (!g.ReadTagInt(rows.deadTime, index, stored, !rows.deadTimeMayLack)) stored = 0;
    // Integer division drops fractions: 25999 stored with 1000 units per ns gives 25.
    in.deadTime = stored / rows.deadTimeUnitsPerNs;
}
