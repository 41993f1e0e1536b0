// Library version, error names and the error table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "error_table.h"
#include "ts770lib.h"

namespace {

TEST(LibraryVersionTest, WritesTheVersionWithItsZero) {
    char vers[8];
    // Filling the buffer with 'x' first makes any byte written beyond the terminator show up in
    // the memcmp.
    std::memset(vers, 'x', sizeof vers);
    EXPECT_EQ(TS770_GetLibraryVersion(vers), TS770_ERROR_NONE);
    EXPECT_EQ(std::memcmp(vers, "1.0\0xxxx", 8), 0);  // exactly 4 bytes written
    // A null buffer is refused as argument 1, since arguments are numbered from 1.
    EXPECT_EQ(TS770_GetLibraryVersion(nullptr), TS770_ERROR_INVALID_ARGUMENT_1);
}

struct NameCase {
    int code;
    const char* name;
};

TEST(ErrorStringTest, NamesOfCodes) {
    // Codes with no row, whether in a gap (-13, -79) or beyond the last row (-209, 12345), all get
    // TS770_ERROR_UNKNOWN. The end row's code -9999 is itself a known name.
    const NameCase cases[] = {
        {0, "TS770_ERROR_NONE"},
        {-1, "TS770_ERROR_DEVICE_OPEN_FAIL"},
        {-11, "TS770_ERROR_DEVICE_LOCKED"},
        {-12, "TS770_ERROR_DEVICE_DRIVERVER_MISMATCH"},
        {-13, "TS770_ERROR_UNKNOWN"},  // a gap in the table
        {-30, "TS770_ERROR_THREADLOCK_FAIL"},
        {-60, "TS770_ERROR_MB_ACK_FAIL"},
        {-64, "TS770_ERROR_EEPROM_F01"},
        {-65, "TS770_ERROR_EEPROM_F02"},
        {-72, "TS770_ERROR_EEPROM_F09"},
        {-73, "TS770_ERROR_EEPROM_F10"},
        {-78, "TS770_ERROR_EEPROM_F15"},
        {-79, "TS770_ERROR_UNKNOWN"},
        {-83, "TS770_ERROR_CREATETHREAD_FAIL"},
        {-201, "TS770_ERROR_INVALID_ARGUMENT_1"},
        {-202, "TS770_ERROR_INVALID_ARGUMENT_2"},
        {-208, "TS770_ERROR_INVALID_ARGUMENT_8"},
        {-209, "TS770_ERROR_UNKNOWN"},
        {-9999, "ERROR_TABLE_END"},
        {12345, "TS770_ERROR_UNKNOWN"},
    };
    for (const NameCase& c : cases) {
        char text[40];
        std::memset(text, 'x', sizeof text);
        // The call returns NONE even for unknown codes. The 'x' fill means STREQ only passes if
        // the function wrote its own terminator.
        EXPECT_EQ(TS770_GetErrorString(text, c.code), TS770_ERROR_NONE);
        EXPECT_STREQ(text, c.name) << c.code;
    }
}

TEST(ErrorStringTest, NullBufferIsArgumentOne) {
    EXPECT_EQ(TS770_GetErrorString(nullptr, 0), TS770_ERROR_INVALID_ARGUMENT_1);
}

TEST(ErrorTableTest, EightyFourRowsEndingWithTheEndRow) {
    EXPECT_EQ(g_errorTable[0].code, 0);
    EXPECT_EQ(g_errorTable[kErrorTableRows - 1].code, -9999);
    EXPECT_STREQ(g_errorTable[kErrorTableRows - 1].name, "ERROR_TABLE_END");
    std::set<int> codes;
    for (const ErrorTableEntry& row : g_errorTable) {
        EXPECT_TRUE(codes.insert(row.code).second) << "duplicate " << row.code;
        // A name shorter than its fixed-size field leaves room for the terminating zero.
        EXPECT_LT(std::strlen(row.name), sizeof row.name);
        if (row.code != -9999) {
            // rfind starting at position 0 can only match at the start, so this checks the prefix.
            // The end row alone is exempt.
            EXPECT_EQ(std::string(row.name).rfind("TS770_ERROR_", 0), 0u) << row.name;
        }
    }
    // The header's constants and the table agree, spot-checked across the families.
    EXPECT_STREQ(ErrorName(TS770_ERROR_EEPROM_F07), "TS770_ERROR_EEPROM_F07");
    EXPECT_STREQ(ErrorName(TS770_ERROR_REFSEL_FAIL), "TS770_ERROR_REFSEL_FAIL");
    EXPECT_STREQ(ErrorName(TS770_ERROR_BULKRDINIT_FAIL), "TS770_ERROR_BULKRDINIT_FAIL");
}

TEST(ErrorTableTest, LookupReturnsTheCharactersWritten) {
    char text[40];
    // The return value counts the characters written, without the terminator: "ERROR_TABLE_END" is
    // 15, and the unknown code 777 gives 19, the length of TS770_ERROR_UNKNOWN.
    EXPECT_EQ(LookupErrorName(text, -9999), 15);
    EXPECT_EQ(LookupErrorName(text, 777), static_cast<int>(std::strlen("TS770_ERROR_UNKNOWN")));
}

}  // namespace
