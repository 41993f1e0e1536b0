#pragma once
// The tags of one input's settings (the sync input's or an input channel's) as one row
// list for each place a file keeps them: the instrument's settings of the file
// (HWSync_, HWInpChan_) and the settings stored with each histogram curve
// (HistResDscr_HWSync, HistResDscr_HWInpChan). The file writer and reader both go
// through these lists, so a channel setting is added to the files here.

#include <cstdint>

#include "channel_settings.h"

class FileTagWriter;
class FileTagGetters;

struct ChannelTagRows {
    int trigMode;
    int cfdLevel;      // stored with TRGMODE_CFD only
    int cfdZeroCross;  // stored with TRGMODE_CFD only
    int trigLevel;     // stored with TRGMODE_ETR only
    int trigEdge;      // stored with TRGMODE_ETR only
    int offset;
    const char* unknownModeText;  // the reader's refusal of a mode it does not know
    int deadTime;                 // -1: the place keeps none
    int deadTimeUnitsPerNs;       // the stored value of 1 ns
    bool deadTimeMayLack;         // older files lack it: read as 0
};

extern const ChannelTagRows kSyncTagRows;
extern const ChannelTagRows kInputTagRows;
extern const ChannelTagRows kCurveSyncTagRows;
extern const ChannelTagRows kCurveInputTagRows;

// The trigger mode, the two values of that mode (none for a mode the program does not
// know) and the offset, in this order.
void WriteTriggerTags(FileTagWriter& w, const ChannelTagRows& rows,
                      const InputChannelSettings& in, int32_t index);
// The same read back; a mode the program does not know refuses the file.
void ReadTriggerTags(const FileTagGetters& g, const ChannelTagRows& rows, int32_t index,
                     InputChannelSettings& in);

// The dead time, where the place keeps one.
void WriteDeadTimeTag(FileTagWriter& w, const ChannelTagRows& rows,
                      const InputChannelSettings& in, int32_t index);
void ReadDeadTimeTag(const FileTagGetters& g, const ChannelTagRows& rows, int32_t index,
                     InputChannelSettings& in);
