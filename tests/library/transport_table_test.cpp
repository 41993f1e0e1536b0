// Every table the library can run on fills all of its slots, so that no caller needs to
// test a slot for null: the no-device back-end of test programs, and the simulator's
// adapter on top of it.

#include "transport/transport_table.h"

#include <gtest/gtest.h>

#include "transport_adapter.h"

namespace {

void ExpectEverySlotFilled(const TransportTable& table) {
    for (int s = 0; s < kTransportSlotCount; ++s) {
        EXPECT_NE(TransportSlotPointer(table, static_cast<TransportSlot>(s)), nullptr)
            << "slot " << s;
    }
}

TEST(TransportTable, NoDeviceBackEndFillsEverySlot) {
    EXPECT_EQ(g_transport.size, kTransportTableSize);
    ExpectEverySlotFilled(g_transport);
}

TEST(TransportTable, SimulatorAdapterFillsEverySlotAndNamesThemByTheTablesNumbers) {
    sim::TransportAdapter adapter;
    ExpectEverySlotFilled(g_transport);
    sim::Instrument inst;
    adapter.Attach(0, &inst);
    adapter.Open(0);
    EXPECT_EQ(g_transport.UsbIsOpen(0), 0);
    int version = 0;
    g_transport.UsbGetDriverVersion(0, &version);
    const std::vector<sim::SlotCall> calls = adapter.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, kSlotIsOpen);
    EXPECT_EQ(calls[1].slot, kSlotGetDriverVersion);
}

TEST(TransportTable, DeviceIndicesAreTheDeviceCount) {
    EXPECT_TRUE(ValidTransportIndex(0));
    EXPECT_TRUE(ValidTransportIndex(kTransportDeviceCount - 1));
    EXPECT_FALSE(ValidTransportIndex(kTransportDeviceCount));
    EXPECT_FALSE(ValidTransportIndex(-1));
    // Every slot that takes an index refuses one past the count the same way.
    EXPECT_EQ(g_transport.UsbIsOpen(kTransportDeviceCount), kUsbBadArgument);
    EXPECT_EQ(g_transport.UsbCloseDevice(-1), kUsbBadArgument);
}

}  // namespace
