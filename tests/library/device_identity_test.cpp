// What an initialised device says about itself, and the version texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_record.h"
#include "tessarin_fixture.h"
#include "version_text.h"

namespace {

class Identity : public TessarinFixture {};

TEST_F(Identity, SerialBeforeInitialisation) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    // The filler shows which bytes the refused call writes: here it is seven '0' characters and a
    // terminator.
    char serial[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The device is open but not initialised. The call is refused, yet it still zeroes the serial
    // and records the error under its own function name.
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_GetSerialNumber(kDev, serial));
    EXPECT_STREQ("0000000", serial);
    EXPECT_EQ("TS770_ERROR_NOT_INITIALIZED", LastError());
    EXPECT_EQ("TS770_GetSerialNumber", LastFunction());
}

TEST_F(Identity, SerialArgumentAndOpenChecks) {
    char serial[8] = {'x'};
    // The null buffer is reported before the open check. With a real buffer on an unopened device,
    // the buffer is left untouched and serial[0] stays 'x'.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2, TS770_GetSerialNumber(kDev, nullptr));
    EXPECT_EQ(TS770_ERROR_DEVICE_NOT_OPEN, TS770_GetSerialNumber(kDev, serial));
    EXPECT_EQ('x', serial[0]);
}

// The access code in the part-number buffer returns the hardware-info word instead of
// 0; anything else (one byte off) is a plain call. The part number is always written.
struct AccessCodeCase {
    const char* name;
    // Value written into the flash; the coded call returns it as its result.
    uint32_t hwInfoWord;
    char lastByte;  // the code ends with 0x00
    // Result of the coded call: either the word itself, or TS770_ERROR_NONE when the code differs
    // in its last byte.
    int expected;
};

TEST_F(Identity, AccessCodeReturnsTheHardwareInfoWord) {
    // A zero word makes the coded call's result look like success. The third case changes only the
    // final byte of the code.
    const AccessCodeCase cases[] = {
        {"the code", 0x00A50001, 0x00, 0x00A50001},
        {"the code with a zero word", 0, 0x00, 0},
        {"almost the code", 0x00A50001, 0x01, TS770_ERROR_NONE},
    };
    for (const AccessCodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        device.Content().hwInfoWord = c.hwInfoWord;
        // Rewrites the flash image so that the next OpenAndInit reads the new word.
        device.RewriteFlash();
        ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
        char model[24] = {};
        // The part-number buffer is also an input: its eight bytes are compared against the code
        // before the part number overwrites them.
        char partno[8] = {0x2D,
                          0x7C,
                          static_cast<char>(0xE2),
                          static_cast<char>(0x80),
                          static_cast<char>(0xA0),
                          0x25,
                          0x7E,
                          c.lastByte};
        char version[8] = {};
        EXPECT_EQ(c.expected, TS770_GetHardwareInfo(kDev, model, partno, version));
        EXPECT_STREQ("Tessarin 770", model);
        // The model, part number and version are written in every case, whether or not the code
        // matched. The recorded error stays NONE.
        EXPECT_STREQ("930770", partno);
        EXPECT_STREQ("1.0", version);
        EXPECT_EQ("NONE", LastError());
        // Without the code the same call is a plain success.
        EXPECT_EQ(TS770_ERROR_NONE, TS770_GetHardwareInfo(kDev, model, partno, version));
    }
}

TEST_F(Identity, ForeignModelTextGivesQuestionMarks) {
    // Initialisation accepts this model text, but the hardware-info call then refuses it as
    // invalid data.
    device.Content().modelText = "Tessarin 771";
    device.Content().hardwareVersion = 3;
    device.RewriteFlash();
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());  // the model text is not checked there
    char model[24], partno[8], version[8];
    std::memset(model, 'x', sizeof model);
    EXPECT_EQ(TS770_ERROR_INVALID_RDATA, TS770_GetHardwareInfo(kDev, model, partno, version));
    EXPECT_STREQ("?", model);
    // The 23 bytes after "?" are zeroed as well, so the whole 24-byte model buffer is overwritten
    // and not only its first two bytes.
    EXPECT_EQ(std::string(24 - 1, '\0'), std::string(model + 1, 23));
    EXPECT_STREQ("?.?", partno);
    EXPECT_STREQ("?.?", version);
    EXPECT_EQ("TS770_GetHardwareInfo", LastFunction());
}

TEST_F(Identity, HardwareInfoChecksEveryBuffer) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char model[24], partno[8], version[8];
    // Each null buffer is reported by its own argument number, 2, 3 or 4.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_2,
              TS770_GetHardwareInfo(kDev, nullptr, partno, version));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3, TS770_GetHardwareInfo(kDev, model, nullptr, version));
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_4, TS770_GetHardwareInfo(kDev, model, partno, nullptr));
}

TEST_F(Identity, HardwareVersionText) {
    // The largest byte value still prints whole, as 255.0.
    device.Content().hardwareVersion = 255;
    device.RewriteFlash();
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char model[24], partno[8], version[8];
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetHardwareInfo(kDev, model, partno, version));
    EXPECT_STREQ("255.0", version);
}

TEST_F(Identity, NeedsAnInitialisedDevice) {
    ASSERT_EQ(TS770_ERROR_NONE, Open());
    char model[24], partno[8], version[8];
    int value = 0;
    double resolution = 0;
    // Every identity call on an open but uninitialised device is refused with the same code.
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_GetHardwareInfo(kDev, model, partno, version));
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_GetFeatures(kDev, &value));
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_GetBaseResolution(kDev, &resolution, &value));
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_GetNumOfInputChannels(kDev, &value));
    EXPECT_EQ(TS770_ERROR_NOT_INITIALIZED, TS770_GetModuleInfo(kDev, &value, &value));
}

TEST_F(Identity, FeaturesAfterInitialisation) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    int features = 0;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetFeatures(kDev, &features));
    EXPECT_EQ(FEATURE_TTTR | FEATURE_MARKERS | FEATURE_INPT_MODE | FEATURE_PROG_TD |
                  FEATURE_PROG_HYST | FEATURE_EVNT_FILT,
              features);
    // The feature bits follow the current state: clearing progHysteresis drops FEATURE_PROG_HYST
    // without a reinitialisation.
    Record().state.progHysteresis = 0;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetFeatures(kDev, &features));
    EXPECT_EQ(0, features & FEATURE_PROG_HYST);
}

TEST_F(Identity, FeaturesTakeTheLockBeforeTheGuards) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    int features = 0;
    // With both a damaged guard and a held lock, the lock is reported. Once the lock is free, the
    // guard check fails, and the lock taken for that call is released again.
    Record().headGuard = 0;
    Record().apiLock = 1;
    EXPECT_EQ(TS770_ERROR_DEVICE_LOCKED, TS770_GetFeatures(kDev, &features));
    Record().apiLock = 0;
    EXPECT_EQ(TS770_ERROR_INVALID_MEMORY, TS770_GetFeatures(kDev, &features));
    EXPECT_EQ(0, Record().apiLock.load());  // released again
    Record().headGuard = kGuardWord;
}

TEST_F(Identity, BaseResolutionNotAboveZeroIsInvalid) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    // A resolution of zero femtoseconds counts as invalid data.
    Record().state.baseResolutionFs = 0;
    double resolution = 1;
    int binsteps = 1;
    EXPECT_EQ(TS770_ERROR_INVALID_RDATA, TS770_GetBaseResolution(kDev, &resolution, &binsteps));
    // A null binsteps pointer is argument 3 and is checked before the resolution value.
    EXPECT_EQ(TS770_ERROR_INVALID_ARGUMENT_3, TS770_GetBaseResolution(kDev, &resolution, nullptr));
}

TEST_F(Identity, ModuleInfoCodes) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    int model = 0, version = 0;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetModuleInfo(kDev, &model, &version));
    EXPECT_EQ(770, model);
    EXPECT_EQ(0x01020204, version);  // A=1, B=2, gateware 2.4
}

TEST_F(Identity, ModuleInfoWithLargeVersionFields) {
    // The model number is read from the text after "TSM-". The four digits after the second dash
    // are split into two fields: "9999" gives 99 = 0x63 for each, and the gateware 2.4 fills the
    // two low bytes.
    device.Content().moduleVersionText = "TSM-9999-9999";
    device.RewriteFlash();
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    int model = 0, version = 0;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_GetModuleInfo(kDev, &model, &version));
    EXPECT_EQ(9999, model);
    EXPECT_EQ(static_cast<int>(0x63630204u), version);
}

TEST_F(Identity, UnparsableModuleVersionText) {
    // A digit followed by a letter still yields a model. Only a text with no leading digit, as at
    // 557, is refused.
    device.Content().moduleVersionText = "TSM-07x0-0102";
    device.RewriteFlash();
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    int model = -5, version = -5;
    EXPECT_EQ(TS770_ERROR_NONE, TS770_GetModuleInfo(kDev, &model, &version));  // "07" parses
    device.Content().moduleVersionText = "TSM-x770-0102";
    device.RewriteFlash();
    // Reinitialising reads the flash again, so the new text takes effect without reopening the
    // device.
    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, MODE_HIST, 0));
    model = -5;
    EXPECT_EQ(TS770_ERROR_INVALID_RDATA, TS770_GetModuleInfo(kDev, &model, &version));
    // The refused call leaves the model output at its old value.
    EXPECT_EQ(-5, model);
    EXPECT_EQ("TS770_GetModuleInfo", LastFunction());
}

TEST_F(Identity, FirmwareAndGatewareText) {
    device.SetFirmwareVersion(0, 31);
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    char text[24];
    // "FW 0.31 - GW 2.4" is 16 characters, and that length is returned. A null buffer or an
    // out-of-range index returns 1.
    EXPECT_EQ(16, FormatFwGwVersion(kDev, text));
    EXPECT_STREQ("FW 0.31 - GW 2.4", text);
    EXPECT_EQ(1, FormatFwGwVersion(kDev, nullptr));
    EXPECT_EQ(1, FormatFwGwVersion(8, text));
    EXPECT_EQ(1, FormatFwGwVersion(-1, text));
}

}  // namespace
