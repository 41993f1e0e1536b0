// The About box's and the support request's texts on a scripted library.

#include "about_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_device_source.h"
#include "system_text.h"

namespace {

// Expected device text for the fake's defaults. Every line comes from one scripted field: features
// 0x0000000B as eight hex digits, then a blank line. The module line shows modelCode 1001 as four
// digits and the bytes of versionCode 0x01020204 as two-digit pairs, most significant first ("0102
// 0204").
const char* const kFullDeviceText =
    "Device # 0    Serial #  1000001\n"
    "Hardware model   Tessarin 770\n"
    "Hardware part number   930770\n"
    "Hardware version   2.0\n"
    "Firmware version   FW 0.30 - GW 2.4\n"
    "Driver version   n.a.\n"
    "Feature set  0000000B\n"
    "\n"
    "Active input channels  2\n"
    "\n"
    "Module Version Details:\n"
    "M0   1001   0102  0204\n";

// All calls succeed by default, so the instrument counts as accessible and the support part
// repeats the device text unchanged.
TEST(DeviceText, OpenInstrumentGivesEveryLine) {
    FakeDeviceSource source;
    DeviceTexts texts = BuildDeviceTexts(source);
    EXPECT_TRUE(texts.accessible);
    EXPECT_EQ(kFullDeviceText, texts.deviceText);
    EXPECT_EQ(texts.deviceText, texts.supportPart);
}

// Both the index (-1) and the hardware call fail here. The device text shrinks to one line, while
// the support part adds the request for the label's serial number.
TEST(DeviceText, WithoutInstrumentTheSupportTextAsksForTheSerial) {
    FakeDeviceSource source;
    source.index = -1;
    source.hardwareInfoResult = TS770_ERROR_INVALID_ARGUMENT_1;
    DeviceTexts texts = BuildDeviceTexts(source);
    EXPECT_FALSE(texts.accessible);
    EXPECT_EQ("Tessarin 770 hardware is not accessible.\n", texts.deviceText);
    EXPECT_EQ(
        "Tessarin 770 hardware is not accessible.\n"
        "Please provide the serial number of your device \n"
        "from the label on the back of the housing.\n",
        texts.supportPart);
}

// Each failing optional call changes only its own line.
TEST(DeviceText, FailingCallsReplaceOrDropTheirLine) {
    // A pointer-to-member picks which result field to fail. `from` is the fragment expected in the
    // full text and `to` is its replacement; an empty `to` drops the line, and for features also
    // the blank line after it.
    struct Case {
        const char* name;
        int FakeDeviceSource::*result;
        std::string from, to;
    } cases[] = {
        {"serial", &FakeDeviceSource::serialResult, "    Serial #  1000001\n",
         "    Cannot obtain serial number.\n"},
        {"features", &FakeDeviceSource::featuresResult, "Feature set  0000000B\n\n", ""},
        {"channels", &FakeDeviceSource::channelsResult, "Active input channels  2\n", ""},
        {"module", &FakeDeviceSource::moduleResult, "M0   1001   0102  0204\n", "M0   n.a.\n"},
    };
    // Each case gets a fresh fake, so only one call fails at a time; SCOPED_TRACE names the case
    // in any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDeviceSource source;
        source.*c.result = TS770_ERROR_DEVICE_NOT_OPEN;
        std::string expected = kFullDeviceText;
        // The ASSERT must come first: a missing fragment gives npos, and std::string::replace at
        // npos would throw std::out_of_range instead of reporting the case.
        std::size_t at = expected.find(c.from);
        ASSERT_NE(std::string::npos, at);
        expected.replace(at, c.from.size(), c.to);
        EXPECT_EQ(expected, BuildDeviceTexts(source).deviceText);
    }
}

// Full-width library fields need no terminator; the index and the version bytes
// print as given, most significant byte first.
TEST(DeviceText, FieldsAtFullWidthAndOtherValues) {
    // The fake copies with strncpy at widths 24 (model) and 8 (the rest). Values of exactly those
    // lengths therefore leave the buffers unterminated, and the builder must still stop at the
    // field width.
    FakeDeviceSource source;
    source.index = 7;
    source.model = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 24 characters
    source.partno = "12345678";
    source.version = "87654321";
    source.serial = "76543210";
    // -1 has all 32 bits set, so the feature line reads FFFFFFFF.
    source.features = -1;
    source.driver = "05/03/2024 - 1.2.3.4";
    const std::string text = BuildDeviceTexts(source).deviceText;
    // Position 0, not just found: the device and serial line must open the text.
    EXPECT_EQ(0u, text.find("Device # 7    Serial #  76543210\n"));
    EXPECT_NE(std::string::npos, text.find("Hardware model   ABCDEFGHIJKLMNOPQRSTUVWX\n"));
    EXPECT_NE(std::string::npos, text.find("Hardware part number   12345678\n"));
    EXPECT_NE(std::string::npos, text.find("Hardware version   87654321\n"));
    EXPECT_NE(std::string::npos, text.find("Feature set  FFFFFFFF\n\n"));
    EXPECT_NE(std::string::npos, text.find("Driver version   05/03/2024 - 1.2.3.4\n"));
}

// 0x07060504 splits into 07 06 05 04. A -1 word gives 255 for each byte, printed in full rather
// than cut to two digits. The model code is padded to four digits, so 42 becomes "0042".
TEST(DeviceText, ModuleLineBytes) {
    EXPECT_EQ("M0   0042   0706  0504\n", ModuleLine(0, 42, 0x07060504));
    EXPECT_EQ("M0   65535   255255  255255\n", ModuleLine(0, 65535, -1));
    EXPECT_EQ("M0   0000   0000  0000\n", ModuleLine(0, 0, 0));
    EXPECT_EQ("M0   n.a.\n", ModuleUnavailableLine(0));
}

SystemInfo SampleSystem() {
    SystemInfo info;
    info.major = 10;
    info.minor = 0;
    info.build = 19045;
    info.platformId = 2;
    info.kernel32Version = "10.0.19045.1";
    return info;
}

// Each system line starts with its own "\n". Setting the product name inserts its line before the
// platform line, and the Wine flag appends its line last.
TEST(SystemText, LinesInOrderWithOptionalOnes) {
    SystemInfo info = SampleSystem();
    EXPECT_EQ(
        "\nWindows version: 10.0.19045.2\nKernel32.dll version: 10.0.19045.1"
        "\nPlatform: 64 bit",
        BuildSystemText(info));
    info.haveProductName = true;
    info.productName = "Windows 10 Pro";
    info.runningInWine = true;
    EXPECT_EQ(
        "\nWindows version: 10.0.19045.2\nKernel32.dll version: 10.0.19045.1"
        "\nProduct name: Windows 10 Pro\nPlatform: 64 bit\nRunning in Wine",
        BuildSystemText(info));
}

// The product name is followed by a space before the newline. An empty build id still leaves
// "Build" and its two spaces, then the line end.
TEST(AboutTexts, ProductLineAndVersionBlock) {
    EXPECT_EQ("Tessarin 770 \nTime Correlated Photon Counting System",
              BuildProductLine("Tessarin 770"));
    EXPECT_EQ("Software version 1.0.0.0    Dec 15 2023\nBuild  \n",
              BuildVersionBlock("1.0.0.0", "Dec 15 2023", ""));
    EXPECT_EQ("Software version 1.2.3.4    Jan  5 2024\nBuild  private 7\n",
              BuildVersionBlock("1.2.3.4", "Jan  5 2024", "private 7"));
}

// The build date has the 11-character "Mmm dd yyyy" form with a space-padded day, as in "Jan  5
// 2024". The test checks the two spaces by position and looks the first three characters up among
// the month abbreviations.
TEST(AboutTexts, BuildDateHasTheCompilerForm) {
    const std::string date = ProgramBuildDate();
    ASSERT_EQ(11u, date.size());
    EXPECT_EQ(' ', date[3]);
    EXPECT_EQ(' ', date[6]);
    EXPECT_NE(std::string::npos,
              std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3)));
}

// Under Wine the system text's last line is "Running in Wine", just before the
// support text's final line end.
TEST(AboutTexts, SupportTextJoinsThePartsWithWineLast) {
    // Traced from the expectation: product line, "\n", version block, "\n" (a blank line, since
    // the block already ends in one), support part, system text, and a final "\n".
    FakeDeviceSource source;
    source.hardwareInfoResult = TS770_ERROR_DEVICE_NOT_OPEN;
    SystemInfo info = SampleSystem();
    info.runningInWine = true;
    const std::string support = BuildSupportText(
        BuildProductLine("Tessarin 770"), BuildVersionBlock("1.0.0.0", "Dec 15 2023", ""),
        BuildDeviceTexts(source).supportPart, BuildSystemText(info));
    EXPECT_EQ(
        "Tessarin 770 \nTime Correlated Photon Counting System\n"
        "Software version 1.0.0.0    Dec 15 2023\nBuild  \n\n"
        "Tessarin 770 hardware is not accessible.\n"
        "Please provide the serial number of your device \nfrom the label on the back of the "
        "housing.\n"
        "\nWindows version: 10.0.19045.2\nKernel32.dll version: 10.0.19045.1"
        "\nPlatform: 64 bit\nRunning in Wine\n",
        support);
}

// The serial comes from the instrument while its call succeeds. A failing call gives "0000000",
// seven zeros like the seven-digit serial; the product code is fixed at "TS770".
TEST(UpdateInputs, SerialFromTheInstrumentOrZeros) {
    FakeDeviceSource source;
    UpdateCheckInputs with = BuildUpdateCheckInputs(source, "1.0.0.0");
    EXPECT_EQ("TS770", with.productCode);
    EXPECT_EQ("1000001", with.serialNumber);
    EXPECT_EQ("1.0.0.0", with.version);

    source.serialResult = TS770_ERROR_INVALID_ARGUMENT_1;  // no instrument: index -1
    UpdateCheckInputs without = BuildUpdateCheckInputs(source, "1.0.0.0");
    EXPECT_EQ("TS770", without.productCode);
    EXPECT_EQ("0000000", without.serialNumber);
}

}  // namespace
