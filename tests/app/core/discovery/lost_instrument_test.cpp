// The loss of the instrument told apart from other library failures, through the real
// library on the simulated instrument: only a failed USB link with an instrument that
// no longer answers counts as lost.
#include "lost_instrument.h"

#include "library_instrument_api.h"
#include "meas_fixture.h"
#include "process_globals.h"

namespace {

class LostInstrument : public MeasFixture {
  protected:
    void SetUp() override {
        MeasFixture::SetUp();
        CurrentDeviceIndex = kDev;
    }
    void TearDown() override {
        CurrentDeviceIndex = -1;
        MeasFixture::TearDown();
    }
    LibraryInstrumentApi api;
};

TEST_F(LostInstrument, AnInstrumentThatAnswersIsNotLost) {
    for (int code : {TS770_ERROR_USB_VCMD_FAIL, TS770_ERROR_USB_BULKRD_FAIL}) {
        EXPECT_TRUE(IsUsbLinkFailure(code)) << code;
        EXPECT_FALSE(InstrumentLost(api, code)) << code;
    }
}

TEST_F(LostInstrument, AnUnpluggedInstrumentIsLostAfterALinkFailureOnly) {
    inst.Unplug();
    int flags = 0;
    const int code = TS770_GetFlags(kDev, &flags);
    EXPECT_TRUE(IsUsbLinkFailure(code)) << code;
    EXPECT_TRUE(InstrumentLost(api, code));
    // Other failures are reported as they are, and no device index means no instrument.
    for (int other : {TS770_ERROR_NOT_INITIALIZED, TS770_ERROR_INVALID_ARGUMENT,
                      TS770_ERROR_DEVICE_LOCKED, TS770_ERROR_MB_ACK_TIMEOUT}) {
        EXPECT_FALSE(InstrumentLost(api, other)) << other;
    }
    CurrentDeviceIndex = -1;
    EXPECT_FALSE(InstrumentLost(api, code)) << "no device index means no instrument";
}

}  // namespace
