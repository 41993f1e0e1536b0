// The tag dictionary against a literal copy of its listing, every row and column:
// ident, type, kind mask, versions, fast-load, mandatory and count-defining flags,
// index bound, ident extension, extension bound and scan format. A changed type,
// mask, bound or the order of two rows would make stored files read differently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tag_dictionary.h"

namespace {

// One expected row of g_TagDictionary, its columns in the order of the listing below; rows are
// compared by position, so the listing's order must be the dictionary's.
struct ListedRow {
    const char* ident;
    // Turned into a type constant by TypeOf; 'B' has no case there and, like any unlisted letter,
    // expects the blob type.
    char type;  // e b i s c f t F A W B
    // Compared bit for bit with KindMask.
    uint32_t kindMask;
    // Compared with FirstVersion and LastVersion; most rows end at 9999, a few at 1 or 3.
    int firstVersion, lastVersion;
    // Compared with FastLoad, MinOccurrences and CountDefining, in that order; the listing's
    // mandatory column is the dictionary's MinOccurrences.
    int fastLoad, mandatory, countDefining;
    const char* indexBound;      // ident of the bounding count row, a fixed -n, or "0"
    int extension;               // 0 none, 1 numeric, -1 text
    const char* extensionBound;  // ident of the bounding row, "" for none
    // Compared as a string with ScanFormat: empty for rows without an ident extension, otherwise
    // the scanning form of the ident, such as %2d where the ident has %2.2d or %8X where it has
    // %8.8X.
    const char* scanFormat;
};

// clang-format off
const ListedRow kListing[] = {
    {"<no_tag>", 'e', 0xFFFFFFFF, 0, 0, 0, 0, 0, "0", 0, "", ""},
    {"File_GUID", 'A', 0xFFFFFFFF, 0, 9999, 1, 1, 0, "0", 0, "", ""},
    {"File_DictVersionIdent", 'A', 0xFFFFFFFF, 2, 9999, 0, 0, 0, "0", 0, "", ""},
    {"File_AssuredContent", 'A', 0x00000003, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"File_Comment", 'A', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"File_Comment", 'W', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"File_CreatingTime", 'A', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"File_CreatingTime", 't', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"File_ParentResult_GUID", 'A', 0x00000032, 0, 9999, 1, 0, 0, "-2147483647", 0, "", ""},
    {"File_RawData_GUID", 'A', 0x00100031, 0, 9999, 1, 0, 0, "-2147483647", 0, "", ""},
    {"File_EditedBy", 'A', 0x00001100, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"Measurement_Mode", 'i', 0x00000003, 0, 9999, 1, 1, 0, "0", 0, "", ""},
    {"Measurement_SubMode", 'i', 0x00000003, 0, 9999, 1, 1, 0, "0", 0, "", ""},
    {"CreatorSW_ContentVersion", 'A', 0x00000003, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"CreatorSW_Name", 'A', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"CreatorSW_Version", 'A', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"CreatorSW_Modules", 'i', 0xFFFFFFFF, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"CreatorSW_ModuleName", 'A', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "CreatorSW_Modules", 0, "", ""},
    {"CreatorSW_ModuleVers", 'A', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "CreatorSW_Modules", 0, "", ""},
    {"CreatorSW_SVNBuild", 'i', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$StartedByRemoteInterface", 'b', 0x00000001, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"$ReqHdr_MeasurementType", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$ReqHdr_PixelNumber_X", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$ReqHdr_PixelNumber_Y", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$ReqHdr_RecordVersion", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$ReqHdr_ScanningPattern", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$ReqHdr_SpatialResolution", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$Comment", 'A', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$Filename", 'A', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$Groupname", 'A', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"$%s", 'A', 0x00000001, 0, 9999, 0, 0, 0, "0", -1, "", "$%s"},
    {"$%s", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", -1, "", "$%s"},
    {"$%s", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", -1, "", "$%s"},
    {"HW_InpChannels", 'i', 0x00000003, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"HWInpChan_CFDLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_CFDZeroCross", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_Enabled", 'b', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_ModuleIdx", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_Offset", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_TdCode", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_TrgEdge", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_TrgLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HWInpChan_TrgMode", 'i', 0x00000003, 8, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HW_Markers", 'i', 0x00000003, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"HWMarkers_Enabled", 'b', 0x00000003, 0, 9999, 0, 0, 0, "HW_Markers", 0, "", ""},
    {"HWMarkers_HoldOff", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWMarkers_RisingEdge", 'b', 0x00000003, 0, 9999, 0, 0, 0, "HW_Markers", 0, "", ""},
    {"HW_Modules", 'i', 0x00000003, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"HWModule_TypeCode", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_Modules", 0, "", ""},
    {"HWModule_VersCode", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HW_Modules", 0, "", ""},
    {"HWRouter_Channels", 'i', 0x00000003, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"HWRouterChan_CFDLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouterChan_CFDPresent", 'b', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouterChan_CFDZeroCross", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouterChan_InputLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouterChan_InputType", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouterChan_Offset", 'i', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouterChan_RisingEdge", 'b', 0x00000003, 0, 9999, 0, 0, 0, "HWRouter_Channels", 0, "", ""},
    {"HWRouter_Enabled", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWRouter_ModelCode", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWRouter_Version", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_CFDLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_CFDZeroCross", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_Divider", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_Offset", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_TdCode", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_TrgEdge", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_TrgLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWSync_TrgMode", 'i', 0x00000003, 8, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWTriggerOut_On", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HWTriggerOut_Period", 'f', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_BaseResolution", 'f', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_ExternalDevices", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_ExternalRefClock", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_Features", 's', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_InputHysteresis", 'b', 0x00000003, 5, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_PartNo", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_RefClockSource", 'i', 0x00000003, 8, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_RoutingChannels", 'i', 0x00000003, 0, 1, 0, 0, 0, "0", 0, "", ""},
    {"HW_SerialNo", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_SerialNo", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_Timingmode", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_Type", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_Version", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_MainFiltChan_Pass", 'b', 0x00000001, 6, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HW_MainFiltChan_Used", 'b', 0x00000001, 6, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"HW_MainFiltSync_Pass", 'b', 0x00000001, 6, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_MainFiltSync_Used", 'b', 0x00000001, 6, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_MainFilt_Enabled", 'b', 0x00000001, 6, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_MainFilt_Inverse", 'b', 0x00000001, 6, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_MainFilt_MatchCount", 'i', 0x00000001, 6, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HW_MainFilt_TimeRange", 'i', 0x00000001, 6, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_AcquisitionTime", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_BinningFactor", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_GlobalResolution", 'f', 0x00000001, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"MeasDesc_InvalidSync", 'b', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_Offset", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_Resolution", 'f', 0x00000003, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"MeasDesc_Restart", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_StopAt", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_StopOnOvfl", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_Params", 'i', 0x00000002, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"MeasDesc_Param_Device", 'A', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_Param_Name", 'A', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_Param_Start", 'f', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_Param_Step", 'f', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_Param_Stop", 'f', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_Param_TagName", 'A', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_Param_Unit", 'A', 0x00000002, 0, 9999, 0, 0, 0, "MeasDesc_Params", 0, "", ""},
    {"MeasDesc_SeqExecutablePath", 'A', 0x00000002, 7, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_SeqExecutablePath", 'W', 0x00000002, 7, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_SeqHideExecutableWnd", 'b', 0x00000002, 7, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_SeqNCycles", 'i', 0x00000002, 7, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_SeqPause", 'i', 0x00000002, 7, 9999, 0, 0, 0, "0", 0, "", ""},
    {"MeasDesc_SeqRunExecutable", 'b', 0x00000002, 7, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Acceleration", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_BiDirect", 'b', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Dimensions", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Frame", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Ident", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_LearningTime", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_LineFrequency", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_LineStart", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_LineStop", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_MaxFrames", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_ObjectiveName", 'A', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_PixResol", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_PixX", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_PixY", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_PrevPix", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_ScanDirection", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_SinCorrection", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_TimePerLine", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_TimePerPixel", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_TStartFro", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_TStartTo", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_TStopFro", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_TStopTo", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Velocity", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_X0", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_X1", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_XCalibOffset", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_XCalibration", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Y0", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Y1", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_YCalibOffset", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_YCalibration", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Z0", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_Z1", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_ZCalibOffset", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ImgHdr_ZCalibration", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResult_StopReason", 'i', 0x00000001, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"TTResult_InputRate", 'i', 0x00000001, 0, 9999, 0, 0, 0, "HW_InpChannels", 0, "", ""},
    {"TTResult_MDescWarningFlags", 's', 0x00000001, 4, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResult_NumberOfRecords", 'i', 0x00000001, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"TTResult_StopAfter", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResult_SyncRate", 'i', 0x00000001, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"TTResultFormat_BitsPerRecord", 'i', 0x00000001, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"TTResultFormat_ChannelMask", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_ChannelShift", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_DTimeMask", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_DTimeShift", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_MarkerMask", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_MarkerShift", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_NSyncMask", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_NSyncShift", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_SpecialMask", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"TTResultFormat_TTTRRecType", 'i', 0x00000001, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"TTResultFormat_WrapAround", 'i', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"HistoResult_BitsPerBin", 'i', 0x00000002, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"HistoResult_NumberOfCurves", 'i', 0x00000002, 0, 9999, 0, 1, 1, "0", 0, "", ""},
    {"HistResDscr_CurveIndex", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_DataOffset", 'i', 0x00000002, 0, 9999, 0, 1, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HistCountRate", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HistogramBins", 'i', 0x00000002, 0, 9999, 0, 1, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWBaseResolution", 'f', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWExternalDevices", 's', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWExternalRefClock", 'b', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWFeatures", 's', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanCFDLevel", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanCFDZCross", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanIdx", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanModuleIdx", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChannels", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChannelsEnabld", 's', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanOffset", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanTdCode", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanTrgEdge", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanTrgLevel", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInpChanTrgMode", 'i', 0x00000002, 8, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWInputHysteresis", 'b', 0x00000002, 5, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWMarkers", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWMarkers_Enabled", 's', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWMarkers_Rising", 's', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWModules", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWModuleTypeCode%2.2d", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 1, "HistResDscr_HWModules", "HistResDscr_HWModuleTypeCode%2d"},
    {"HistResDscr_HWModuleVersCode%2.2d", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 1, "HistResDscr_HWModules", "HistResDscr_HWModuleVersCode%2d"},
    {"HistResDscr_HWPartNo", 'A', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRouterChannelIdx", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRouterEnabled", 'b', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRouterModelCode", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanCFDLevel", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanCFDPresent", 'b', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanCFDZCross", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanInputLevel", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanInputType", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanOffset", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWRtChanRisingEdge", 'b', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSerialNo", 'A', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncCFDLevel", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncCFDZeroCross", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncDivider", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncOffset", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncTdCode", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncTrgEdge", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncTrgLevel", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWSyncTrgMode", 'i', 0x00000002, 8, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWTimingmode", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWTriggerOutOn", 'b', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWTriggerOutPeriod", 'f', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWType", 'A', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_HWVersion", 'A', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_InputRate", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_IntegralCount", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescAcquisTime", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescBinningFactor", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescMode", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescOffset", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescResolution", 'f', 0x00000002, 0, 9999, 0, 1, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescRestart", 'b', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescStopAfter", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescStopReason", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescSubMode", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_MDescWarningFlags", 's', 0x00000002, 4, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_RawData_GUID", 'A', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_SyncRate", 'i', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"HistResDscr_TimeOfRecording", 't', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", 0, "", ""},
    {"Par%s", 'f', 0x00000002, 0, 9999, 0, 0, 0, "HistoResult_NumberOfCurves", -1, "", "Par%s"},
    {"Par%s", 'f', 0x00000001, 0, 9999, 0, 0, 0, "0", -1, "", "Par%s"},
    {"CurSWSetting_ActiveCurve", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"CurSWSetting_DispAxisCountFrom", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"CurSWSetting_DispAxisCountTo", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"CurSWSetting_DispAxisTimeFrom", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"CurSWSetting_DispAxisTimeTo", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"CurSWSetting_DispCurves", 'i', 0x00000003, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"CurSWSetting_DispCurve_MapTo", 'i', 0x00000003, 0, 9999, 0, 0, 0, "CurSWSetting_DispCurves", 0, "", ""},
    {"CurSWSetting_DispCurve_Show", 'b', 0x00000003, 0, 9999, 0, 0, 0, "CurSWSetting_DispCurves", 0, "", ""},
    {"CurSWSetting_DispLog", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"Orn2_FirmwareVersion", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"Orn2_SerialNo", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"Orn2_QCM_%3.3d_SerialNo", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QCM_%3d_SerialNo"},
    {"Orn2_QLM_%3.3d_CW_PulseDisable", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QLM_%3d_CW_PulseDisable"},
    {"Orn2_QLM_%3.3d_FineIntensity", 'i', 0x00000003, 3, 9999, 0, 0, 0, "0", 1, "", "Orn2_QLM_%3d_FineIntensity"},
    {"Orn2_QLM_%3.3d_HeadType", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QLM_%3d_HeadType"},
    {"Orn2_QLM_%3.3d_Intensity", 'i', 0x00000003, 0, 3, 0, 0, 0, "0", 1, "", "Orn2_QLM_%3d_Intensity"},
    {"Orn2_QLM_%3.3d_SerialNo", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QLM_%3d_SerialNo"},
    {"Orn2_QLM_%3.3d_TriggerIndex", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QLM_%3d_TriggerIndex"},
    {"Orn2_QOM_%3.3d_BaseOscFreq", 'f', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_BaseOscFreq"},
    {"Orn2_QOM_%3.3d_Divider", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_Divider"},
    {"Orn2_QOM_%3.3d_InvSyncMask", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_InvSyncMask"},
    {"Orn2_QOM_%3.3d_PreSync", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_PreSync"},
    {"Orn2_QOM_%3.3d_Seq_BurstLen", 'i', 0x00000003, 0, 9999, 0, 0, 0, "-8", 1, "", "Orn2_QOM_%3d_Seq_BurstLen"},
    {"Orn2_QOM_%3.3d_Seq_EnaOutput", 'b', 0x00000003, 0, 9999, 0, 0, 0, "-8", 1, "", "Orn2_QOM_%3d_Seq_EnaOutput"},
    {"Orn2_QOM_%3.3d_Seq_EnaSync", 'b', 0x00000003, 0, 9999, 0, 0, 0, "-8", 1, "", "Orn2_QOM_%3d_Seq_EnaSync"},
    {"Orn2_QOM_%3.3d_SerialNo", 'A', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_SerialNo"},
    {"Orn2_QOM_%3.3d_SyncMask", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_SyncMask"},
    {"Orn2_QOM_%3.3d_TrigEdge", 'b', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_TrigEdge"},
    {"Orn2_QOM_%3.3d_TrigLevel", 'i', 0x00000003, 0, 9999, 0, 0, 0, "0", 1, "", "Orn2_QOM_%3d_TrigLevel"},
    {"VarResultType", 'i', 0x00000010, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"VarScriptIdent", 'A', 0x00000030, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"Var%s", 'A', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'b', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'B', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'c', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'f', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'F', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'i', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 's', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 't', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Var%s", 'W', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Var%s"},
    {"Ctx%s", 'i', 0x00000010, 0, 9999, 0, 0, 0, "0", -1, "", "Ctx%s"},
    {"UsrOverviewGUID", 'A', 0x00000001, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"Usr%s", 'A', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'b', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'B', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'c', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'f', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'F', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'i', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 's', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 't', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"Usr%s", 'W', 0xFFFFFFFF, 0, 9999, 0, 0, 0, "0", -1, "", "Usr%s"},
    {"ChkChannels", 'i', 0x00100000, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"ChkFrameMarkers", 'i', 0x00100000, 0, 9999, 0, 0, 1, "0", 0, "", ""},
    {"ChkFrameRecord", 'i', 0x00100000, 0, 9999, 0, 0, 0, "ChkFrameMarkers", 0, "", ""},
    {"ChkHistogram", 'B', 0x00100000, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ChkMaxTimeTag", 'i', 0x00100000, 0, 9999, 0, 0, 0, "0", 0, "", ""},
    {"ChkUsedChannel", 'i', 0x00100000, 0, 9999, 0, 0, 0, "ChkChannels", 0, "", ""},
    {"Defaults_Begin", 'e', 0x00001100, 0, 9999, 0, 1, 0, "0", 0, "", ""},
    {"BVHT_%8.8X_Group", 'A', 0x00001100, 0, 9999, 0, 0, 0, "0", 1, "", "BVHT_%8X_Group"},
    {"BVHT_%8.8X_ValidSince", 't', 0x00001100, 0, 9999, 0, 1, 0, "0", 1, "", "BVHT_%8X_ValidSince"},
    {"%s", 'A', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"%s", 'b', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"%s", 'c', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"%s", 'f', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"%s", 'i', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"%s", 's', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"%s", 'W', 0x00001100, 0, 9999, 0, 0, 0, "0", -1, "", "%s"},
    {"Fast_Load_End", 'e', 0xFFFFFFFF, 0, 9999, 1, 0, 0, "0", 0, "", ""},
    {"Header_End", 'e', 0xFFFFFFFF, 0, 9999, 0, 1, 0, "0", 0, "", ""},
};
// clang-format on

uint32_t TypeOf(char letter) {
    // Maps a listing letter to the dictionary's type constant; 'B' and any other letter without a
    // case fall to TagTypeBlob.
    switch (letter) {
        case 'e':
            return TagTypeEmpty;
        case 'b':
            return TagTypeBool;
        case 'i':
            return TagTypeInt;
        case 's':
            return TagTypeBitSet;
        case 'c':
            return TagTypeColour;
        case 'f':
            return TagTypeFloat;
        case 't':
            return TagTypeDateTime;
        case 'F':
            return TagTypeFloatArray;
        case 'A':
            return TagTypeAnsiString;
        case 'W':
            return TagTypeWideString;
        default:
            return TagTypeBlob;
    }
}

// The row with that ident among the count-defining rows (plain idents are unique there).
int RowOf(const char* ident) {
    // Linear scan in dictionary order returning the first row whose ident matches, or -1 when none
    // does; with duplicated idents such as File_Comment the first wins, so it is only fit for
    // idents that occur once.
    for (int row = 0; row < TAGROW_COUNT; ++row) {
        if (std::strcmp(g_TagDictionary[row].Ident, ident) == 0) return row;
    }
    return -1;
}

// Compares every row of g_TagDictionary with kListing, column by column.
TEST(TagDictionaryListing, EveryRowAsListed) {
    // ASSERT rather than EXPECT: a differing count ends the test before the loop could read past
    // either array.
    ASSERT_EQ(sizeof kListing / sizeof kListing[0], static_cast<size_t>(TAGROW_COUNT));
    for (int row = 0; row < TAGROW_COUNT; ++row) {
        const ListedRow& want = kListing[row];
        const TagDictRow& got = g_TagDictionary[row];
        // Each failure names the row index and the expected ident.
        SCOPED_TRACE(std::to_string(row) + " " + want.ident);
        EXPECT_STREQ(got.Ident, want.ident);
        EXPECT_EQ(got.Type, TypeOf(want.type));
        EXPECT_EQ(got.KindMask, want.kindMask);
        EXPECT_EQ(got.FirstVersion, want.firstVersion);
        EXPECT_EQ(got.LastVersion, want.lastVersion);
        EXPECT_EQ(got.FastLoad, want.fastLoad);
        // The mandatory column is compared with MinOccurrences: 1 for rows the listing marks as
        // required, 0 otherwise.
        EXPECT_EQ(got.MinOccurrences, want.mandatory);
        EXPECT_EQ(got.CountDefining, want.countDefining);
        // Every row must have an occurrence count of 0 when this test runs.
        EXPECT_EQ(got.OccurrenceCount, 0);
        // A bound starting with '-' or '0' is a number read by atol: "0" gives 0, "-8" gives -8,
        // "-2147483647" gives -2147483647.
        if (want.indexBound[0] == '-' || want.indexBound[0] == '0') {
            EXPECT_EQ(got.IndexBound, std::atol(want.indexBound));
        } else {
            // Otherwise the bound names a row and the stored value is that row's index, e.g. the
            // HWInpChan_ rows hold the index of HW_InpChannels, so moving a row changes what is
            // expected; the named row must be count-defining.
            EXPECT_EQ(got.IndexBound, RowOf(want.indexBound));
            EXPECT_EQ(g_TagDictionary[RowOf(want.indexBound)].CountDefining, 1);
        }
        EXPECT_EQ(got.IdentExtension, want.extension);
        // An empty extension bound expects 0; a named one expects that row's index, such as
        // HistResDscr_HWModules for the module code rows.
        EXPECT_EQ(got.ExtensionBound, want.extensionBound[0] ? RowOf(want.extensionBound) : 0);
        EXPECT_STREQ(got.ScanFormat, want.scanFormat);
        // Rows with an ident extension, numeric or text, must store a hash of 0.
        if (want.extension != 0) {
            EXPECT_EQ(got.Hash, 0u);
        } else if (row != 0) {
            EXPECT_EQ(got.Hash, TffIdentHash(want.ident));
        }
    }
}

}  // namespace
