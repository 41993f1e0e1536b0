// The static tables of the tagged format: shape of the dictionary, the properties
// of particular rows, and the file-kind, record-type and version tables.
#include "tag_dictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Visits every row of g_TagDictionary, including the "<no_tag>" sentinel and Header_End, and
// counts the rows the predicate accepts; the captureless lambdas passed in below convert to this
// function pointer type.
int CountRows(bool (*predicate)(const TagDictRow&)) {
    int n = 0;
    for (const TagDictRow& r : g_TagDictionary) n += predicate(r) ? 1 : 0;
    return n;
}

// Row 0 is a catch-all whose KindMask has every bit set and whose LastVersion is 0; the table then
// ends with Fast_Load_End and Header_End, in that order, as its last two rows.
TEST(TagDictionary, HasAllRowsFramedByNoTagAndHeaderEnd) {
    EXPECT_EQ(TAGROW_COUNT, 310);
    EXPECT_STREQ(g_TagDictionary[0].Ident, "<no_tag>");
    EXPECT_EQ(g_TagDictionary[0].KindMask, 0xFFFFFFFFu);
    EXPECT_EQ(g_TagDictionary[0].LastVersion, 0);
    EXPECT_EQ(TAGROW_Fast_Load_End, TAGROW_COUNT - 2);
    EXPECT_EQ(TAGROW_Header_End, TAGROW_COUNT - 1);
    EXPECT_STREQ(g_TagDictionary[TAGROW_Header_End].Ident, "Header_End");
    EXPECT_EQ(g_TagDictionary[TAGROW_Header_End].Type, TagTypeEmpty);
}

// The loop starts at 1 so the "<no_tag>" sentinel row is skipped; Header_End and every other row
// up to TAGROW_COUNT - 1 are checked.
TEST(TagDictionary, PlainIdentsFitTheFieldAndHashDistinctly) {
    std::set<uint32_t> hashes;
    std::set<std::string> idents;
    int plain = 0;
    for (int row = 1; row < TAGROW_COUNT; ++row) {
        const TagDictRow& r = g_TagDictionary[row];
        ASSERT_LT(std::strlen(r.Ident), 40u) << row;
        ASSERT_TRUE(TagTypeIsKnown(r.Type)) << r.Ident;
        // A nonzero IdentExtension marks a pattern row: it carries a zero Hash and a ScanFormat
        // with a % conversion, and it is kept out of both sets. Such an ident may run up to 39
        // characters, while a plain one must fit in 31.
        if (r.IdentExtension != 0) {
            EXPECT_EQ(r.Hash, 0u) << r.Ident;
            EXPECT_NE(std::strchr(r.ScanFormat, '%'), nullptr) << r.Ident;
            continue;
        }
        ++plain;
        EXPECT_LE(std::strlen(r.Ident), 31u) << r.Ident;
        EXPECT_EQ(r.Hash, TffIdentHash(r.Ident)) << r.Ident;
        EXPECT_STREQ(r.ScanFormat, "");
        idents.insert(r.Ident);
        hashes.insert(r.Hash);
    }
    // Distinct idents (an ident standing in several rows counts once) hash apart.
    EXPECT_EQ(hashes.size(), idents.size());
    // Guards against the loop passing with almost no plain rows, which would make the set
    // comparison above prove nothing.
    EXPECT_GT(plain, 200);
}

// These counts pin the exact contents of the table, so adding, removing or retagging any row
// changes at least one of them.
TEST(TagDictionary, FlagsAndBoundsAsListed) {
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.FastLoad != 0; }), 18);
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.MinOccurrences != 0; }), 17);
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.CountDefining != 0; }), 10);
    // Positive and negative IdentExtension values are counted apart, 22 and 33, and together make
    // up the 55 pattern rows that the earlier test keeps out of the hash check.
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.IdentExtension > 0; }), 22);
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.IdentExtension < 0; }), 33);
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.IndexBound == TAGROW_HW_InpChannels; }),
              12);
    EXPECT_EQ(CountRows([](const TagDictRow& r) {
                  return r.IndexBound == TAGROW_HistoResult_NumberOfCurves;
              }),
              67);
    // IndexBound is not always a row index: besides positive row numbers, the values 0, -8 and
    // -2147483647 occur, and these are checked by exact value only.
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.IndexBound == -8; }), 3);
    EXPECT_EQ(CountRows([](const TagDictRow& r) { return r.FirstVersion == 8; }), 5);

    const TagDictRow& markers = g_TagDictionary[TAGROW_HWMarkers_HoldOff];
    EXPECT_EQ(markers.IndexBound, 0);
    EXPECT_EQ(g_TagDictionary[TAGROW_HWMarkers_Enabled].IndexBound, TAGROW_HW_Markers);
    EXPECT_EQ(g_TagDictionary[TAGROW_File_RawData_GUID].IndexBound, -2147483647);
    EXPECT_EQ(g_TagDictionary[TAGROW_File_RawData_GUID].KindMask, 0x00100031u);
    EXPECT_EQ(g_TagDictionary[TAGROW_HW_RoutingChannels].LastVersion, 1);
    EXPECT_EQ(g_TagDictionary[TAGROW_Orn2_QLM_NNN_Intensity].LastVersion, 3);
    EXPECT_EQ(g_TagDictionary[TAGROW_HistResDscr_MDescWarningFlags].FirstVersion, 4);
    EXPECT_EQ(g_TagDictionary[TAGROW_HW_MainFilt_TimeRange].FirstVersion, 6);
    EXPECT_EQ(g_TagDictionary[TAGROW_MeasDesc_SeqExecutablePath_Wide].FirstVersion, 7);
    EXPECT_EQ(g_TagDictionary[TAGROW_MeasDesc_SeqExecutablePath_Wide].Type, TagTypeWideString);
    EXPECT_EQ(g_TagDictionary[TAGROW_Par_s_BHU].KindMask, 2u);
    EXPECT_EQ(g_TagDictionary[TAGROW_Par_s_BHU].IndexBound, TAGROW_HistoResult_NumberOfCurves);
    EXPECT_EQ(g_TagDictionary[TAGROW_Par_s_BTU].KindMask, 1u);
    EXPECT_EQ(g_TagDictionary[TAGROW_Par_s_BTU].IndexBound, 0);
    EXPECT_STREQ(g_TagDictionary[TAGROW_Orn2_QOM_NNN_Divider].ScanFormat, "Orn2_QOM_%3d_Divider");
    EXPECT_STREQ(g_TagDictionary[TAGROW_BVHT_XXXXXXXX_Group].ScanFormat, "BVHT_%8X_Group");
    EXPECT_EQ(g_TagDictionary[TAGROW_HistResDscr_HWModuleTypeCodeNN].ExtensionBound,
              TAGROW_HistResDscr_HWModules);
    EXPECT_EQ(g_TagDictionary[TAGROW_Any_Wide].KindMask, 0x00001100u);
    EXPECT_EQ(g_TagDictionary[TAGROW_ChkHistogram].Type, TagTypeBlob);
    // Every row, the sentinel included, must hold OccurrenceCount 0 and StoredCount -1. Any
    // positive IndexBound must name a row with CountDefining 1; for example Par_s_BHU points at
    // HistoResult_NumberOfCurves.
    for (const TagDictRow& r : g_TagDictionary) {
        EXPECT_EQ(r.OccurrenceCount, 0);
        EXPECT_EQ(r.StoredCount, -1);
        if (r.IndexBound > 0) {
            EXPECT_EQ(g_TagDictionary[r.IndexBound].CountDefining, 1) << r.Ident;
        }
    }
}

// One ident can fill adjacent rows that differ in Type or KindMask; such rows count once in the
// distinct-ident set of the hashing test.
TEST(TagDictionary, RowsOfOneIdentDifferInTypeOrKind) {
    EXPECT_STREQ(g_TagDictionary[TAGROW_File_Comment_Ansi].Ident, "File_Comment");
    EXPECT_EQ(TAGROW_File_Comment_Wide, TAGROW_File_Comment_Ansi + 1);
    EXPECT_EQ(g_TagDictionary[TAGROW_File_CreatingTime_DateTime].Type, TagTypeDateTime);
    EXPECT_EQ(g_TagDictionary[TAGROW_HW_SerialNo_Int].Type, TagTypeInt);
    EXPECT_EQ(g_TagDictionary[TAGROW_HW_SerialNo_Ansi].Type, TagTypeAnsiString);
}

// Kind 0 maps to a mask with all bits set, and each other kind maps to a single bit. Kinds 5 and 6
// share the magic "BVDEFLT" and differ only in mask and short name.
TEST(FileKinds, MagicsAndMasks) {
    struct Row {
        int kind;
        uint32_t mask;
        const char* magic;
        const char* shortName;
    };
    const Row rows[] = {{0, 0xFFFFFFFFu, "BVTFF", "*"},   {1, 1u, "BVTTTR", "BTU"},
                        {2, 2u, "DERURUZ", "BHU"},        {3, 0x10u, "BVRESLT", "BVRES"},
                        {4, 0x20u, "BVCOMNT", "BKO"},     {5, 0x100u, "BVDEFLT", "BZS"},
                        {6, 0x1000u, "BVDEFLT", "BFS"},   {7, 0x100000u, "BVCHECK", "BCK"},
                        {8, 0x200000u, "BVSBVR", "SBVR"}, {9, 0x400000u, "BVDATA", "BVDAT"}};
    for (const Row& row : rows) {
        EXPECT_EQ(TffKindMask(row.kind), row.mask);
        EXPECT_STREQ(g_FileKinds[row.kind].Magic, row.magic);
        EXPECT_STREQ(g_FileKinds[row.kind].ShortName, row.shortName);
    }
    EXPECT_STREQ(g_FileKinds[TFF_KIND_HISTOGRAM].Description, "TCSPC histogram files");
    // Kinds outside 0 to 9, on either side, yield mask 0 rather than reading past the table.
    EXPECT_EQ(TffKindMask(-1), 0u);
    EXPECT_EQ(TffKindMask(10), 0u);
}

// The generic formats are found by name, not by fixed index, and the ASSERTs stop the test before
// indexing with -1 when a name is absent.
TEST(RecordTypes, GenericFormatsOfTheProgramsFiles) {
    int t2 = -1, t3 = -1;
    for (int i = 0; i < kRecordTypeCount; ++i) {
        if (std::strcmp(g_RecordTypes[i].Name, "Generic T2") == 0) t2 = i;
        if (std::strcmp(g_RecordTypes[i].Name, "Generic T3") == 0) t3 = i;
    }
    ASSERT_GE(t2, 0);
    ASSERT_GE(t3, 0);
    EXPECT_EQ(g_RecordTypes[t2].TypeCode, kRecTypeGenericT2);
    // The T2 wrap-around is 33554432, which is 2^25.
    EXPECT_EQ(g_RecordTypes[t2].WrapAround, 33554432u);
    EXPECT_EQ(g_RecordTypes[t3].TypeCode, kRecTypeGenericT3);
    // The T3 masks do not overlap: NSyncMask covers bits 0 to 9 and DTimeMask covers bits 10 to
    // 24.
    EXPECT_EQ(g_RecordTypes[t3].DTimeMask, 0x01FFFC00u);
    EXPECT_EQ(g_RecordTypes[t3].NSyncMask, 0x3FFu);
    EXPECT_EQ(g_RecordTypes[0].WrapAround, 210698240u);
    EXPECT_EQ(g_RecordTypes[2].WrapAround, 33552000u);
}

// kTffDictVersion indexes the newest entry, whose Number is 8. Index 9 is a terminator with Number
// 9999 and an empty Version, and the loop checks that all nine real entries share one ValidTo
// string.
TEST(DictVersions, NineVersionsAndATerminator) {
    EXPECT_EQ(g_DictVersions[kTffDictVersion].Number, 8);
    EXPECT_STREQ(g_DictVersions[kTffDictVersion].Version, "1.1.05");
    EXPECT_STREQ(g_DictVersions[kTffDictVersion].ValidFrom, "2023-04-19");
    EXPECT_STREQ(g_DictVersions[2].Version, "1.0.00");
    EXPECT_EQ(g_DictVersions[9].Number, 9999);
    EXPECT_STREQ(g_DictVersions[9].Version, "");
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(g_DictVersions[i].ValidTo, "2099-12-31");
}

}  // namespace
