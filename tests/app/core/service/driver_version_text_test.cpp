/*
 * Tests how the driver text of the instrument is built and found. FakeList serves a fixed vector
 * of Entry records through the DriverDeviceList interface, so DriverTextFromList can walk it like
 * a real device list. In the Walk cases, a non-USB id, another product, or a device without a
 * driver entry is passed over for the next one. The first instrument with a driver gives the text,
 * and a failed instance id ends the search. Whenever no device qualifies the result is "n.a.", and
 * so is a null list, which also prints an error line.
 */
#include "driver_version_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace service;

// The vendor id that MatchesInstrument looks for; the Matchers test shows the hex digits match in
// either case.
constexpr uint16_t kVid = 0x2F3A;
constexpr uint16_t kPid = 0x0770;

// One device of the fake list; the defaults give a device with a driver and a working instance id,
// so most cases only name the hardware id.
struct Entry {
    std::string hardwareId;
    bool hasDriver = true;
    DriverInfo driver;
    bool instanceFails = false;
};

class FakeList : public DriverDeviceList {
  public:
    explicit FakeList(std::vector<Entry> entries) : entries_(std::move(entries)) {}
    // True only for indexes inside entries_, so the list ends where the vector ends; an empty
    // vector has no device at all.
    bool Device(int n) override { return n < static_cast<int>(entries_.size()); }
    // The id is written even when the call reports failure; entries_[n] is not bounds-checked, so
    // n must already have passed Device(n).
    bool InstanceId(int n, std::string* id) override {
        *id = "USB\\INSTANCE\\" + std::to_string(n);
        return !entries_[n].instanceFails;
    }
    std::string HardwareId(int n) override { return entries_[n].hardwareId; }
    // Records each index the walk selects a driver for, in call order.
    void SelectInstalledDriver(int n) override { selected.push_back(n); }
    // On a device without a driver the output is left untouched and false is returned.
    bool FirstDriver(int n, DriverInfo* info) override {
        if (!entries_[n].hasDriver) return false;
        *info = entries_[n].driver;
        return true;
    }
    std::vector<int> selected;

  private:
    std::vector<Entry> entries_;
};

DriverInfo Driver(int day, int month, int year, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    DriverInfo info;
    info.day = day;
    info.month = month;
    info.year = year;
    info.version = a << 48 | b << 32 | c << 16 | d;
    return info;
}

// The date is day/month/year with two-digit day and month, and each version part is printed as a
// full unsigned 16-bit number, 0 and 65535 included.
TEST(DriverVersionText, DateDayFirstAndFourVersionParts) {
    EXPECT_EQ("05/03/2024 - 1.2.3.4", FormatDriverText(Driver(5, 3, 2024, 1, 2, 3, 4)));
    EXPECT_EQ("31/12/1999 - 65535.0.10.65535",
              FormatDriverText(Driver(31, 12, 1999, 65535, 0, 10, 65535)));
}

// Only the exact "USB\" prefix counts as USB, so "USBSTOR\DISK" and a bare "USB" fail; both VID
// and PID must match, and one digit off in either fails.
TEST(DriverVersionText, Matchers) {
    EXPECT_TRUE(IsUsbHardwareId("USB\\VID_2F3A&PID_0770&REV_0001"));
    EXPECT_FALSE(IsUsbHardwareId("PCI\\VEN_8086"));
    EXPECT_FALSE(IsUsbHardwareId("USBSTOR\\DISK"));
    EXPECT_FALSE(IsUsbHardwareId("USB"));
    EXPECT_TRUE(MatchesInstrument("usb\\vid_2f3a&pid_0770&rev_0001", kVid, kPid));
    EXPECT_FALSE(MatchesInstrument("USB\\VID_2F3A&PID_0771", kVid, kPid));
    EXPECT_FALSE(MatchesInstrument("USB\\VID_2F3B&PID_0770", kVid, kPid));
}

TEST(DriverVersionText, Walk) {
    const DriverInfo first = Driver(5, 3, 2024, 1, 2, 3, 4);
    const DriverInfo second = Driver(1, 1, 2020, 9, 9, 9, 9);
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string expected;
    };
    // Order matters in these lists: the walk goes from index 0 upwards, so each case puts the
    // entry to be passed over before the one that should win.
    const std::vector<Case> cases = {
        {"no instrument", {}, "n.a."},
        {"two instruments: the first",
         {{"USB\\VID_2F3A&PID_0770&REV_0001", true, first},
          {"USB\\VID_2F3A&PID_0770&REV_0002", true, second}},
         "05/03/2024 - 1.2.3.4"},
        {"a non-USB id is skipped",
         {{"PCI\\VID_2F3A&PID_0770", true, second}, {"USB\\VID_2F3A&PID_0770", true, first}},
         "05/03/2024 - 1.2.3.4"},
        {"no driver entry: the next device",
         {{"USB\\VID_2F3A&PID_0770", false, second}, {"USB\\VID_2F3A&PID_0770", true, first}},
         "05/03/2024 - 1.2.3.4"},
        {"another product", {{"USB\\VID_2F3A&PID_0771", true, first}}, "n.a."},
        {"instance id fails: the search ends",
         {{"USB\\VID_2F3A&PID_0770", true, first, true}, {"USB\\VID_2F3A&PID_0770", true, second}},
         "n.a."},
    };
    // Each case gets a fresh FakeList, and SCOPED_TRACE names the case in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeList list(c.entries);
        EXPECT_EQ(c.expected, DriverTextFromList(&list, kVid, kPid));
    }
}

TEST(DriverVersionText, InvalidListAndNoSetupInterface) {
    // The null-list message goes to stdout, so it is captured to compare the exact text, trailing
    // newline included.
    testing::internal::CaptureStdout();
    EXPECT_EQ("n.a.", DriverTextFromList(nullptr, kVid, kPid));
    EXPECT_EQ("Error Details:[INVALID_HANDLE_VALUE]\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("n.a.", GetDriverVersionText());
}

}  // namespace
