// The libusb back-end against emulated instruments through the real libusb: opening and
// index assignment, identity slots, control transfers, and the streaming reads.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "backend_state.h"
#include "backend_test_helpers.h"
#include "emulated_instruments.h"

namespace {

using namespace ts770test;

constexpr char kLongSerial[] = "123456789012345";
constexpr char kLongProduct[] = "Tessarin 770 with a product text of 40 c";  // 40 characters

EmulatedInstruments* const g_env = [] {
    InstrumentSpec a, b, c;
    a.serialNumber = 1000101;
    b.serialNumber = 1000102;
    c.productId = product::kProductIdLongSerial;
    c.usbSerial = kLongSerial;
    c.usbProduct = kLongProduct;
    return EmulatedInstruments::Install({a, b, c});
}();

class BackendOnEmulatedBus : public ::testing::Test {
  protected:
    void TearDown() override {
        CloseAll();
        for (int i = 0; i < g_env->Count(); ++i) {
            g_env->Bulk(i).Clear();
            g_env->Inst(i).ClearFaults();
        }
    }
    // Instrument number of the serial an open reported.
    static int InstrumentOf(const std::string& serial) {
        for (int i = 0; i < g_env->Count(); ++i) {
            if (g_env->Serial(i) == serial) return i;
        }
        return -1;
    }
};

TEST_F(BackendOnEmulatedBus, OpenReportsIdentityAndServesTheSlots) {
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.product, product::kProductText);
    const int inst = InstrumentOf(r.serial);
    ASSERT_GE(inst, 0) << r.serial;
    EXPECT_EQ(UsbIsOpen(0), 0);

    int16_t major = -1, minor = -1;
    EXPECT_EQ(UsbGetFwVersion(0, &major, &minor), 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 30);
    uint16_t packet = 0;
    EXPECT_EQ(UsbGetMaxPacketSize(0, 1, &packet), 0);
    EXPECT_EQ(packet, 1024);
    EXPECT_EQ(UsbGetMaxPacketSize(0, 2, &packet), kUsbBadEndpoint);
    EXPECT_EQ(UsbResetEndpoint(0, 1), 0);
    EXPECT_EQ(UsbAbortEndpoint(0, 7), kUsbBadEndpoint);
    int16_t productIndex = 0;
    EXPECT_EQ(UsbGetProductId(0, &productIndex), 0);
    EXPECT_GT(productIndex, 0);  // the product string's index, not the product id
    char text[41] = {};
    EXPECT_EQ(UsbGetStringDescriptor(0, productIndex, text), 0);
    EXPECT_STREQ(text, product::kProductText);
    EXPECT_EQ(UsbGetStringDescriptor(0, 17, text), kUsbBadArgument);
}

TEST_F(BackendOnEmulatedBus, VendorRequestsReachTheInstrumentsRegisters) {
    ASSERT_EQ(OpenIndex(0).rc, 0);
    uint8_t word[4] = {0x00, 0x01, 0x00, 0x00};  // 256 into register 0x04
    EXPECT_EQ(UsbVendorRequest(0, 0, kRequestRegister, 0x04, 0, 4, word), 0);
    uint8_t back[4] = {};
    EXPECT_EQ(UsbVendorRequest(0, 1, kRequestRegister, 0x04, 0, 4, back), 0);
    EXPECT_EQ(back[1], 1);
    const int inst = InstrumentOf(OpenIndex(0).serial);
    ASSERT_GE(inst, 0);
    g_env->Inst(inst).FailAccess(0x48, sim::Access::Read);
    EXPECT_EQ(UsbVendorRequest(0, 1, kRequestRegister, 0x48, 0, 4, back), kUsbControlFail);
}

// A control read the device answers with fewer bytes than asked is a failure: the rest of
// the caller's word would be stale.
TEST_F(BackendOnEmulatedBus, ShortControlReadIsAFailure) {
    ASSERT_EQ(OpenIndex(0).rc, 0);
    const int inst = InstrumentOf(OpenIndex(0).serial);
    ASSERT_GE(inst, 0);
    constexpr uint8_t kShortRequest = 0xE7;
    int answer = 2;
    g_env->Inst(inst).OnRequest(kShortRequest, [&answer](sim::Instrument&, bool, uint16_t, uint16_t,
                                                         uint8_t* data, uint16_t) {
        for (int i = 0; i < answer; ++i) data[i] = 0x11;
        return answer;
    });
    uint8_t word[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(UsbVendorRequest(0, 1, kShortRequest, 0, 0, 4, word), kUsbControlFail);
    answer = 4;
    EXPECT_EQ(UsbVendorRequest(0, 1, kShortRequest, 0, 0, 4, word), 0);
    EXPECT_EQ(word[3], 0x11);
}

TEST_F(BackendOnEmulatedBus, IndicesFollowTheLibusbListAtOpenTime) {
    const std::vector<int> order = g_env->LibusbOrder(product::kProductId);
    ASSERT_EQ(order.size(), 2u);
    // Index 1 first: both instruments are free, so index 1 gets the second listed.
    OpenResult one = OpenIndex(1);
    ASSERT_EQ(one.rc, 0);
    EXPECT_EQ(one.serial, g_env->Serial(order[1]));
    OpenResult zero = OpenIndex(0);
    ASSERT_EQ(zero.rc, 0);
    EXPECT_EQ(zero.serial, g_env->Serial(order[0]));
    EXPECT_EQ(OpenIndex(2).rc, kUsbNoDevice);

    // Closing frees the device for the lowest free index at the next open.
    EXPECT_EQ(UsbCloseDevice(1), 0);
    EXPECT_EQ(UsbIsOpen(1), kUsbNotOpen);
    EXPECT_EQ(OpenIndex(3).rc, kUsbNoDevice);  // the free device went to index 1
    OpenResult again = OpenIndex(1);
    ASSERT_EQ(again.rc, 0);
    EXPECT_EQ(again.serial, g_env->Serial(order[1]));
}

TEST_F(BackendOnEmulatedBus, ReopeningAnOpenIndexReportsAlreadyOpenWithTheSameSerial) {
    OpenResult first = OpenIndex(0);
    ASSERT_EQ(first.rc, 0);
    OpenResult second = OpenIndex(0);
    EXPECT_EQ(second.rc, kUsbAlreadyOpen);
    EXPECT_EQ(second.serial, first.serial);
    EXPECT_EQ(second.product, first.product);
    // A filter that no longer matches is refused, and the open handle stays untouched.
    EXPECT_EQ(OpenIndex(0, "9999999").rc, kUsbFilterMismatch);
    EXPECT_EQ(UsbIsOpen(0), 0);
    uint8_t word[4] = {};
    EXPECT_EQ(UsbVendorRequest(0, 1, kRequestRegister, 0x00, 0, 4, word), 0);
}

TEST_F(BackendOnEmulatedBus, FiltersSelectOrRefuseTheDevice) {
    const std::vector<int> order = g_env->LibusbOrder(product::kProductId);
    ASSERT_EQ(order.size(), 2u);
    const std::string secondSerial = g_env->Serial(order[1]);
    // Index 0 gets the first listed device, which the second's serial does not match.
    EXPECT_EQ(OpenIndex(0, secondSerial).rc, kUsbFilterMismatch);
    EXPECT_EQ(UsbIsOpen(0), kUsbNotOpen);
    EXPECT_EQ(OpenIndex(0, "", "Another product").rc, kUsbFilterMismatch);
    // Filters are compared trimmed.
    OpenResult r =
        OpenIndex(1, " " + secondSerial, std::string("  ") + product::kProductText + " ");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.serial, secondSerial);
}

TEST_F(BackendOnEmulatedBus, TextsAreCutToTheCallersBuffersAndTerminated) {
    // The long-serial product copies into 12 bytes: 11 characters and the terminator.
    char product[40];
    char serial[20];
    std::memset(product, '#', sizeof product);
    std::memset(serial, '#', sizeof serial);
    product[0] = serial[0] = '\0';  // empty filters
    ASSERT_EQ(UsbOpenDevice(0, 0, "vurerud", product::kVendorId, product::kProductIdLongSerial,
                            product, serial),
              0);
    EXPECT_EQ(std::string(serial), std::string(kLongSerial, 11));
    for (size_t i = 12; i < sizeof serial; ++i) EXPECT_EQ(serial[i], '#') << i;
    EXPECT_EQ(std::string(product), std::string(kLongProduct, 31));
    for (size_t i = 32; i < sizeof product; ++i) EXPECT_EQ(product[i], '#') << i;
}

TEST_F(BackendOnEmulatedBus, AnInterfaceClaimedElsewhereGivesBusy) {
    const std::vector<int> order = g_env->LibusbOrder(product::kProductId);
    ASSERT_EQ(order.size(), 2u);
    ForeignClaim claim;
    ASSERT_NO_FATAL_FAILURE(claim.Claim(order[0]));

    EXPECT_EQ(OpenIndex(0).rc, kUsbDeviceBusy);
    EXPECT_EQ(UsbIsOpen(0), kUsbNotOpen);

    claim.Release();
    EXPECT_EQ(OpenIndex(0).rc, 0);
}

TEST_F(BackendOnEmulatedBus, TwoThreadsOpenTwoIndicesAtOnce) {
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> rc0{1}, rc1{1};
        std::string s0, s1;
        std::thread t0([&] {
            OpenResult r = OpenIndex(0);
            rc0 = r.rc;
            s0 = r.serial;
        });
        std::thread t1([&] {
            OpenResult r = OpenIndex(1);
            rc1 = r.rc;
            s1 = r.serial;
        });
        t0.join();
        t1.join();
        EXPECT_EQ(rc0.load(), 0) << round;
        EXPECT_EQ(rc1.load(), 0) << round;
        EXPECT_NE(s0, s1) << round;
        CloseAll();
    }
}

TEST_F(BackendOnEmulatedBus, ReadWithStreamingOffIsOneSynchronousTransfer) {
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    const int inst = InstrumentOf(r.serial);
    g_env->Bulk(inst).PushRecords(CountingRecords(100, 64));
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    EXPECT_EQ(UsbBulkRead(0, 1, 256, buffer.data()), 256);
    uint32_t first = 0;
    std::memcpy(&first, buffer.data(), 4);
    EXPECT_EQ(first, 100u);
    // Nothing more: the endpoint's timeout ends it.
    ASSERT_EQ(UsbSetTimeout(0, 1, 50), 0);
    EXPECT_EQ(UsbBulkRead(0, 1, 256, buffer.data()), kUsbTransferFail);
    EXPECT_EQ(UsbSetTimeout(0, 8, 50), kUsbBadEndpoint);
}

TEST_F(BackendOnEmulatedBus, StreamWithoutDataReturnsZeroThenTheDataInOrder) {
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    const int inst = InstrumentOf(r.serial);
    ASSERT_EQ(UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    EXPECT_EQ(UsbBulkRead(0, 1, kStreamBufferBytes, buffer.data()), 0);  // waited 300 ms

    // Three buffers' worth: both transfers fill, are taken and queued again.
    const size_t count = 3 * kStreamBufferBytes / 4 + 1234;
    g_env->Bulk(inst).PushRecords(CountingRecords(7, count));
    StreamRead got = ReadStream(0, count * 4);
    EXPECT_EQ(got.error, 0);
    ASSERT_EQ(got.records.size(), count);
    EXPECT_EQ(got.records, CountingRecords(7, count));
}

TEST_F(BackendOnEmulatedBus, StreamingRestartsOnAnOpenDevice) {
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    QueuedBulkSource& bulk = g_env->Bulk(InstrumentOf(r.serial));
    uint32_t next = 0;
    // Each round: a start while the previous transfers are still queued (every mode the
    // library or a caller may pass), data, all of it read in order, in reads no larger
    // than the size asked at that start.
    const struct {
        int mode;
        int bytes;
    } rounds[] = {{3, kStreamBufferBytes}, {3, 65536}, {-1, 262144},
                  {2, kStreamBufferBytes}, {0, 0},     {3, 65536}};
    for (const auto& round : rounds) {
        ASSERT_EQ(UsbStartBulkReads(0, 1, round.bytes, round.mode), 0) << round.mode;
        if (round.mode == 0) continue;
        const size_t count = 100000;
        bulk.PushRecords(CountingRecords(next, count));
        StreamRead got = ReadStream(0, count * 4, round.bytes);
        EXPECT_EQ(got.error, 0);
        EXPECT_LE(got.largest, round.bytes);
        ASSERT_EQ(got.records, CountingRecords(next, count)) << "mode " << round.mode;
        next += count;
    }
}

TEST_F(BackendOnEmulatedBus, StopEndsStreamingAndReadsBecomeSynchronous) {
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
    ASSERT_EQ(UsbStartBulkReads(0, 1, 0, 0), 0);
    EXPECT_EQ(usbbackend::State().streams[0].active, 0);
    g_env->Bulk(InstrumentOf(r.serial)).PushRecords(CountingRecords(1, 16));
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    EXPECT_EQ(UsbBulkRead(0, 1, 64, buffer.data()), 64);
}

TEST_F(BackendOnEmulatedBus, AFailedTransferIsReportedNotDelivered) {
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    const int inst = InstrumentOf(r.serial);
    ASSERT_EQ(UsbStartBulkReads(0, 1, 65536, 3), 0);
    g_env->Inst(inst).FailBulkIn();
    g_env->Bulk(inst).PushRecords(CountingRecords(1, 1000));
    StreamRead got = ReadStream(0, 4000);
    EXPECT_LT(got.error, 0);
    // The stream stays failed until it is started again; then data flows.
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    EXPECT_LT(UsbBulkRead(0, 1, 65536, buffer.data()), 0);
    g_env->Bulk(inst).Clear();
    ASSERT_EQ(UsbStartBulkReads(0, 1, 65536, 3), 0);
    g_env->Bulk(inst).PushRecords(CountingRecords(50, 1000));
    got = ReadStream(0, 4000);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.records, CountingRecords(50, 1000));
}

TEST_F(BackendOnEmulatedBus, CloseCollectsTheTransfersSoAReopenStartsClean) {
    for (int round = 0; round < 3; ++round) {
        OpenResult r = OpenIndex(0);
        ASSERT_EQ(r.rc, 0);
        ASSERT_EQ(UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
        EXPECT_EQ(UsbCloseDevice(0), 0);
        const usbbackend::UsbStreamState& st = usbbackend::State().streams[0];
        EXPECT_EQ(st.active, 0);
        EXPECT_EQ(st.buffers[0].transfer, nullptr);
        EXPECT_EQ(st.buffers[1].transfer, nullptr);
        // Reopened, a read is a plain transfer again and touches nothing of the old stream.
        ASSERT_EQ(OpenIndex(0).rc, 0);
        ASSERT_EQ(UsbSetTimeout(0, 1, 20), 0);
        std::vector<uint8_t> buffer(kStreamBufferBytes);
        EXPECT_EQ(UsbBulkRead(0, 1, 64, buffer.data()), kUsbTransferFail);
        EXPECT_EQ(UsbCloseDevice(0), 0);
    }
}

// A close whose stop cannot collect the cancelled transfers in time never frees them:
// they and their buffers are set aside, and the next start gets fresh ones.
TEST_F(BackendOnEmulatedBus, CloseNeverFreesTransfersStillInFlight) {
    usbbackend::BackendState& s = usbbackend::State();
    const int before = s.abandonedCount;
    OpenResult r = OpenIndex(0);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(UsbStartBulkReads(0, 1, 65536, 3), 0);
    const libusb_transfer* queued[2] = {s.streams[0].buffers[0].transfer,
                                        s.streams[0].buffers[1].transfer};
    const int savedReap = s.reapWaitMs.load();
    s.reapWaitMs = 0;  // no time to collect the cancelled transfers
    EXPECT_EQ(UsbCloseDevice(0), 0);
    s.reapWaitMs = savedReap;
    ASSERT_EQ(s.abandonedCount, before + 2);
    EXPECT_EQ(s.abandoned[static_cast<size_t>(before)].first, queued[0]);
    EXPECT_EQ(s.abandoned[static_cast<size_t>(before) + 1].first, queued[1]);
    EXPECT_EQ(s.streams[0].buffers[0].transfer, nullptr);
    EXPECT_EQ(UsbIsOpen(0), kUsbNotOpen);

    // The index streams again with fresh transfers and buffers.
    const int inst = InstrumentOf(OpenIndex(0).serial);
    ASSERT_GE(inst, 0);
    ASSERT_EQ(UsbStartBulkReads(0, 1, 65536, 3), 0);
    EXPECT_NE(s.streams[0].buffers[0].transfer, queued[0]);
    g_env->Bulk(inst).PushRecords(CountingRecords(0, 500));
    StreamRead got = ReadStream(0, 2000);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.records, CountingRecords(0, 500));
}

TEST_F(BackendOnEmulatedBus, TwoDevicesStreamFromTwoThreads) {
    OpenResult r0 = OpenIndex(0);
    OpenResult r1 = OpenIndex(1);
    ASSERT_EQ(r0.rc, 0);
    ASSERT_EQ(r1.rc, 0);
    size_t count = 2 * kStreamBufferBytes / 4;
    StreamRead got[2];
    std::thread readers[2];
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(UsbStartBulkReads(d, 1, kStreamBufferBytes, 3), 0);
        const int inst = InstrumentOf(d == 0 ? r0.serial : r1.serial);
        g_env->Bulk(inst).PushRecords(CountingRecords(static_cast<uint32_t>(d) << 28, count));
    }
    for (int d = 0; d < 2; ++d) {
        readers[d] = std::thread([&got, d, count] { got[d] = ReadStream(d, count * 4); });
    }
    for (std::thread& t : readers) t.join();
    for (uint32_t d = 0; d < 2; ++d) {
        EXPECT_EQ(got[d].error, 0);
        EXPECT_EQ(got[d].records, CountingRecords(d << 28, count)) << d;
    }
}

}  // namespace
