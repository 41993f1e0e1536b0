// Double-buffered streaming: slot 17 and slot 7.

#include <vector>

#include "backend_fixture.h"

namespace {

constexpr int kEndpoint = 1;
// Each read asks for kBytes; the source delivers 4096 bytes, 1024 words, per transfer.
constexpr int kBytes = kStreamBufferBytes;

class BackendStream : public BackendFixture {
  protected:
    void SetUp() override {
        dev = &AddInstrument(1000001, 1);
        source = std::make_shared<CountingSource>();
        Inst(0).SetBulkSource(source);
        ASSERT_EQ(0, Open(0));
        // out is prefilled with 0xFFFFFFFF so any word left unwritten shows.
        out.assign(kBytes / 4, 0xFFFFFFFFu);
    }
    // Mode 3 starts double-buffered streaming; mode 0 stops it.
    int Start(int mode = 3) { return backend.StartBulkReads(0, kEndpoint, kBytes, mode); }
    int Read(int bytes = kBytes) { return backend.BulkRead(0, kEndpoint, bytes, out.data()); }

    winbackend::fake::FakeDevice* dev = nullptr;
    std::shared_ptr<CountingSource> source;
    std::vector<uint32_t> out;
};

TEST_F(BackendStream, ReadsTakeTheBuffersInTurn) {
    ASSERT_EQ(0, Start());
    EXPECT_EQ(2, dev->liveTransfers.load()) << "two transfers queued";
    // notDoneWaits makes the next wait for a transfer time out once.
    dev->notDoneWaits = 1;
    EXPECT_EQ(0, Read()) << "not complete within the wait";
    EXPECT_EQ(2, dev->begins.load()) << "and still queued, not queued again";

    ASSERT_EQ(4096, Read());
    EXPECT_EQ(0u, out[0]);
    EXPECT_EQ(1023u, out[1023]);
    EXPECT_EQ(0xFFFFFFFFu, out[1024]) << "nothing copied beyond the delivered bytes";
    // begins counts transfers queued; after collecting one buffer it is queued again, which makes
    // three.
    EXPECT_EQ(3, dev->begins.load()) << "the buffer went back into the queue";
    ASSERT_EQ(4096, Read());
    // Reads alternate between the buffers, so the second one holds words from 1024 on.
    EXPECT_EQ(1024u, out[0]) << "then the other buffer";
    EXPECT_EQ(2, dev->liveTransfers.load());
}

TEST_F(BackendStream, ZeroBytesLeavesTheQueueAsItIs) {
    ASSERT_EQ(0, Start());
    EXPECT_EQ(0, Read(0));
    EXPECT_EQ(2, dev->begins.load());
    // next still 0 means the instrument never produced a word.
    EXPECT_EQ(0u, source->next) << "no transfer was collected";
    ASSERT_EQ(4096, Read());
    EXPECT_EQ(0u, out[0]);
}

TEST_F(BackendStream, CopyIsBoundedByTheCallersCount) {
    ASSERT_EQ(0, Start());
    uint32_t expected = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each 1024-byte read takes the next quarter of the same buffer, so the copies start at
        // words 0, 256, 512 and 768 and write only 256 words each.
        ASSERT_EQ(1024, Read(1024));
        EXPECT_EQ(expected, out[0]);
        EXPECT_EQ(0xFFFFFFFFu, out[256]);
        expected += 256;
    }
    // The buffer is queued again only once the fourth quarter empties it.
    EXPECT_EQ(3, dev->begins.load()) << "queued again once all its bytes were taken";
    ASSERT_EQ(4096, Read());
    EXPECT_EQ(1024u, out[0]);
}

TEST_F(BackendStream, FailedFinishIsReportedOnceAndTheStreamGoesOn) {
    ASSERT_EQ(0, Start());
    dev->failedFinishes = 1;
    // A failed finish returns -1 for that one read.
    EXPECT_EQ(-1, Read());
    EXPECT_EQ(2, dev->liveTransfers.load()) << "the failed buffer was queued again";
    ASSERT_EQ(4096, Read());
    EXPECT_EQ(1024u, out[0]) << "the other buffer's data";
    ASSERT_EQ(4096, Read());
    // The failed buffer's data was dropped; its new transfer carries the third block, from word
    // 2048.
    EXPECT_EQ(2048u, out[0]) << "then the failed buffer's new transfer";
}

TEST_F(BackendStream, PartialTransfersDeliverWhatCame) {
    // Each transfer is capped at 512 bytes, 128 words, so the second read starts at word 128.
    dev->partialBytes = 512;
    ASSERT_EQ(0, Start());
    EXPECT_EQ(512, Read());
    EXPECT_EQ(512, Read());
    EXPECT_EQ(128u, out[0]);
}

TEST_F(BackendStream, RestartWhilePendingQueuesFreshTransfers) {
    ASSERT_EQ(0, Start());
    ASSERT_EQ(1024, Read(1024)) << "part of a buffer taken, the other buffer pending";
    ASSERT_EQ(0, Start());
    // Restarting aborts the pipe and collects the old transfers before it queues two new ones.
    EXPECT_EQ(1, dev->aborts.load()) << "the pipe was aborted";
    EXPECT_EQ(2, dev->liveTransfers.load()) << "old transfers collected, two new ones";
    ASSERT_EQ(4096, Read());
    // The first buffer had taken words 0 to 1023, so the restart's data begins at 1024 and the
    // unread rest of that buffer is gone.
    EXPECT_EQ(1024u, out[0]) << "fresh data, nothing left over from the first start";
}

TEST_F(BackendStream, StopEndsStreamingAndReadsAreSynchronous) {
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, Start(0));
    EXPECT_EQ(0, dev->liveTransfers.load());
    ASSERT_FALSE(dev->timeouts.empty());
    // Stopping leaves 1000 as the last timeout set on the device.
    EXPECT_EQ(1000, dev->timeouts.back());
    ASSERT_EQ(4096, Read());
    // With streaming stopped each read is one synchronous transfer, starting at word 0 since the
    // cancelled transfers produced nothing.
    EXPECT_EQ(0u, out[0]) << "one synchronous transfer";
    EXPECT_EQ(0, dev->liveTransfers.load());
}

TEST_F(BackendStream, CloseThenReopenAndReadTouchesNothingOld) {
    ASSERT_EQ(0, Start());
    ASSERT_EQ(0, backend.CloseDevice(0));
    EXPECT_EQ(0, dev->liveTransfers.load()) << "close collected both transfers";
    EXPECT_EQ(kUsbNotOpen, Read());
    ASSERT_EQ(0, Open(0));
    // After reopening, reads stay synchronous until StartBulkReads runs again.
    ASSERT_EQ(4096, Read()) << "a fresh open does not stream";
    EXPECT_EQ(0u, out[0]);
    ASSERT_EQ(0, Start());
    ASSERT_EQ(4096, Read());
    // The synchronous read took words 0 to 1023, so streaming starts at 1024.
    EXPECT_EQ(1024u, out[0]);
}

TEST_F(BackendStream, UnplugDuringStreaming) {
    ASSERT_EQ(0, Start());
    ASSERT_EQ(4096, Read());
    kit.Remove(*dev);
    // After the unplug reads report kUsbNotOpen, and close still collects both transfers.
    EXPECT_EQ(kUsbNotOpen, Read());
    EXPECT_EQ(0, backend.CloseDevice(0));
    EXPECT_EQ(0, dev->liveTransfers.load());
}

TEST_F(BackendStream, TransferFailuresAndQueueFailures) {
    ASSERT_EQ(0, Start());
    // The next transfer to finish fails, and the read after it goes on normally.
    Inst(0).FailBulkIn();
    EXPECT_EQ(-1, Read()) << "a failed transfer";
    ASSERT_EQ(4096, Read());
    // A buffer that cannot be queued again reports the stall when its turn comes.
    dev->failedBegins = 1;
    // Collecting this buffer tries to queue it again, and that queueing fails.
    ASSERT_EQ(4096, Read());
    ASSERT_EQ(4096, Read());
    EXPECT_EQ(-1, Read()) << "its queue had failed; queued now";
    ASSERT_EQ(4096, Read());
    // Once recovered, both transfers are live again.
    EXPECT_EQ(2, dev->liveTransfers.load());
}

TEST_F(BackendStream, BadArguments) {
    // The checks cover index range, open state, endpoint, and a byte count from 1 to kBytes;
    // BulkRead also refuses negative counts and a null buffer.
    EXPECT_EQ(kUsbBadArgument, backend.StartBulkReads(8, kEndpoint, kBytes, 3));
    EXPECT_EQ(kUsbNotOpen, backend.StartBulkReads(1, kEndpoint, kBytes, 3));
    EXPECT_EQ(kUsbBadEndpoint, backend.StartBulkReads(0, 2, kBytes, 3));
    EXPECT_EQ(kUsbBadArgument, backend.StartBulkReads(0, kEndpoint, 0, 3));
    EXPECT_EQ(kUsbBadArgument, backend.StartBulkReads(0, kEndpoint, kBytes + 1, 3));
    EXPECT_EQ(kUsbBadArgument, backend.BulkRead(0, kEndpoint, kBytes + 1, out.data()));
    EXPECT_EQ(kUsbBadArgument, backend.BulkRead(0, kEndpoint, -4, out.data()));
    EXPECT_EQ(kUsbBadArgument, backend.BulkRead(0, kEndpoint, 16, nullptr));
    EXPECT_EQ(kUsbBadEndpoint, backend.BulkRead(0, 5, 16, out.data()));
}

}  // namespace
