// Reading tags: write-then-read round trips of every type, the dictionary's
// matching rules, lookups by ident and index, and the magic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file_pos.h"
#include "tag_values.h"
#include "tagged_file.h"
#include "tff_test_util.h"

using tfftest::Bits;
using tfftest::ByteBuilder;
using tfftest::TempFile;

namespace {

// A file built from raw bytes, read tag by tag.
class TffRead : public ::testing::Test {
  protected:
    // Writes the bytes to the fixture's temp file, reopens it for reading and calls TffBeginFile
    // so every read starts on a fresh file; failures use EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    FILE* OpenBytes(const std::vector<uint8_t>& bytes) {
        temp_.WriteAll(bytes);
        FILE* f = temp_.Open("rb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(TffBeginFile(), TFF_OK);
        return f;
    }
    // Reads the single tag of a file made of magic, version and the given tag bytes.
    int ReadSingle(const ByteBuilder& tag, int kind, TagReadRecord* record) {
        ByteBuilder b;
        b.Text(g_FileKinds[kind].Magic, 8)
            .Text("1.0.00", 8)
            .Raw(tag.bytes().data(), tag.bytes().size());
        FILE* f = OpenBytes(b.bytes());
        EXPECT_EQ(TffReadMagic(f, kind), TFF_OK);
        return TffReadTag(f, kind, kTffDictVersion, record);
    }
    // Shared by every test of the fixture; tests that reopen it with "wb+" truncate whatever an
    // earlier step wrote.
    TempFile temp_{"read"};
};

// The sample header is written, rewound and read whole; the read must stop exactly at the length
// the writer reported, and a checksum of 1 means it matched.
TEST_F(TffRead, RoundTripOfEveryType) {
    FILE* f = temp_.Open("wb+");
    ASSERT_NE(f, nullptr);
    int64_t headerLength = tfftest::WriteSampleHeader(f);
    ASSERT_TRUE(FileSeek64(f, 0));
    tfftest::HeaderRead h = tfftest::ReadWholeHeader(f, TFF_KIND_HISTOGRAM);
    ASSERT_EQ(h.magic, TFF_OK);
    ASSERT_EQ(h.last, TFF_HEADER_END);
    EXPECT_EQ(FileTell64(f), headerLength);
    EXPECT_EQ(h.checksum, 1);

    struct Expect {
        const char* ident;
        int row;
        int32_t index;
        uint32_t type;
        int64_t value;
    };
    // One entry per tag in file order; value is the raw 64-bit head value. For long types it is
    // the padded data length: "A comment" is 9 characters plus NUL, 10 bytes, stored as 16; the
    // 38-character GUID plus NUL is 39, stored as 40; three doubles are 24; a 5-byte blob is 8.
    // Floats and dates store their bit pattern, a true Bool stores -1, and the Fast_Load_End
    // between Measurement_Mode and HistoResult_NumberOfCurves is part of the file too.
    const Expect expected[] = {
        {"File_GUID", TAGROW_File_GUID, -1, TagTypeAnsiString, 40},
        {"File_Comment", TAGROW_File_Comment_Ansi, -1, TagTypeAnsiString, 16},
        {"File_CreatingTime", TAGROW_File_CreatingTime_DateTime, -1, TagTypeDateTime,
         static_cast<int64_t>(Bits(45000.25))},
        {"Measurement_Mode", TAGROW_Measurement_Mode, -1, TagTypeInt, 0},
        {"Fast_Load_End", TAGROW_Fast_Load_End, -1, TagTypeEmpty, 0},
        {"HistoResult_NumberOfCurves", TAGROW_HistoResult_NumberOfCurves, -1, TagTypeInt, 2},
        {"MeasDesc_Restart", TAGROW_MeasDesc_Restart, -1, TagTypeBool, -1},
        {"HW_Features", TAGROW_HW_Features, -1, TagTypeBitSet, 0x1234},
        {"HW_BaseResolution", TAGROW_HW_BaseResolution, -1, TagTypeFloat,
         static_cast<int64_t>(Bits(5e-12))},
        {"MeasDesc_SeqExecutablePath", TAGROW_MeasDesc_SeqExecutablePath_Wide, -1,
         TagTypeWideString, 16},
        {"UsrColour", TAGROW_Usr_s_Colour, -1, TagTypeColour, 0xFF8000},
        {"UsrArray", TAGROW_Usr_s_FloatArray, -1, TagTypeFloatArray, 24},
        {"UsrBlob", TAGROW_Usr_s_Blob, -1, TagTypeBlob, 8},
        {"HistResDscr_HWModuleTypeCode03", TAGROW_HistResDscr_HWModuleTypeCodeNN, 1, TagTypeInt, 7},
        {"ParValue0", TAGROW_Par_s_BHU, 0, TagTypeFloat, static_cast<int64_t>(Bits(2.5))},
        {"HistResDscr_DataOffset", TAGROW_HistResDscr_DataOffset, 0, TagTypeInt, 4096},
        {"HistResDscr_DataOffset", TAGROW_HistResDscr_DataOffset, 1, TagTypeInt, 8192},
        {"Header_End", TAGROW_Header_End, -1, TagTypeEmpty, 0},
    };
    ASSERT_EQ(h.results.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expect& e = expected[i];
        const TagReadRecord& r = h.records[i];
        SCOPED_TRACE(e.ident);
        // Header_End is the only tag whose read reports TFF_HEADER_END; every other tag reports
        // TFF_OK.
        EXPECT_EQ(h.results[i], e.row == TAGROW_Header_End ? TFF_HEADER_END : TFF_OK);
        EXPECT_STREQ(r.Head.Ident, e.ident);
        EXPECT_EQ(r.Row, e.row);
        EXPECT_EQ(r.Head.Idx, e.index);
        EXPECT_EQ(r.Head.Typ, e.type);
        // Header_End's value is not checked.
        if (e.row != TAGROW_Header_End) {
            EXPECT_EQ(r.Head.Value, e.value);
        }
        EXPECT_EQ(r.Hash, TffIdentHash(e.ident));
        // Data is filled only for long types, and its size is the stored length including padding,
        // not the length of the text.
        EXPECT_EQ(r.Data.size(), TagTypeIsLong(e.type) ? static_cast<size_t>(e.value) : 0u);
    }
    EXPECT_EQ(h.records[std::size(expected)].Hash, 0u);  // the list ends

    // The indices refer to positions in the expected table: 1 is the ANSI comment, 9 the wide
    // path, which TagRecordText returns as narrow text, and 0 the GUID, whose 38 characters are
    // the 40 stored bytes minus NUL and padding.
    EXPECT_EQ(TagRecordText(h.records[1]), "A comment");
    EXPECT_EQ(TagRecordText(h.records[9]), "Wide");
    EXPECT_EQ(TagRecordText(h.records[0]).size(), 38u);
    EXPECT_EQ(TagValueDouble(h.records[8].Head), 5e-12);
    std::vector<double> array = TagRecordDoubles(h.records[11]);
    EXPECT_EQ(array, (std::vector<double>{1.5, -2.25, 3e-12}));
    const std::vector<uint8_t> blob = {1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(h.records[12].Data, blob);
    // ExtText holds the ident's text after the row's fixed part; ExtSize counts that text plus its
    // NUL (6 + 1 = 7), while the numeric extension of record 13 reports a size of 4.
    EXPECT_EQ(h.records[10].ExtText, "Colour");
    EXPECT_EQ(h.records[10].ExtSize, 7u);
    EXPECT_EQ(h.records[13].ExtNumber, 3);
    EXPECT_EQ(h.records[13].ExtSize, 4u);
    // For a Par row the extension text is whatever follows the fixed prefix, here "Value0".
    EXPECT_EQ(h.records[14].ExtText, "Value0");
}

// TffFindTag returns the list position of the record matching ident, type and index, with
// TagTypeAny matching any type; the expected positions follow the round-trip table, so the two
// DataOffset entries are 15 and 16.
TEST_F(TffRead, FindTagByIdentIndexAndType) {
    FILE* f = temp_.Open("wb+");
    ASSERT_NE(f, nullptr);
    tfftest::WriteSampleHeader(f);
    ASSERT_TRUE(FileSeek64(f, 0));
    tfftest::HeaderRead h = tfftest::ReadWholeHeader(f, TFF_KIND_HISTOGRAM);
    ASSERT_EQ(h.last, TFF_HEADER_END);
    const TagReadRecord* list = h.records.data();
    size_t n = h.records.size();
    struct Case {
        int kind;
        const char* ident;
        uint32_t type;
        int32_t index;
        int expected;
    };
    // Index -1 finds only unindexed records, so it does not act as a wildcard for DataOffset. A
    // known ident that does not belong to kind 1 gives TFF_WRONG_KIND, while File_Comment is found
    // under either kind. An ident longer than any stored ident is simply not found.
    const Case cases[] = {
        {2, "HistResDscr_DataOffset", TagTypeInt, 0, 15},
        {2, "HistResDscr_DataOffset", TagTypeInt, 1, 16},
        {2, "HistResDscr_DataOffset", TagTypeAny, 1, 16},
        {2, "HistResDscr_DataOffset", TagTypeInt, 2, TFF_ERR_UNKNOWN},
        {2, "HistResDscr_DataOffset", TagTypeInt, -1, TFF_ERR_UNKNOWN},
        {2, "HistResDscr_DataOffset", TagTypeFloat, 0, TFF_ERR_UNKNOWN},
        {1, "HistResDscr_DataOffset", TagTypeInt, 0, TFF_WRONG_KIND},
        {2, "File_Comment", TagTypeAnsiString, -1, 1},
        {2, "File_Comment", TagTypeWideString, -1, TFF_ERR_UNKNOWN},
        {2, "MeasDesc_SeqExecutablePath", TagTypeAny, -1, 9},
        {1, "File_Comment", TagTypeAny, -1, 1},
        {2, "ParValue0", TagTypeFloat, 0, 14},
        {2, "Header_End", TagTypeEmpty, -1, 17},
        {2, "No_Such_Tag", TagTypeAny, -1, TFF_ERR_UNKNOWN},
        {2, "A_Very_Long_Ident_That_Cannot_Be_In_A_File", TagTypeAny, -1, TFF_ERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TffFindTag(c.kind, list, n, c.ident, c.type, c.index), c.expected)
            << c.ident << " " << c.index;
    }
    // The walk ends at the first zero record and never passes the count given.
    EXPECT_EQ(TffFindTag(2, list, 15, "HistResDscr_DataOffset", TagTypeInt, 0), TFF_ERR_UNKNOWN);
    // A null list or a null ident gives TFF_ERR_UNKNOWN instead of being walked.
    EXPECT_EQ(TffFindTag(2, nullptr, 5, "File_GUID", TagTypeAny, -1), TFF_ERR_UNKNOWN);
    EXPECT_EQ(TffFindTag(2, list, n, nullptr, TagTypeAny, -1), TFF_ERR_UNKNOWN);
}

// Each case writes one tag followed by Header_End and reads the first. TFF_OK comes with the
// matching row; TFF_NOT_FITTING means some row's ident pattern matched but its type, kind, index
// range or retired state refused the tag; TFF_ERR_UNKNOWN means no pattern matched at all.
TEST_F(TffRead, DictionaryMatchingRules) {
    struct Case {
        const char* name;
        int kind;
        std::string ident;
        int32_t index;
        uint32_t type;
        int expectedResult;
        int expectedRow;
    };
    // Notable rules: the type picks between the ANSI and wide rows of one ident; decimal
    // extensions must be digits and the text after them must match; a hex extension is accepted in
    // kind 5; an index below -1 is refused, and File_ParentResult_GUID refuses -1; a bare "Usr"
    // with an empty text extension is unknown.
    const Case cases[] = {
        {"wide comment takes the W row", 2, "File_Comment", -1, TagTypeWideString, TFF_OK,
         TAGROW_File_Comment_Wide},
        {"Usr text extension", 1, "UsrSomething", -1, TagTypeInt, TFF_OK, TAGROW_Usr_s_Int},
        {"retired row", 1, "HW_RoutingChannels", -1, TagTypeInt, TFF_NOT_FITTING, TAGROW_NoTag},
        {"histogram tag in a time-tagged file", 1, "HistoResult_NumberOfCurves", -1, TagTypeInt,
         TFF_NOT_FITTING, TAGROW_NoTag},
        {"known ident of another type", 2, "HW_BaseResolution", -1, TagTypeInt, TFF_NOT_FITTING,
         TAGROW_NoTag},
        {"unknown ident", 2, "Nobody_Knows_Me", -1, TagTypeInt, TFF_ERR_UNKNOWN, TAGROW_NoTag},
        {"unknown type code", 2, "HW_Features", -1, 0x12345678u, TFF_NOT_FITTING, TAGROW_NoTag},
        {"suffix must match", 1, "Orn2_QOM_001_Seq_EnaSync", 0, TagTypeBool, TFF_OK,
         TAGROW_Orn2_QOM_NNN_Seq_EnaSync},
        {"numeric extension", 2, "HistResDscr_HWModuleVersCode12", 0, TagTypeInt, TFF_OK,
         TAGROW_HistResDscr_HWModuleVersCodeNN},
        {"numeric extension not a number", 2, "HistResDscr_HWModuleVersCodeX1", 0, TagTypeInt,
         TFF_ERR_UNKNOWN, TAGROW_NoTag},
        {"hex extension", 5, "BVHT_ABCDEF01_Group", -1, TagTypeAnsiString, TFF_OK,
         TAGROW_BVHT_XXXXXXXX_Group},
        {"index below -1", 2, "HW_Features", -2, TagTypeBitSet, TFF_NOT_FITTING, TAGROW_NoTag},
        {"fixed index bound", 2, "File_ParentResult_GUID", -1, TagTypeAnsiString, TFF_NOT_FITTING,
         TAGROW_NoTag},
        {"bare text row of settings files", 5, "AnythingAtAll", -1, TagTypeColour, TFF_OK,
         TAGROW_Any_Colour},
        {"empty text extension", 1, "Usr", -1, TagTypeInt, TFF_ERR_UNKNOWN, TAGROW_NoTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuilder tag;
        bool isLong = TagTypeIsLong(c.type);
        // Long types get an 8-byte length followed by 8 bytes of data, so the reader has a payload
        // to skip; scalar types carry the value 1 and no data.
        tag.Head(c.ident, c.index, c.type, isLong ? 8 : 1);
        if (isLong) tag.Text("x", 8);
        tag.Head("Header_End", -1, TagTypeEmpty, 0);
        ByteBuilder b;
        b.Text(g_FileKinds[c.kind].Magic, 8)
            .Text("1.0.00", 8)
            .Raw(tag.bytes().data(), tag.bytes().size());
        FILE* f = OpenBytes(b.bytes());
        ASSERT_EQ(TffReadMagic(f, c.kind), TFF_OK);
        TagReadRecord r;
        EXPECT_EQ(TffReadTag(f, c.kind, kTffDictVersion, &r), c.expectedResult);
        EXPECT_EQ(r.Row, c.expectedRow);
        // Even when the tag is refused, the record keeps the ident as read and a nonzero hash.
        EXPECT_STREQ(r.Head.Ident, c.ident.c_str());
        EXPECT_NE(r.Hash, 0u);
        // Whatever the verdict, the next tag is read from its boundary.
        TagReadRecord end;
        EXPECT_EQ(TffReadTag(f, c.kind, kTffDictVersion, &end), TFF_HEADER_END);
    }
}

// The hex extension comes back as its 32-bit pattern; the cast compares the bits whatever
// ExtNumber's signedness.
TEST_F(TffRead, ExtensionsRecovered) {
    TagReadRecord r;
    ASSERT_EQ(ReadSingle(ByteBuilder().Head("BVHT_FFFFFFFE_ValidSince", -1, TagTypeDateTime, 0),
                         TFF_KIND_ANY + 5, &r),
              TFF_OK);
    EXPECT_EQ(r.Row, TAGROW_BVHT_XXXXXXXX_ValidSince);
    EXPECT_EQ(static_cast<uint32_t>(r.ExtNumber), 0xFFFFFFFEu);
    ASSERT_EQ(
        ReadSingle(
            ByteBuilder().Head("Orn2_QLM_042_HeadType", -1, TagTypeAnsiString, 8).Text("h", 8),
            TFF_KIND_TTTR, &r),
        TFF_OK);
    // Leading zeros of the decimal extension are dropped, so "042" reads as 42.
    EXPECT_EQ(r.ExtNumber, 42);
    EXPECT_EQ(r.Row, TAGROW_Orn2_QLM_NNN_HeadType);
    EXPECT_EQ(TagRecordText(r), "h");
    ASSERT_EQ(ReadSingle(ByteBuilder().Head("$My Setting", -1, TagTypeFloat, Bits(1.0)),
                         TFF_KIND_TTTR, &r),
              TFF_OK);
    // The text after '$' is kept whole, space included.
    EXPECT_EQ(r.Row, TAGROW_Dollar_s_Float);
    EXPECT_EQ(r.ExtText, "My Setting");
}

// The unknown 48-byte head (32 ident bytes, 4 index, 4 type, 8 value) is followed by 24 data bytes
// that the reader must skip; the known tag therefore starts at 16 + 48 + 24 = 88, where the test
// seeks to check it reads cleanly.
TEST_F(TffRead, UnknownLongTagIsSkippedWithItsData) {
    ByteBuilder tags;
    tags.Head("Somebody_Elses_Tag", -1, TagTypeBlob, 24).Zeros(24);
    tags.Head("HW_Type", -1, TagTypeAnsiString, 16).Text("Tessarin 770", 16);
    TagReadRecord r;
    ASSERT_EQ(ReadSingle(tags, TFF_KIND_TTTR, &r), TFF_ERR_UNKNOWN);
    EXPECT_TRUE(r.Data.empty());
    FILE* f = temp_.Open("rb");
    ASSERT_TRUE(FileSeek64(f, 16 + 48 + 24));
    ASSERT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, &r), TFF_OK);
    EXPECT_EQ(TagRecordText(r), "Tessarin 770");
}

// Each size is written as an ANSI comment and as a blob, then read back.
TEST_F(TffRead, DataLargerThanTheTextBufferRoundTrips) {
    // The engine's text buffer starts at 64 KiB and grows; sizes around its edge.
    const size_t sizes[] = {65526, 65527, 65528, 65535, 65536, 200000};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        TffReleaseBuffers();  // the buffer comes back on demand
        std::string text(size, 'x');
        // A different last character shows whether the final byte survives a buffer edge.
        text[size - 1] = 'y';
        std::vector<uint8_t> blob(size, 0x5A);
        FILE* f = temp_.Open("wb+");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(TffBeginFile(), TFF_OK);
        ASSERT_EQ(TffWriteMagic(f, TFF_KIND_TTTR), TFF_OK);
        // Length 0 lets the engine measure the text from its NUL.
        ASSERT_EQ(TffWriteTag(f, TAGROW_File_Comment_Ansi, -1, 0, 0, text.c_str(), 0, nullptr),
                  TFF_OK);
        ASSERT_EQ(TffWriteTag(f, TAGROW_Usr_s_Blob, -1, 0, size, blob.data(), 0, "B"), TFF_OK);
        ASSERT_TRUE(FileSeek64(f, 0));
        ASSERT_EQ(TffBeginFile(), TFF_OK);
        ASSERT_EQ(TffReadMagic(f, TFF_KIND_TTTR), TFF_OK);
        TagReadRecord r;
        ASSERT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, &r), TFF_OK);
        // The text needs size + 1 bytes for its NUL, rounded up to 8: 65527 gives exactly 65528,
        // while 65528 gives 65529 and becomes 65536.
        EXPECT_EQ(r.Data.size(), (size + 8) / 8 * 8);
        EXPECT_TRUE(TagRecordText(r) == text);  // (no print of 200 kB on failure)
        ASSERT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, &r), TFF_OK);
        // The comment row is a fast-load row and the Usr blob is not, so the engine placed
        // Fast_Load_End between them.
        EXPECT_EQ(r.Row, TAGROW_Fast_Load_End);
        ASSERT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, &r), TFF_OK);
        // Blobs carry no NUL, so only the size is rounded: 65527 becomes 65528 and 65536 stays
        // 65536.
        ASSERT_EQ(r.Data.size(), (size + 7) / 8 * 8);
        EXPECT_TRUE(std::equal(blob.begin(), blob.end(), r.Data.begin()));
        // Closing lets the next size reopen the file with "wb+" from an empty start.
        temp_.Close();
    }
}

TEST_F(TffRead, TextsWithoutTheirNulAreTerminated) {
    TagReadRecord r;
    ASSERT_EQ(ReadSingle(ByteBuilder().Head("HW_Type", -1, TagTypeAnsiString, 8).Raw("ABCDEFGH", 8),
                         TFF_KIND_TTTR, &r),
              TFF_OK);
    // The reader overwrites the last data byte with NUL instead of appending one, so 8 bytes of
    // text read back as 7 characters.
    EXPECT_EQ(r.Data.back(), 0);
    EXPECT_EQ(TagRecordText(r), "ABCDEFG");
    ASSERT_EQ(
        ReadSingle(ByteBuilder().Head("File_Comment", -1, TagTypeWideString, 4).Raw("a\0b\0", 4),
                   TFF_KIND_TTTR, &r),
        TFF_OK);
    // For wide text the last 2-byte unit becomes the terminator, so "a", "b" reads as "a".
    EXPECT_EQ(TagRecordText(r), "a");
}

TEST_F(TffRead, NullRecordReadsNothing) {
    FILE* f = OpenBytes(ByteBuilder().Head("HW_Type", -1, TagTypeInt, 0).bytes());
    // With a null record the call reports TFF_OK and consumes nothing, not even the head, so the
    // position stays 0.
    EXPECT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, nullptr), TFF_OK);
    EXPECT_EQ(FileTell64(f), 0);
}

TEST_F(TffRead, Magic) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int kind;
        int expected;
    };
    // Lengths are given explicitly so cut and unterminated magics can be built; an 8-byte length
    // on a 7-character literal includes its NUL.
    auto file = [](const char* magic, size_t magicLength, const char* version,
                   size_t versionLength) {
        ByteBuilder b;
        b.Raw(magic, magicLength).Raw(version, versionLength);
        return b.bytes();
    };
    // A minor version other than 0 is accepted, but major 2 is refused. For the time-tagged kind
    // the seventh byte must be NUL and the eighth is not compared. Short reads report
    // TFF_ERR_MAGIC_READ or TFF_ERR_VERSION_READ rather than a mismatch, and a kind outside the
    // table is refused as an argument error.
    const Case cases[] = {
        {"histogram file", file("DERURUZ", 8, "1.0.00\0", 8), 2, TFF_OK},
        {"newer minor version", file("DERURUZ", 8, "1.1.05\0", 8), 2, TFF_OK},
        {"major version 2", file("DERURUZ", 8, "2.0.00\0", 8), 2, TFF_ERR_VERSION},
        {"time-tagged magic checks 7 bytes", file("BVTTTR\0X", 8, "1.0.00\0", 8), 1, TFF_OK},
        {"time-tagged magic without NUL", file("BVTTTRXX", 8, "1.0.00\0", 8), 1, TFF_ERR_MAGIC},
        {"another kind", file("BVTTTR\0\0", 8, "1.0.00\0", 8), 2, TFF_ERR_MAGIC},
        {"magic cut", file("DERUR", 5, "", 0), 2, TFF_ERR_MAGIC_READ},
        {"version cut", file("DERURUZ", 8, "1.0", 3), 2, TFF_ERR_VERSION_READ},
        {"kind outside the table", file("DERURUZ", 8, "1.0.00\0", 8), 10, TFF_ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        FILE* f = OpenBytes(c.bytes);
        EXPECT_EQ(TffReadMagic(f, c.kind), c.expected) << c.name;
    }
    FILE* f = temp_.Open("wb+");
    ASSERT_EQ(TffWriteMagic(f, TFF_KIND_TTTR), TFF_OK);
    ASSERT_TRUE(FileSeek64(f, 0));
    EXPECT_EQ(TffReadMagic(f, TFF_KIND_TTTR), TFF_OK);
    temp_.Close();
    // The written preamble pads the magic and version with NUL bytes to 8 each.
    EXPECT_EQ(temp_.ReadAll(), file("BVTTTR\0\0", 8, "1.0.00\0", 8));
}

TEST_F(TffRead, UnterminatedIdentIsBoundedAndRefused) {
    ByteBuilder tag;
    std::string ident(32, 'A');
    // Thirty-two identifier bytes with no NUL, index -1, Blob type, length 8 and 8 data bytes.
    tag.Raw(ident.data(), 32).U32(0xFFFFFFFFu).U32(TagTypeBlob).U64(8).Zeros(8);
    tag.Head("Header_End", -1, TagTypeEmpty, 0);
    FILE* f = OpenBytes(ByteBuilder()
                            .Text("BVTTTR", 8)
                            .Text("1.0.00", 8)
                            .Raw(tag.bytes().data(), tag.bytes().size())
                            .bytes());
    ASSERT_EQ(TffReadMagic(f, TFF_KIND_TTTR), TFF_OK);
    TagReadRecord r;
    EXPECT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, &r), TFF_ERR_BAD_IDENT);
    // The stored ident is bounded to 31 characters plus NUL.
    EXPECT_EQ(std::strlen(r.Head.Ident), 31u);
    EXPECT_FALSE(TffReadResultIsFatal(TFF_ERR_BAD_IDENT));
    // TFF_ERR_BAD_IDENT is not fatal, and the 8 data bytes are skipped, so the next read lands on
    // Header_End.
    EXPECT_EQ(TffReadTag(f, TFF_KIND_TTTR, kTffDictVersion, &r), TFF_HEADER_END);
}

TEST_F(TffRead, OccurrencesCountedForValidityCheck) {
    FILE* f = temp_.Open("wb+");
    tfftest::WriteSampleHeader(f);
    ASSERT_TRUE(FileSeek64(f, 0));
    tfftest::HeaderRead h = tfftest::ReadWholeHeader(f, TFF_KIND_HISTOGRAM);
    // Reading counts each row's occurrences in g_TagDictionary: the sample header holds DataOffset
    // twice and Header_End once.
    EXPECT_EQ(g_TagDictionary[TAGROW_HistResDscr_DataOffset].OccurrenceCount, 2);
    EXPECT_EQ(g_TagDictionary[TAGROW_Header_End].OccurrenceCount, 1);
    // TffValidityCheck returns the first mandatory row with no occurrence; the sample header has
    // every earlier mandatory row but not Measurement_SubMode.
    EXPECT_EQ(TffValidityCheck(TFF_KIND_HISTOGRAM, kTffDictVersion), TAGROW_Measurement_SubMode);
}

}  // namespace
