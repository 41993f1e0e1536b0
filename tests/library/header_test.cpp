// The public header: constants with their documented values, usable from C.
#include <gtest/gtest.h>

#include "ts770lib.h"

// The function is defined in the C file. extern "C" keeps this declaration unmangled, so the
// linker matches it to that definition.
extern "C" int HeaderCheckInC(void);

namespace {

TEST(PublicHeaderTest, CompilesAsCWithTheSameValues) {
    // 14 is 8 + 2 + 4: MAXDEVNUM and MAXINPCHAN, expected to be 8 and 2, plus four comparisons
    // that are each 1 in C.
    EXPECT_EQ(HeaderCheckInC(), 8 + 2 + 4);
}

TEST(PublicHeaderTest, Constants) {
    EXPECT_STREQ(LIB_VERSION, "1.0");
    EXPECT_EQ(MAXHISTLEN, 524288);
    EXPECT_EQ(DFLTHISTLEN, 65536);
    // MAXHISTLEN is 524288, which is 1024 × 512, so this holds only if MAXLENCODE is 9.
    EXPECT_EQ(1024 << MAXLENCODE, MAXHISTLEN);
    EXPECT_EQ(TTREADMAX, 1048576);
    EXPECT_EQ(MAXBINSTEPS, 24);
    EXPECT_EQ(MODE_HIST, 0);
    EXPECT_EQ(MODE_T2, 2);
    EXPECT_EQ(MODE_T3, 3);
    EXPECT_EQ(REFSRC_EXTERNAL_500MHZ, 3);
    EXPECT_EQ(MEASCTRL_SW_START_SW_STOP, 6);
    EXPECT_EQ(FEATURE_INPT_MODE, 0x0200);
    EXPECT_EQ(FLAG_SOFTERROR, 0x0080);
    EXPECT_EQ(WARNING_USB20_SPEED_ONLY, 0x4000);
    EXPECT_EQ(ACQTMAX, 360000000);
    EXPECT_EQ(TRIGOUTMAX, 16777215);
    EXPECT_EQ(USECHANSMAX, 0x10F);
    EXPECT_EQ(TS770_ERROR_EEPROM_F15, -78);
    EXPECT_EQ(TS770_ERROR_CREATETHREAD_FAIL, -83);
}

}  // namespace
