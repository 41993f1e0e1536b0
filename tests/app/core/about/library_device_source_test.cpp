// The device text from the built-in library over a simulated instrument: the program's
// calls with its current device index, byte for byte from the instrument's identity.

#include "library_device_source.h"

#include <gtest/gtest.h>

#include "about_texts.h"
#include "process_globals.h"
#include "tessarin_fixture.h"

namespace {

class LibraryDeviceText : public TessarinFixture {
  protected:
    void TearDown() override {
        CurrentDeviceIndex = -1;
        TessarinFixture::TearDown();
    }
};

TEST_F(LibraryDeviceText, InitialisedInstrument) {
    ASSERT_EQ(TS770_ERROR_NONE, OpenAndInit());
    CurrentDeviceIndex = kDev;
    LibraryDeviceInfoSource source;
    DeviceTexts texts = BuildDeviceTexts(source);
    EXPECT_TRUE(texts.accessible);
    EXPECT_EQ(
        "Device # 0    Serial #  1000001\n"
        "Hardware model   Tessarin 770\n"
        "Hardware part number   930770\n"
        "Hardware version   1.0\n"
        "Firmware version   FW 0.30 - GW 2.4\n"
        "Driver version   n.a.\n"
        "Feature set  000003A6\n"
        "\n"
        "Active input channels  2\n"
        "\n"
        "Module Version Details:\n"
        "M0   0770   0102  0204\n",  // module text "TSM-0770-0102", gateware 2.4
        texts.deviceText);
    EXPECT_EQ("1000001", BuildUpdateCheckInputs(source, "1.0.0.0").serialNumber);
}

TEST_F(LibraryDeviceText, NoInstrument) {
    CurrentDeviceIndex = -1;
    LibraryDeviceInfoSource source;
    DeviceTexts texts = BuildDeviceTexts(source);
    EXPECT_FALSE(texts.accessible);
    EXPECT_EQ(kNoHardwareText, texts.deviceText);
    EXPECT_EQ("0000000", BuildUpdateCheckInputs(source, "1.0.0.0").serialNumber);
    EXPECT_EQ("", source.FirmwareText());
}

}  // namespace
