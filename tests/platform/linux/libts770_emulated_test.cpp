// libts770.so end to end on emulated instruments through the real libusb: open,
// initialise and identify, busy, and the debug report's library path.

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "emulated_instruments.h"
#include "product_ids.h"
#include "ts770lib.h"

namespace {

using namespace ts770test;

// The lambda runs during static initialisation, so both emulated instruments, with distinct
// serials, are installed before any test.
EmulatedInstruments* const g_env = [] {
    InstrumentSpec a, b;
    a.serialNumber = 1000201;
    b.serialNumber = 1000202;
    return EmulatedInstruments::Install({a, b});
}();

class Libts770OnEmulatedBus : public ::testing::Test {
  protected:
    void TearDown() override {
        // Closes every index up to MAXDEVNUM, whatever the test opened, so each test starts with
        // no device open; the results are ignored.
        for (int d = 0; d < MAXDEVNUM; ++d) TS770_CloseDevice(d);
    }
};

TEST_F(Libts770OnEmulatedBus, OpensInitialisesAndIdentifies) {
    // Index d of the library is expected to be the instrument at order[d], the order in which
    // libusb lists them, not the order of the specs.
    const std::vector<int> order = g_env->LibusbOrder(product::kProductId);
    ASSERT_EQ(order.size(), 2u);
    for (int d = 0; d < 2; ++d) {
        char serial[8] = {};
        ASSERT_EQ(TS770_OpenDevice(d, serial), TS770_ERROR_NONE) << d;
        EXPECT_EQ(std::string(serial), g_env->Serial(order[d]));
        ASSERT_EQ(TS770_Initialize(d, MODE_HIST, REFSRC_INTERNAL), TS770_ERROR_NONE) << d;
        char kept[8] = {};
        // The serial is read again after Initialize and must still be the one OpenDevice reported.
        EXPECT_EQ(TS770_GetSerialNumber(d, kept), TS770_ERROR_NONE);
        EXPECT_EQ(std::string(kept), g_env->Serial(order[d]));
        char model[24] = {}, partno[8] = {}, version[8] = {};
        EXPECT_EQ(TS770_GetHardwareInfo(d, model, partno, version), TS770_ERROR_NONE);
        EXPECT_EQ(std::string(model), product::kModelText);
        EXPECT_EQ(std::string(partno), product::kPartNumber);
    }
    // Opening an open index again succeeds and keeps the device.
    char serial[8] = {};
    // Index 0 is still open here, since TearDown has not run yet.
    EXPECT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_NONE);
    EXPECT_EQ(std::string(serial), g_env->Serial(order[0]));
}

TEST_F(Libts770OnEmulatedBus, AnInstrumentClaimedElsewhereIsBusy) {
    const std::vector<int> order = g_env->LibusbOrder(product::kProductId);
    ASSERT_EQ(order.size(), 2u);
    ForeignClaim claim;
    // The claim is taken on order[0], the instrument index 0 opens. ASSERT_NO_FATAL_FAILURE ends
    // the test if Claim failed fatally.
    ASSERT_NO_FATAL_FAILURE(claim.Claim(order[0]));
    char serial[8] = {};
    EXPECT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_DEVICE_BUSY);
    claim.Release();
    EXPECT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_NONE);
}

TEST_F(Libts770OnEmulatedBus, DebugReportNamesTheLibrary) {
    char serial[8] = {};
    ASSERT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_NONE);
    // The zero-filled buffer keeps the report null-terminated for the string search.
    std::vector<char> report(16384, '\0');
    ASSERT_EQ(TS770_GetDebugInfo(0, report.data()), TS770_ERROR_NONE);
    char resolved[PATH_MAX];
    // realpath resolves links, so the comparison uses the same canonical path the report is
    // expected to print. The trailing newline makes the whole line match, not just a prefix.
    ASSERT_NE(realpath(TS770_SHARED_LIBRARY, resolved), nullptr);
    EXPECT_NE(std::string(report.data()).find(std::string("Lib path: ") + resolved + "\n"),
              std::string::npos)
        << report.data();
}

}  // namespace
