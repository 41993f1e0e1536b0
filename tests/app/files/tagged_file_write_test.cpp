// Writing tags: golden bytes of a small header, padding and rounding rules, the
// fast-load section, index and extension checks, GUIDs, and reported failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "file_pos.h"
#include "tagged_file.h"
#include "tff_test_util.h"

using tfftest::Bits;
using tfftest::ByteBuilder;
using tfftest::TempFile;

namespace {

// Each test gets a fresh temp file opened read-write and a TffBeginFile call, so engine state such
// as the fast-load section and stored counts starts over.
class TffWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = temp_.Open("wb+");
        ASSERT_NE(file_, nullptr);
        ASSERT_EQ(TffBeginFile(), TFF_OK);
    }
    std::vector<uint8_t> Bytes() {
        // Flushing first makes every write visible to ReadAll, which reads the file separately
        // from this stream.
        EXPECT_EQ(std::fflush(file_), 0);
        return temp_.ReadAll();
    }
    int64_t Pos() { return FileTell64(file_); }
    // Bytes written by one call, with the result of the call.
    std::vector<uint8_t> WriteOne(int* result, int row, int32_t index, double value, size_t length,
                                  const void* data, int extSize = 0, const void* ext = nullptr) {
        // The file length before the call and the tail after it give exactly the bytes one
        // TffWriteTag added, including a Fast_Load_End the engine inserts; this relies on the
        // stream position being at the end of the file.
        size_t before = Bytes().size();
        *result = TffWriteTag(file_, row, index, value, length, data, extSize, ext);
        std::vector<uint8_t> all = Bytes();
        return std::vector<uint8_t>(all.begin() + static_cast<long>(before), all.end());
    }

    TempFile temp_{"write"};
    FILE* file_ = nullptr;
};

// Reads the 8-byte value field at offset 40 of a 48-byte head as little-endian: the loop starts at
// byte 7 and shifts each later byte in, so bytes 40..47 of 28 00 00 00 00 00 00 00 yield 40.
int64_t ValueAt(const std::vector<uint8_t>& b, size_t tagStart) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[tagStart + 40 + static_cast<size_t>(i)];
    return static_cast<int64_t>(v);
}

// The whole file is compared to hand-built bytes. The 38-byte GUID is stored as 40 with NUL and
// padding, "Hi" as 8, Measurement_Mode 2.5 rounds to 3, and MeasDesc_Restart 0.5 becomes all ones.
// Fast_Load_End lands before MeasDesc_Restart, the first row outside the fast-load section. The
// one-byte extension 5 prints as "05", and Usr rows append the extension text to "Usr".
TEST_F(TffWrite, GoldenBytesOfAHeaderWithEveryType) {
    const double array[] = {1.0, 2.0};
    const uint16_t wide[] = {'a', 'b', 'c', 0};
    const uint8_t blob[] = {9, 8, 7, 6, 5};
    const char guid[] = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    int8_t module = 5;
    ASSERT_EQ(TffWriteMagic(file_, TFF_KIND_HISTOGRAM), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_GUID, -1, 0, 38, guid, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_Comment_Ansi, -1, 0, 0, "Hi", 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Measurement_Mode, -1, 2.5, 0, nullptr, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_MeasDesc_Restart, -1, 0.5, 0, nullptr, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_Features, -1, 5, 0, nullptr, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Usr_s_Colour, -1, 0x00FF00, 0, nullptr, 0, "Col"), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_BaseResolution, -1, 4e-12, 0, nullptr, 0, nullptr),
              TFF_OK);
    ASSERT_EQ(
        TffWriteTag(file_, TAGROW_File_CreatingTime_DateTime, -1, 45000.5, 0, nullptr, 0, nullptr),
        TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Usr_s_FloatArray, -1, 0, 16, array, 0, "Arr"), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_Comment_Wide, -1, 0, 0, wide, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Usr_s_Blob, -1, 0, 5, blob, 0, "Bin"), TFF_OK);
    ASSERT_EQ(
        TffWriteTag(file_, TAGROW_HistResDscr_HWModuleTypeCodeNN, 0, -42, 0, nullptr, 1, &module),
        TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);

    ByteBuilder e;
    e.Text("DERURUZ", 8).Text("1.0.00", 8);
    e.Head("File_GUID", -1, TagTypeAnsiString, 40).Text(guid, 40);
    e.Head("File_Comment", -1, TagTypeAnsiString, 8).Text("Hi", 8);
    e.Head("Measurement_Mode", -1, TagTypeInt, 3);
    e.Head("Fast_Load_End", -1, TagTypeEmpty, 0);
    e.Head("MeasDesc_Restart", -1, TagTypeBool, ~uint64_t{0});
    e.Head("HW_Features", -1, TagTypeBitSet, 5);
    e.Head("UsrCol", -1, TagTypeColour, 0x00FF00);
    e.Head("HW_BaseResolution", -1, TagTypeFloat, Bits(4e-12));
    e.Head("File_CreatingTime", -1, TagTypeDateTime, Bits(45000.5));
    e.Head("UsrArr", -1, TagTypeFloatArray, 16).U64(Bits(1.0)).U64(Bits(2.0));
    e.Head("File_Comment", -1, TagTypeWideString, 8).Raw("a\0b\0c\0\0\0", 8);
    e.Head("UsrBin", -1, TagTypeBlob, 8).Raw("\x09\x08\x07\x06\x05\0\0\0", 8);
    e.Head("HistResDscr_HWModuleTypeCode05", 0, TagTypeInt, static_cast<uint64_t>(int64_t{-42}));
    e.Head("Header_End", -1, TagTypeEmpty, 0);
    std::vector<uint8_t> got = Bytes();
    ASSERT_EQ(got, e.bytes());
    // The encoding itself, spelled out for one head: index -1, AnsiString, length 40.
    const uint8_t guidHead[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x40,
                                  40,   0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(got.data() + 16 + 32, guidHead, 16), 0);
}

TEST_F(TffWrite, LongTypesArePaddedToMultiplesOfEight) {
    struct Case {
        int row;
        std::string text;  // for the text rows
        size_t blobLength;
        int64_t stored;
    };
    // ANSI text stores characters plus NUL rounded up to 8: 7 characters fit in 8 bytes, 8 need
    // 16. Wide text stores 2 bytes per character plus a 2-byte NUL: "abcd" needs 10 bytes and so
    // takes 16. Blobs round their own length, and 0 stays 0.
    const Case cases[] = {
        {TAGROW_File_Comment_Ansi, "", 0, 8},
        {TAGROW_File_Comment_Ansi, "1234567", 0, 8},
        {TAGROW_File_Comment_Ansi, "12345678", 0, 16},
        {TAGROW_File_Comment_Ansi, std::string(15, 'x'), 0, 16},
        {TAGROW_File_Comment_Wide, "", 0, 8},
        {TAGROW_File_Comment_Wide, "abc", 0, 8},
        {TAGROW_File_Comment_Wide, "abcd", 0, 16},
        {TAGROW_File_Comment_Wide, "abcdefg", 0, 16},
        {TAGROW_Usr_s_Blob, "", 0, 0},
        {TAGROW_Usr_s_Blob, "", 1, 8},
        {TAGROW_Usr_s_Blob, "", 8, 8},
        {TAGROW_Usr_s_Blob, "", 9, 16},
    };
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Case& c : cases) {
        // The wide text is built by widening each character and appending a 16-bit NUL.
        std::vector<uint16_t> wide(c.text.begin(), c.text.end());
        wide.push_back(0);
        const void* data = c.row == TAGROW_File_Comment_Wide ? static_cast<const void*>(wide.data())
                           : c.row == TAGROW_Usr_s_Blob      ? static_cast<const void*>(bytes)
                                                        : static_cast<const void*>(c.text.c_str());
        int result;
        std::vector<uint8_t> tag = WriteOne(&result, c.row, -1, 0, c.blobLength, data, 0, "B");
        // The first call of a non-fast-load row also writes a 48-byte Fast_Load_End into the tail;
        // dropping it leaves only the tag under test.
        if (!tag.empty() && tag.size() > 48 && std::memcmp(tag.data(), "Fast_Load_End", 13) == 0) {
            tag.erase(tag.begin(), tag.begin() + 48);
        }
        SCOPED_TRACE(c.text + " / " + std::to_string(c.blobLength));
        ASSERT_EQ(result, TFF_OK);
        ASSERT_EQ(static_cast<int64_t>(tag.size()), 48 + c.stored);
        EXPECT_EQ(ValueAt(tag, 0), c.stored);
        size_t used = c.row == TAGROW_Usr_s_Blob          ? c.blobLength
                      : c.row == TAGROW_File_Comment_Wide ? 2 * c.text.size()
                                                          : c.text.size();
        // Every byte after the used payload is zero, which covers both the NUL and the padding.
        for (size_t i = 48 + used; i < tag.size(); ++i) EXPECT_EQ(tag[i], 0) << i;
    }
    // A null text with length 0 is accepted for an ANSI row.
    EXPECT_EQ(TffWriteTag(file_, TAGROW_File_Comment_Ansi, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
}

TEST_F(TffWrite, ScalarsAreRoundedByType) {
    struct Case {
        int row;
        double value;
        int64_t stored;
    };
    // Bool rows round and then store any nonzero result as -1, so 0.4 gives 0, and 0.5 and -0.7
    // give -1. Integer rows round halves away from zero, so 2.5 gives 3 and -2.5 gives -3. 2^53
    // passes through exactly, and a colour of 255.5 becomes 256.
    const Case cases[] = {
        {TAGROW_MeasDesc_Restart, 0.4, 0},
        {TAGROW_MeasDesc_Restart, 0.5, -1},
        {TAGROW_MeasDesc_Restart, -0.7, -1},
        {TAGROW_MeasDesc_Restart, 0, 0},
        {TAGROW_MeasDesc_StopAt, 2.5, 3},
        {TAGROW_MeasDesc_StopAt, -2.5, -3},
        {TAGROW_MeasDesc_StopAt, 2.49, 2},
        {TAGROW_MeasDesc_StopAt, -0.4, 0},
        {TAGROW_HW_Features, 9007199254740992.0, 9007199254740992LL},
        {TAGROW_Usr_s_Colour, 255.5, 256},
    };
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_Type, -1, 0, 0, "x", 0, nullptr),
              TFF_OK);  // closes fast load
    // With fast load already closed, each tail is one 48-byte head and nothing else.
    for (const Case& c : cases) {
        int result;
        std::vector<uint8_t> tag = WriteOne(&result, c.row, -1, c.value, 0, nullptr, 0, "C");
        ASSERT_EQ(result, TFF_OK);
        ASSERT_EQ(tag.size(), 48u);
        EXPECT_EQ(ValueAt(tag, 0), c.stored) << c.value;
    }
}

TEST_F(TffWrite, ValuesThatFitNoInt64AreRefusedUnwritten) {
    const double bad[] = {std::nan(""), 1e19, -1e19, std::numeric_limits<double>::infinity()};
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_Type, -1, 0, 0, "x", 0, nullptr), TFF_OK);
    // NaN, infinity and ±1e19 all lie outside the int64 range (about ±9.22e18), so an integer row
    // refuses them without writing a byte.
    for (double v : bad) {
        int result;
        EXPECT_TRUE(WriteOne(&result, TAGROW_MeasDesc_StopAt, -1, v, 0, nullptr).empty());
        EXPECT_EQ(result, TFF_ERR_ARGUMENT);
    }
    int result;
    EXPECT_EQ(WriteOne(&result, TAGROW_MeasDesc_Resolution, -1, std::nan(""), 0, nullptr).size(),
              48u);
    EXPECT_EQ(result, TFF_OK);  // a float tag takes any double
}

// File_GUID and Measurement_Mode are fast-load rows; HistoResult_NumberOfCurves is the first
// unmarked one, so Fast_Load_End goes right before it, and the later unmarked rows add no second
// one.
TEST_F(TffWrite, FastLoadSectionClosedOnceBeforeTheFirstUnmarkedRow) {
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Measurement_Mode, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HistoResult_NumberOfCurves, -1, 0, 0, nullptr, 0, nullptr),
              TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_CreatorSW_Name, -1, 0, 0, "n", 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_Type, -1, 0, 0, "t", 0, nullptr), TFF_OK);
    std::vector<uint8_t> b = Bytes();
    std::string all(b.begin(), b.end());
    size_t first = all.find("Fast_Load_End");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(all.find("Fast_Load_End", first + 1), std::string::npos);
    // With no magic written the file starts at 0: the 48-byte GUID head, its 40 data bytes and the
    // 48-byte Measurement_Mode head.
    EXPECT_EQ(first, 48u + 40u + 48u);  // after File_GUID (with data) and Measurement_Mode
    EXPECT_EQ(all.compare(first + 48, 26, "HistoResult_NumberOfCurves"), 0);
}

TEST_F(TffWrite, HeaderEndAsFirstUnmarkedTagFollowsFastLoadEnd) {
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_Comment_Ansi, -1, 0, 0, "c", 0, nullptr), TFF_OK);
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
    std::vector<uint8_t> b = Bytes();
    // The comment head plus its 8 data bytes make 56, followed by Fast_Load_End and Header_End at
    // 48 bytes each.
    ASSERT_EQ(b.size(), 56u + 48u + 48u);
    EXPECT_EQ(std::memcmp(b.data() + 56, "Fast_Load_End", 14), 0);
    EXPECT_EQ(std::memcmp(b.data() + 104, "Header_End", 11), 0);
}

TEST_F(TffWrite, IndicesCheckedAgainstCountsAndFixedBounds) {
    // Closes the fast-load section, so the measured tails below hold only the tag written.
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_Type, -1, 0, 0, "x", 0, nullptr), TFF_OK);
    // Before its count tag an indexed tag takes any index of 0 and up.
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HWInpChan_Offset, 7, 0, 0, nullptr, 0, nullptr), TFF_OK);
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HWInpChan_Offset, -1, 0, 0, nullptr, 0, nullptr),
              TFF_ERR_INDEX);
    // A refused index still leaves the count stored.
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HW_InpChannels, -2, 2, 0, nullptr, 0, nullptr),
              TFF_ERR_INDEX);
    EXPECT_EQ(g_TagDictionary[TAGROW_HW_InpChannels].StoredCount, 2);
    struct Case {
        int row;
        int32_t index;
        int expected;
    };
    // With the stored count of 2, HWInpChan_Offset takes 0 and 1 but not 2 or -1.
    // HW_BaseResolution takes a large index but not -2. File_RawData_GUID needs an index of 0 or
    // more, up to 2147483646. The Orn2 burst length row has a fixed bound that allows 7 but not 8.
    const Case cases[] = {
        {TAGROW_HWInpChan_Offset, 0, TFF_OK},
        {TAGROW_HWInpChan_Offset, 1, TFF_OK},
        {TAGROW_HWInpChan_Offset, 2, TFF_ERR_INDEX},
        {TAGROW_HWInpChan_Offset, -1, TFF_ERR_INDEX},
        {TAGROW_TTResult_InputRate, 2, TFF_ERR_INDEX},
        {TAGROW_HW_BaseResolution, -2, TFF_ERR_INDEX},
        {TAGROW_HW_BaseResolution, 12345, TFF_OK},
        {TAGROW_File_RawData_GUID, -1, TFF_ERR_INDEX},
        {TAGROW_File_RawData_GUID, 0, TFF_OK},
        {TAGROW_File_RawData_GUID, 2147483646, TFF_OK},
        {TAGROW_Orn2_QOM_NNN_Seq_BurstLen, 7, TFF_OK},
        {TAGROW_Orn2_QOM_NNN_Seq_BurstLen, 8, TFF_ERR_INDEX},
        {TAGROW_HWMarkers_HoldOff, 9, TFF_OK},
    };
    int32_t ext = 1;
    for (const Case& c : cases) {
        int result;
        // Every case passes one byte of data and a 4-byte extension, so rows that need either get
        // one; a refused write must leave no bytes behind.
        std::vector<uint8_t> written = WriteOne(&result, c.row, c.index, 0, 1, "g", 4, &ext);
        EXPECT_EQ(result, c.expected) << g_TagDictionary[c.row].Ident << " " << c.index;
        EXPECT_EQ(written.empty(), c.expected != TFF_OK);
    }
    // A negative count leaves the count undefined again.
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HW_InpChannels, -1, -3, 0, nullptr, 0, nullptr), TFF_OK);
    // After the negative count, index 99 is accepted again.
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HWInpChan_Offset, 99, 0, 0, nullptr, 0, nullptr), TFF_OK);
}

TEST_F(TffWrite, IdentExtensionsChecked) {
    ASSERT_EQ(TffWriteTag(file_, TAGROW_HW_Type, -1, 0, 0, "x", 0, nullptr), TFF_OK);
    const int8_t e1 = 12;
    const int16_t e2 = 345;
    const int64_t e8 = 0x7FFFFFFF00000009LL;  // the low four bytes count
    const int32_t negative = -1;
    const uint32_t hex = 0xABCDEF01u;
    struct Case {
        int row;
        int size;
        const void* ext;
        int expected;
        const char* ident;
    };
    // Extensions of 1, 2 or 8 bytes are read as integers and printed with at least three digits,
    // so 12 becomes "012". The hex value's 32-bit pattern is negative as an int32 and is refused
    // even for the hex row. A size of 3 or a null pointer is refused. "Usr" plus the 31-character
    // name makes 34 characters, too many for the 32-byte field.
    const Case cases[] = {
        {TAGROW_Orn2_QOM_NNN_Divider, 1, &e1, TFF_OK, "Orn2_QOM_012_Divider"},
        {TAGROW_Orn2_QOM_NNN_Divider, 2, &e2, TFF_OK, "Orn2_QOM_345_Divider"},
        {TAGROW_Orn2_QOM_NNN_Divider, 8, &e8, TFF_OK, "Orn2_QOM_009_Divider"},
        {TAGROW_BVHT_XXXXXXXX_Group, 4, &hex, TFF_ERR_EXT_NEGATIVE, nullptr},
        {TAGROW_Orn2_QOM_NNN_Divider, 3, &e1, TFF_ERR_EXT_SIZE, nullptr},
        {TAGROW_Orn2_QOM_NNN_Divider, 4, &negative, TFF_ERR_EXT_NEGATIVE, nullptr},
        {TAGROW_Orn2_QOM_NNN_Divider, 4, nullptr, TFF_ERR_EXT_MISSING, nullptr},
        {TAGROW_Usr_s_Int, 0, nullptr, TFF_ERR_EXT_MISSING, nullptr},
        {TAGROW_Usr_s_Int, 0, "SomeName", TFF_OK, "UsrSomeName"},
        {TAGROW_Usr_s_Int, 0, "ThisNameIsFarTooLongForTheField", TFF_ERR_IDENT_TOO_LONG, nullptr},
    };
    for (const Case& c : cases) {
        int result;
        std::vector<uint8_t> tag = WriteOne(&result, c.row, -1, 1, 0, "t", c.size, c.ext);
        EXPECT_EQ(result, c.expected) << g_TagDictionary[c.row].Ident << " size " << c.size;
        if (c.ident != nullptr) {
            ASSERT_GE(tag.size(), 48u);
            EXPECT_STREQ(reinterpret_cast<const char*>(tag.data()), c.ident);
            // The rest of the 32-byte ident field is zero-filled.
            for (size_t i = std::strlen(c.ident); i < 32; ++i) EXPECT_EQ(tag[i], 0);
        } else {
            EXPECT_TRUE(tag.empty());
        }
    }
    // The bounding row of the module codes defines no count, so no value is refused.
    const int32_t big = 99;
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HistResDscr_HWModules, 0, 2, 0, nullptr, 0, nullptr),
              TFF_OK);
    EXPECT_EQ(TffWriteTag(file_, TAGROW_HistResDscr_HWModuleVersCodeNN, 0, 1, 0, nullptr, 4, &big),
              TFF_OK);
}

TEST_F(TffWrite, RowsOutsideTheDictionaryAndRetiredRows) {
    // Row 0, negative rows and rows at or past TAGROW_COUNT are refused and write nothing.
    for (int row : {-1, 0, int{TAGROW_COUNT}, 100000}) {
        EXPECT_EQ(TffWriteTag(file_, row, -1, 0, 0, nullptr, 0, nullptr), TFF_ERR_ROW) << row;
    }
    EXPECT_TRUE(Bytes().empty());
    int result;
    // The retired row is still written, preceded by the first Fast_Load_End, which makes two
    // heads.
    EXPECT_EQ(WriteOne(&result, TAGROW_HW_RoutingChannels, -1, 4, 0, nullptr).size(), 2u * 48);
    EXPECT_EQ(result, TFF_RETIRED);  // written all the same (after the Fast_Load_End)
    // A null stream is refused before anything else is checked.
    EXPECT_EQ(TffWriteTag(nullptr, TAGROW_HW_Type, -1, 0, 0, "x", 0, nullptr), TFF_ERR_ARGUMENT);
}

TEST_F(TffWrite, GeneratedGuidsAreFreshAndWellFormed) {
    std::string guids[2];
    for (std::string& g : guids) {
        int result;
        // The data argument is not used for File_GUID; the engine makes the GUID itself.
        std::vector<uint8_t> tag = WriteOne(&result, TAGROW_File_GUID, -1, 0, 0, "ignored");
        ASSERT_EQ(result, TFF_OK);
        // 38 characters plus NUL and one padding byte give the 40 data bytes after the 48-byte
        // head.
        ASSERT_EQ(tag.size(), 48u + 40u);
        EXPECT_EQ(ValueAt(tag, 0), 40);
        g.assign(reinterpret_cast<const char*>(tag.data() + 48));
        ASSERT_EQ(g.size(), 38u);
        EXPECT_EQ(tag[48 + 38], 0);
        EXPECT_EQ(tag[48 + 39], 0);
        for (size_t i = 0; i < g.size(); ++i) {
            char c = g[i];
            bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            bool dash = i == 9 || i == 14 || i == 19 || i == 24;
            // The expected form is braces around uppercase hex, with dashes at offsets 9, 14, 19
            // and 24.
            bool ok = i == 0 ? c == '{' : i == 37 ? c == '}' : dash ? c == '-' : hex;
            EXPECT_TRUE(ok) << g << " at " << i;
        }
    }
    EXPECT_NE(guids[0], guids[1]);
}

TEST_F(TffWrite, PatchingATagInPlaceKeepsTheRest) {
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
    int64_t at = Pos();
    ASSERT_EQ(TffWriteTag(file_, TAGROW_TTResult_NumberOfRecords, -1, 0, 0, nullptr, 0, nullptr),
              TFF_OK);
    // TffLastTagPosition gives the file offset of the last written head; it lies 48 bytes past at
    // because of the inserted Fast_Load_End.
    int64_t recordsAt = TffLastTagPosition();
    EXPECT_EQ(recordsAt, at + 48);  // after the Fast_Load_End the engine put first
    ASSERT_EQ(TffWriteTag(file_, TAGROW_Header_End, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
    EXPECT_EQ(TffLastTagPosition(), recordsAt + 48);
    std::vector<uint8_t> before = Bytes();
    // Seeking back to the head and writing the same row again rewrites it in place.
    ASSERT_TRUE(FileSeek64(file_, recordsAt));
    ASSERT_EQ(
        TffWriteTag(file_, TAGROW_TTResult_NumberOfRecords, -1, 123456789, 0, nullptr, 0, nullptr),
        TFF_OK);
    std::vector<uint8_t> after = Bytes();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(ValueAt(after, static_cast<size_t>(recordsAt)), 123456789);
    // Only the 8 value bytes at offsets 40..47 of the patched head may differ, and the file length
    // is unchanged.
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < static_cast<size_t>(recordsAt) + 40 || i >= static_cast<size_t>(recordsAt) + 48) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    }
    // The in-place rewrite counts as a second occurrence.
    EXPECT_EQ(g_TagDictionary[TAGROW_TTResult_NumberOfRecords].OccurrenceCount, 2);
}

TEST_F(TffWrite, ValidityCheckNamesTheFirstMissingMandatoryRow) {
    ASSERT_EQ(TffWriteTag(file_, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr), TFF_OK);
    // With only File_GUID written, Measurement_Mode is the first missing mandatory row, both for
    // the histogram kind and for TFF_KIND_ANY.
    EXPECT_EQ(TffValidityCheck(TFF_KIND_HISTOGRAM, kTffDictVersion), TAGROW_Measurement_Mode);
    EXPECT_EQ(TffValidityCheck(TFF_KIND_ANY, kTffDictVersion), TAGROW_Measurement_Mode);
}

TEST(TffWriteFailures, EveryFailedWriteIsReported) {
    TempFile temp("readonly");
    temp.WriteAll({});
    FILE* file = temp.Open("rb");  // every write to this stream fails
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(TffBeginFile(), TFF_OK);
    // Writes to a stream opened "rb" fail, and each call reports TFF_ERR_WRITE, including the one
    // for the row that also triggers Fast_Load_End.
    EXPECT_EQ(TffWriteMagic(file, TFF_KIND_TTTR), TFF_ERR_WRITE);
    EXPECT_EQ(TffWriteTag(file, TAGROW_File_GUID, -1, 0, 0, nullptr, 0, nullptr), TFF_ERR_WRITE);
    EXPECT_EQ(TffWriteTag(file, TAGROW_HW_Type, -1, 0, 0, "x", 0, nullptr), TFF_ERR_WRITE);
    // A kind outside the table or a null stream is reported as an argument error instead of a
    // write error.
    EXPECT_EQ(TffWriteMagic(file, 10), TFF_ERR_ARGUMENT);
    EXPECT_EQ(TffWriteMagic(nullptr, 1), TFF_ERR_ARGUMENT);
}

TEST(TffDateTime, Conversions) {
    // Time 0 maps to day 25569 on this scale.
    EXPECT_DOUBLE_EQ(TffTimebToDateTime(0, 0, 0, 0), 25569.0);
    // 86400 seconds add one day, 500 ms add 500/86400000 of a day, and the last two arguments, -60
    // and 1, add 7200 seconds.
    EXPECT_DOUBLE_EQ(TffTimebToDateTime(86400, 500, -60, 1),
                     25570.0 + 7200.0 / 86400 + 500.0 / 86400000);
    for (int64_t t : {int64_t{0}, int64_t{1700000000}, int64_t{86399}}) {
        EXPECT_EQ(TffDateTimeToTime(TffTimeToDateTime(t)), t);
        EXPECT_EQ(TffDateTimeToTime64(TffTimeToDateTime(t)), t);
    }
    // NaN converts to 0, and values beyond range saturate at the limits of the result type.
    EXPECT_EQ(TffDateTimeToTime(std::nan("")), 0);
    EXPECT_EQ(TffDateTimeToTime(1e300), INT32_MAX);
    EXPECT_EQ(TffDateTimeToTime(-1e300), INT32_MIN);
    EXPECT_EQ(TffDateTimeToTime64(1e300), INT64_MAX);
    double now = TffNowDateTime();
    EXPECT_GT(now, 45000.0);  // after 2023
    EXPECT_LT(now, 80000.0);
}

}  // namespace
