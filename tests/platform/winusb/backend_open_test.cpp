// Choosing, opening and closing devices, and the busy mutex.

#include "backend_fixture.h"

namespace {

using winbackend::UsbBackend;

class BackendOpen : public BackendFixture {};

// Devices are listed out of address order, and the loop below shows that indices 3 up to
// kMaxDevices find nothing, so the device at address 12 lies outside every index.
TEST_F(BackendOpen, IndexIsTheAddressByteLessOne) {
    AddInstrument(1000003, 3);
    AddInstrument(1000001, 1);
    AddInstrument(1000012, 12);  // no index reaches it
    std::string s0, s1, s2;
    EXPECT_EQ(0, Open(2, &s2));
    EXPECT_EQ("1000003", s2) << "index 2 is the device at address 3, wherever it is listed";
    // Index 1 maps to address 2, which is empty; the lookup does not fall back to some other
    // device that is still free.
    EXPECT_EQ(kUsbNoDevice, Open(1, &s1)) << "nothing at address 2, though two are free";
    EXPECT_EQ(0, Open(0, &s0));
    EXPECT_EQ("1000001", s0);
    for (int devidx = 3; devidx < winbackend::kMaxDevices; ++devidx) {
        EXPECT_EQ(kUsbNoDevice, Open(devidx)) << devidx;
    }
    // IsOpen returns 0 for an open index and kUsbNotOpen for a closed one.
    EXPECT_EQ(0, backend.IsOpen(0));
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(1));
    EXPECT_EQ(0, backend.IsOpen(2));
    // opens counts how many times the kit opened that device.
    EXPECT_EQ(0, attached[2].kitDevice->opens.load()) << "a device at no index is never opened";
}

// Another process holding the device at the index's address makes the index busy; one
// holding a device at another address does not.
TEST_F(BackendOpen, DeviceOpenElsewhereIsBusyOnlyAtItsOwnIndex) {
    // heldElsewhere marks the device as opened by another process at the kit level.
    AddInstrument(1000001, 1).heldElsewhere = true;
    AddInstrument(1000002, 2);
    EXPECT_EQ(kUsbDeviceBusy, Open(0));
    EXPECT_EQ(0, Open(1));
    // Index 2 is address 3, where nothing is attached.
    EXPECT_EQ(kUsbNoDevice, Open(2));
}

TEST_F(BackendOpen, OpenIndexKeepsItsDeviceAndReportsIt) {
    AddInstrument(1000001, 1);
    AddInstrument(1000002, 2);
    std::string first, again;
    ASSERT_EQ(0, Open(0, &first));
    // A second open of an open index returns kUsbAlreadyOpen but still writes the open device's
    // serial.
    EXPECT_EQ(kUsbAlreadyOpen, Open(0, &again));
    EXPECT_EQ(first, again);
    // The filters apply to the open device too.
    EXPECT_EQ(kUsbFilterMismatch, Open(0, nullptr, "", "1000002"));
    // Filters are compared after trimming whitespace, so this matching pair gives kUsbAlreadyOpen
    // rather than a mismatch.
    EXPECT_EQ(kUsbAlreadyOpen, Open(0, nullptr, " Tessarin 770 ", " 1000001"));
    // Neither the repeat open nor the mismatching filter opened the device again.
    EXPECT_EQ(1, attached[0].kitDevice->opens.load()) << "an open index is not opened again";
}

TEST_F(BackendOpen, BusyMutexHeldElsewhereLeavesTheIndexClosed) {
    AddInstrument(1000001, 1);
    AddInstrument(1000002, 2);
    // Another process owns this instrument's mutex, so the device opens at the kit level and the
    // open then fails on the mutex.
    system.HoldElsewhere(MutexName(1000001));
    EXPECT_EQ("Global\\vurerud_1000001_busy", MutexName(1000001));
    EXPECT_EQ(kUsbDeviceBusy, Open(0));
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(0));
    // The device was opened once, yet IsOpen reports not open, so the failed mutex step let the
    // device go.
    EXPECT_EQ(1, attached[0].kitDevice->opens.load());
    EXPECT_EQ(0, Open(1)) << "another instrument is free";
    // Each instrument has its own mutex, named by its serial number.
    EXPECT_TRUE(system.Held(MutexName(1000002)));
    system.ReleaseElsewhere(MutexName(1000001));
    EXPECT_EQ(0, Open(0)) << "the device itself was given back";
    EXPECT_TRUE(system.Held(MutexName(1000001)));
    EXPECT_EQ(0, backend.CloseDevice(0));
    EXPECT_FALSE(system.Held(MutexName(1000001))) << "close releases the mutex";
    EXPECT_TRUE(system.Held(MutexName(1000002)));
}

// Each case opens one device in a fresh kit and system and checks only the mutex name that was
// asked for.
TEST_F(BackendOpen, BusyMutexNamesTheInstrument) {
    struct Case {
        std::u16string serial;
        bool readable;
        std::string name;
    };
    // Per the cases, whitespace around the serial is trimmed, backslash, slash and colon become
    // underscores, an empty or unreadable serial falls back to the device's path, and the serial
    // part is cut to 120 characters.
    const Case cases[] = {
        {u" 1000001 ", true, "Global\\vurerud_1000001_busy"},
        {u"A\\B/C:D", true, "Global\\vurerud_A_B_C_D_busy"},
        {u"", true, "Global\\vurerud_fake_0_busy"},  // no serial: the device's path
        {u"1000001", false, "Global\\vurerud_fake_0_busy"},
        {std::u16string(300, u'9'), true, "Global\\vurerud_" + std::string(120, '9') + "_busy"},
    };
    for (const Case& c : cases) {
        winbackend::fake::FakeKit caseKit;
        winbackend::fake::FakeSystem caseSystem;
        sim::Instrument inst;
        sim::Tessarin770 device(inst);
        winbackend::fake::FakeDevice& d = caseKit.Add(&inst, 1);
        d.serial = c.serial;
        UsbBackend b(caseKit, caseSystem);
        char productText[32] = {};
        char serial[16] = {};
        // An unreadable serial fails the open after the mutex; the name is what matters.
        if (!c.readable) d.unreadableSerial = true;
        // The return value is ignored; the unreadable case still asks for the lock before it
        // fails.
        b.OpenDevice(0, 0, product::kDriverName, product::kVendorId, product::kProductId,
                     productText, serial);
        EXPECT_TRUE(caseSystem.LockAskedFor(c.name)) << c.name;
    }
}

TEST_F(BackendOpen, FilterMismatchHoldsNothing) {
    AddInstrument(1000001, 1);
    // A serial filter that does not match leaves no mutex held, and neither does a product
    // mismatch below.
    EXPECT_EQ(kUsbFilterMismatch, Open(0, nullptr, "", "1000009"));
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(0));
    EXPECT_FALSE(system.Held(MutexName(1000001)));
    EXPECT_EQ(kUsbFilterMismatch, Open(0, nullptr, "Tessarin 771"));
    EXPECT_FALSE(system.Held(MutexName(1000001)));
    std::string serial;
    // Spaces and tabs around either filter are ignored when matching, and the reported serial
    // comes back trimmed.
    EXPECT_EQ(0, Open(0, &serial, "  Tessarin 770\t", "1000001 "));
    EXPECT_EQ("1000001", serial);
}

TEST_F(BackendOpen, RefusedAndMissingDevices) {
    struct Case {
        const char* what;
        int devidx;
        bool heldByDriver, openFails, otherIds, mutexFails;
        int flags;
        int expected;
    };
    // Out-of-range indices are argument errors, while a busy device gives kUsbDeviceBusy; a failed
    // kit open, other ids or a failed mutex creation give kUsbNoDevice, except that flags 1 skips
    // the mutex and so opens.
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
        // A different product id makes the device fail the vendor/product match.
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
        // Successful cases end open; failed cases at index 0 report kUsbNotOpen, while the
        // out-of-range indices make IsOpen return kUsbBadArgument as well.
        EXPECT_EQ(c.expected == 0 ? 0 : (c.devidx == 0 ? kUsbNotOpen : kUsbBadArgument),
                  b.IsOpen(c.devidx));
    }
}

TEST_F(BackendOpen, StringsAreBoundedAndTerminated) {
    winbackend::fake::FakeDevice& d = AddInstrument(1000001, 1);
    // A product string longer than any buffer, and a 15-character serial, longer than this
    // product's serial field.
    d.product = std::u16string(100, u'P');
    d.serial = u"123456789012345";
    char productText[40];
    // Each buffer is filled with 'x' behind its terminator, so any write past the allowed bytes
    // shows up.
    std::memset(productText, 'x', sizeof productText);
    productText[0] = '\0';
    char serial[16];
    std::memset(serial, 'x', sizeof serial);
    serial[0] = '\0';
    ASSERT_EQ(0, backend.OpenDevice(0, 0, product::kDriverName, product::kVendorId,
                                    product::kProductId, productText, serial));
    // Product text is cut to 31 characters plus the terminator, 32 bytes, even though this buffer
    // holds 40.
    EXPECT_EQ(std::string(31, 'P'), productText);
    EXPECT_EQ('x', productText[32]) << "nothing written past the 32-byte product buffer";
    // For this product id the serial gets at most 7 characters plus the terminator.
    EXPECT_EQ("1234567", std::string(serial)) << "8-byte serial, terminated";
    EXPECT_EQ('x', serial[8]);
}

TEST_F(BackendOpen, LongSerialProductCopiesTwelveBytes) {
    AddInstrument(1000001, 1);
    sim::UsbIdentity id = Inst(0).Identity();
    // The long-serial product id raises the serial limit to 12 bytes: 11 of the 16 characters and
    // a terminator.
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

TEST_F(BackendOpen, UnpluggedDeviceIsNotOpenAndCloseStillReleases) {
    winbackend::fake::FakeDevice& d = AddInstrument(1000001, 1);
    ASSERT_EQ(0, Open(0));
    // Removing the device from the kit models an unplug while its index is open.
    kit.Remove(d);
    EXPECT_EQ(kUsbNotOpen, backend.IsOpen(0));
    // Close still succeeds and frees the mutex even though the device is gone.
    EXPECT_EQ(0, backend.CloseDevice(0));
    EXPECT_FALSE(system.Held(MutexName(1000001)));
    EXPECT_EQ(kUsbNoDevice, Open(0));
    // Closing a valid index that is not open succeeds as a no-op; an out-of-range index is an
    // argument error.
    EXPECT_EQ(0, backend.CloseDevice(5)) << "closing an index that is not open";
    EXPECT_EQ(kUsbBadArgument, backend.CloseDevice(8));
}

}  // namespace
