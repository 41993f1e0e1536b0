// Choosing, opening and closing devices, and the busy mutex.

#include "backend_fixture.h"

namespace {

using winbackend::UsbBackend;

// Every test here runs against the fake kit, fake system and backend that BackendFixture provides,
// with only the instruments each test adds.
class BackendOpen : public BackendFixture {};

// An index takes the first free device in the kit's list, whatever its own number: index 1, opened
// first, gets 1000001, then index 0 gets 1000002. A third index finds both devices held and gets
// kUsbNoDevice.
TEST_F(BackendOpen, IndicesTakeFreeDevicesInListOrder) {
    AddInstrument(1000001, 1);
    AddInstrument(1000002, 12);  // a bus address above 8 is reachable too
    std::string s0, s1, s2;
    EXPECT_EQ(0, Open(1, &s1));
    EXPECT_EQ("1000001", s1) << "the first device of the list goes to the first index opened";
    EXPECT_EQ(0, Open(0, &s0));
    EXPECT_EQ("1000002", s0);
    EXPECT_EQ(kUsbNoDevice, Open(2, &s2)) << "every device is held";
    EXPECT_EQ(0, backend.IsOpen(0));
    EXPECT_EQ(0, backend.IsOpen(1));
    // IsOpen answers 0 for an open index and kUsbNotOpen for one that holds nothing.
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(2));
}

// Opening an index that is already open answers kUsbAlreadyOpen with the same serial and does not
// open the device a second time.
TEST_F(BackendOpen, OpenIndexKeepsItsDeviceAndReportsIt) {
    AddInstrument(1000001, 1);
    AddInstrument(1000002, 2);
    std::string first, again;
    ASSERT_EQ(0, Open(0, &first));
    EXPECT_EQ(kUsbAlreadyOpen, Open(0, &again));
    EXPECT_EQ(first, again);
    // The filters apply to the open device too.
    EXPECT_EQ(kUsbFilterMismatch, Open(0, nullptr, "", "1000002"));
    // Filters padded with spaces still match the held device.
    EXPECT_EQ(kUsbAlreadyOpen, Open(0, nullptr, " Tessarin 770 ", " 1000001"));
    EXPECT_EQ(1, attached[0].kitDevice->opens.load()) << "an open index is not opened again";
}

// The busy mutex belongs to the index, not the device: while another holder has the mutex of index
// 0, the device is handed back, and index 1 can open it.
TEST_F(BackendOpen, BusyMutexHeldElsewhereLeavesTheIndexClosed) {
    AddInstrument(1000001, 1);
    system.HoldElsewhere(MutexName(0));
    EXPECT_EQ("Global\\vurerud0_busy", MutexName(0));
    EXPECT_EQ(kUsbDeviceBusy, Open(0));
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(0));
    EXPECT_EQ(0, Open(1)) << "the device itself was given back";
    system.ReleaseElsewhere(MutexName(0));
    // Index 1 must give the single device back before index 0 can take it.
    ASSERT_EQ(0, backend.CloseDevice(1));
    EXPECT_EQ(0, Open(0));
    EXPECT_TRUE(system.Held(MutexName(0)));
    EXPECT_EQ(0, backend.CloseDevice(0));
    EXPECT_FALSE(system.Held(MutexName(0))) << "close releases the mutex";
}

// A product or serial filter that does not match leaves the index closed and takes no mutex.
// Leading and trailing spaces and tabs in the filters are ignored, and the serial comes back
// without them.
TEST_F(BackendOpen, FilterMismatchHoldsNothing) {
    AddInstrument(1000001, 1);
    EXPECT_EQ(kUsbFilterMismatch, Open(0, nullptr, "", "1000009"));
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(0));
    EXPECT_FALSE(system.Held(MutexName(0)));
    EXPECT_EQ(kUsbFilterMismatch, Open(0, nullptr, "Tessarin 771"));
    EXPECT_FALSE(system.Held(MutexName(0)));
    std::string serial;
    EXPECT_EQ(0, Open(0, &serial, "  Tessarin 770\t", "1000001 "));
    EXPECT_EQ("1000001", serial);
}

// Each case builds its own kit, system, instrument and backend, so nothing one case opens or fails
// can carry into the next. Only indices 0 to 7 are accepted. A device held by another process
// answers kUsbDeviceBusy, while a failed open, a different product id or a failed mutex answer
// kUsbNoDevice. Flags 1 opens without a mutex, so a mutex failure does not matter.
TEST_F(BackendOpen, RefusedAndMissingDevices) {
    struct Case {
        const char* what;
        int devidx;
        bool heldByDriver, openFails, otherIds, mutexFails;
        int flags;
        int expected;
    };
    const Case cases[] = {
        {"index 8", 8, false, false, false, false, 0, kUsbBadArgument},
        {"index -1", -1, false, false, false, false, 0, kUsbBadArgument},
        {"another process has the device open", 0, true, false, false, false, 0, kUsbDeviceBusy},
        {"the device cannot be opened", 0, false, true, false, false, 0, kUsbNoDevice},
        {"other vendor or product id", 0, false, false, true, false, 0, kUsbNoDevice},
        {"the mutex cannot be made", 0, false, false, false, true, 0, kUsbNoDevice},
        {"flags 1 makes no mutex", 0, false, false, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winbackend::fake::FakeKit caseKit;
        winbackend::fake::FakeSystem caseSystem;
        sim::Instrument inst;
        sim::Tessarin770 device(inst);
        // Product id 0x0771 makes the device fail the kProductId match, so the kit has no device
        // for the backend.
        if (c.otherIds) {
            sim::UsbIdentity id = inst.Identity();
            id.productId = 0x0771;
            inst.SetIdentity(id);
        }
        winbackend::fake::FakeDevice& d = caseKit.Add(&inst, 1);
        d.heldElsewhere = c.heldByDriver;
        d.openFails = c.openFails;
        caseSystem.SetCreateFails(c.mutexFails);
        UsbBackend b(caseKit, caseSystem);
        char productText[32] = {};
        char serial[16] = {};
        EXPECT_EQ(c.expected,
                  b.OpenDevice(c.devidx, c.flags, product::kDriverName, product::kVendorId,
                               product::kProductId, productText, serial));
        // After a refusal, IsOpen gives kUsbNotOpen for the valid index 0 and kUsbBadArgument for
        // 8 and -1.
        EXPECT_EQ(c.expected == 0 ? 0 : (c.devidx == 0 ? kUsbNotOpen : kUsbBadArgument),
                  b.IsOpen(c.devidx));
    }
}

// Both buffers are filled with 'x' past their first byte, so a write beyond a limit shows up as a
// changed 'x'. With a 40-byte buffer, a 100-character product still gives 31 characters and a
// terminator, so byte 32 stays 'x'. A 15-digit serial gives 7 digits and a terminator, so byte 8
// stays 'x'.
TEST_F(BackendOpen, StringsAreBoundedAndTerminated) {
    winbackend::fake::FakeDevice& d = AddInstrument(1000001, 1);
    d.product = std::u16string(100, u'P');
    d.serial = u"123456789012345";
    char productText[40];
    std::memset(productText, 'x', sizeof productText);
    productText[0] = '\0';
    char serial[16];
    std::memset(serial, 'x', sizeof serial);
    serial[0] = '\0';
    ASSERT_EQ(0, backend.OpenDevice(0, 0, product::kDriverName, product::kVendorId,
                                    product::kProductId, productText, serial));
    EXPECT_EQ(std::string(31, 'P'), productText);
    EXPECT_EQ('x', productText[32]) << "nothing written past the 32-byte product buffer";
    EXPECT_EQ("1234567", std::string(serial)) << "8-byte serial, terminated";
    EXPECT_EQ('x', serial[8]);
}

// The long-serial product id raises the serial copy to 12 bytes. Sixteen letters give 11 letters
// and a terminator, and byte 12 keeps its 'x'.
TEST_F(BackendOpen, LongSerialProductCopiesTwelveBytes) {
    AddInstrument(1000001, 1);
    sim::UsbIdentity id = Inst(0).Identity();
    id.productId = product::kProductIdLongSerial;
    Inst(0).SetIdentity(id);
    attached[0].kitDevice->serial = u"ABCDEFGHIJKLMNOP";
    char productText[32] = {};
    char serial[16];
    std::memset(serial, 'x', sizeof serial);
    serial[0] = '\0';
    ASSERT_EQ(0, backend.OpenDevice(0, 0, product::kDriverName, product::kVendorId,
                                    product::kProductIdLongSerial, productText, serial));
    EXPECT_EQ("ABCDEFGHIJK", std::string(serial));
    EXPECT_EQ('x', serial[12]);
}

// Once the device is removed, the index no longer counts as open. Closing still releases its
// mutex, and opening again finds no device.
TEST_F(BackendOpen, UnpluggedDeviceIsNotOpenAndCloseStillReleases) {
    winbackend::fake::FakeDevice& d = AddInstrument(1000001, 1);
    ASSERT_EQ(0, Open(0));
    kit.Remove(d);
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(0));
    EXPECT_EQ(0, backend.CloseDevice(0));
    EXPECT_FALSE(system.Held(MutexName(0)));
    EXPECT_EQ(kUsbNoDevice, Open(0));
    // Closing a valid index that holds nothing succeeds, while 8 is out of range.
    EXPECT_EQ(0, backend.CloseDevice(5)) << "closing an index that is not open";
    EXPECT_EQ(kUsbBadArgument, backend.CloseDevice(8));
}

}  // namespace
