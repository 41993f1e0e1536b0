// The Windows library end to end under Wine: TS770Lib.dll binds bvusbhost.dll.so (both
// next to this program), which reaches an emulated instrument through the real libusb.
// Run by ts770-emulate, which attaches the instrument for Wine and its children.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "event_decoder.h"
#include "transport/transport_table.h"
#include "ts770_dll.h"

namespace {

constexpr int kDev = 0;
constexpr int kPollLimit = 2000;  // 10 ms apart: far beyond any measurement here

// The library's functions used here, looked up once per load of the DLL.
struct Api {
    explicit Api(const Ts770Dll& dll)
        : open(TS770_DLL_FN(dll, TS770_OpenDevice)),
          close(TS770_DLL_FN(dll, TS770_CloseDevice)),
          initialize(TS770_DLL_FN(dll, TS770_Initialize)),
          debugInfo(TS770_DLL_FN(dll, TS770_GetDebugInfo)),
          errorString(TS770_DLL_FN(dll, TS770_GetErrorString)),
          startMeas(TS770_DLL_FN(dll, TS770_StartMeas)),
          stopMeas(TS770_DLL_FN(dll, TS770_StopMeas)),
          ctcStatus(TS770_DLL_FN(dll, TS770_CTCStatus)),
          clearHistMem(TS770_DLL_FN(dll, TS770_ClearHistMem)),
          getHistogram(TS770_DLL_FN(dll, TS770_GetHistogram)),
          readFifo(TS770_DLL_FN(dll, TS770_ReadFiFo)) {}
    decltype(&TS770_OpenDevice) open;
    decltype(&TS770_CloseDevice) close;
    decltype(&TS770_Initialize) initialize;
    decltype(&TS770_GetDebugInfo) debugInfo;
    decltype(&TS770_GetErrorString) errorString;
    decltype(&TS770_StartMeas) startMeas;
    decltype(&TS770_StopMeas) stopMeas;
    decltype(&TS770_CTCStatus) ctcStatus;
    decltype(&TS770_ClearHistMem) clearHistMem;
    decltype(&TS770_GetHistogram) getHistogram;
    decltype(&TS770_ReadFiFo) readFifo;

    std::string Name(int code) const {
        char text[40] = {};
        errorString(text, code);
        return text;
    }
    std::string Report() const {
        std::vector<char> text(16384);
        if (debugInfo(kDev, text.data()) != TS770_ERROR_NONE) return "(no report)";
        return text.data();
    }
};

#define EXPECT_OK(api, call) EXPECT_EQ(0, (call)) << (api).Name(call) << "\n" << (api).Report()
#define ASSERT_OK(api, call)                                            \
    do {                                                                \
        const int rc_ = (call);                                         \
        ASSERT_EQ(0, rc_) << (api).Name(rc_) << "\n" << (api).Report(); \
    } while (0)

// Slot 11 of the host module itself (it stays loaded once the library bound it): a
// private table filled by its entry tells whether it still holds a device open.
int HostIsOpen(int devidx) {
    HMODULE host = GetModuleHandleA("bvusbhost.dll");
    if (host == nullptr) return 1;
    auto entry = reinterpret_cast<int (*)(void*)>(
        reinterpret_cast<void*>(GetProcAddress(host, "bvusbhostentry")));
    TransportTable t{};
    t.interfaceVersion = kTransportInterfaceVersion;
    if (entry == nullptr || entry(&t) != 0) return 1;
    return t.UsbIsOpen(devidx);
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dll_.Loaded()); }

    void OpenAndInitialise(int mode) {
        char serial[8] = {};
        ASSERT_OK(api_, api_.open(kDev, serial));
        EXPECT_STRNE("", serial);
        ASSERT_OK(api_, api_.initialize(kDev, mode, REFSRC_INTERNAL));
    }

    // Polls the counting-time status until the acquisition time is over.
    void WaitForCountingTime() {
        int over = 0;
        for (int i = 0; i < kPollLimit && over == 0; ++i) {
            ASSERT_OK(api_, api_.ctcStatus(kDev, &over));
            if (over == 0) Sleep(10);
        }
        ASSERT_EQ(1, over);
    }

    Ts770Dll dll_;
    Api api_{dll_};
};

TEST_F(EndToEnd, OpenInitialiseAndTheReportSaysWine) {
    OpenAndInitialise(MODE_HIST);
    std::string report = api_.Report();
    while (!report.empty() && report.back() == '\n') report.pop_back();
    const std::string tail = "\nRunning in Wine";
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(tail, report.substr(report.size() - tail.size())) << report;
    EXPECT_NE(std::string::npos, report.find("= STATE_INITDONE")) << report;
    EXPECT_NE(std::string::npos, report.find("Lib path: ")) << report;
    EXPECT_OK(api_, api_.close(kDev));
}

TEST_F(EndToEnd, FreeLibraryClosesTheOpenDevice) {
    OpenAndInitialise(MODE_HIST);
    ASSERT_EQ(0, HostIsOpen(kDev));
    dll_.Unload();
    EXPECT_EQ(kUsbNotOpen, HostIsOpen(kDev)) << "the unload closed the device";

    // A fresh load binds the host module again and reaches the instrument.
    Ts770Dll again;
    ASSERT_TRUE(again.Loaded());
    Api api(again);
    char serial[8] = {};
    ASSERT_OK(api, api.open(kDev, serial));
    ASSERT_OK(api, api.initialize(kDev, MODE_HIST, REFSRC_INTERNAL));
    EXPECT_NE(std::string::npos, api.Report().find("Running in Wine"));
}

// The launcher runs with --input-rate 200k,100k (CMakeLists.txt): photons come at these
// rates exactly, so a run of T holds floor(rate x T) photons of each input.
constexpr double kInputHz[2] = {200e3, 100e3};

TEST_F(EndToEnd, HistogramMeasurementTwiceInARowHoldsEachRunsOwnPhotons) {
    OpenAndInitialise(MODE_HIST);
    const int runMs[2] = {200, 300};
    for (int run = 0; run < 2; ++run) {
        ASSERT_OK(api_, api_.clearHistMem(kDev));
        ASSERT_OK(api_, api_.startMeas(kDev, runMs[run]));
        WaitForCountingTime();
        ASSERT_OK(api_, api_.stopMeas(kDev));
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<unsigned> counts(MAXHISTLEN);
            ASSERT_OK(api_, api_.getHistogram(kDev, counts.data(), channel));
            unsigned long long total = 0;
            for (unsigned c : counts) total += c;
            const auto expected =
                static_cast<unsigned long long>(kInputHz[channel] * runMs[run] / 1000);
            EXPECT_EQ(expected, total) << "run " << run << ", channel " << channel;
        }
    }
    EXPECT_OK(api_, api_.close(kDev));
}

TEST_F(EndToEnd, T2ReadOut) {
    OpenAndInitialise(MODE_T2);
    ASSERT_OK(api_, api_.startMeas(kDev, 200));
    std::vector<unsigned> records(TTREADMAX);
    long long total = 0;
    int over = 0;
    // What arrives must be a T2 stream: events and overflows (markers allowed), no
    // other special records, and event times that never go backwards.
    EventDecoder decoder(EventFormat::kT2);
    long long events = 0, overflows = 0, others = 0, backwards = 0;
    uint64_t lastTime = 0;
    for (int i = 0; i < kPollLimit && over == 0; ++i) {
        int got = 0;
        ASSERT_OK(api_, api_.readFifo(kDev, records.data(), &got));
        ASSERT_GE(got, 0);
        ASSERT_LE(got, TTREADMAX);
        total += got;
        decoder.DecodeBlock(records.data(), static_cast<size_t>(got), [&](const DecodedEvent& e) {
            if (e.kind == EventKind::kOverflow) ++overflows;
            if (e.kind == EventKind::kOther) ++others;
            if (e.kind != EventKind::kEvent) return;
            ++events;
            if (e.time < lastTime) ++backwards;
            lastTime = e.time;
        });
        ASSERT_OK(api_, api_.ctcStatus(kDev, &over));
    }
    ASSERT_OK(api_, api_.stopMeas(kDev));
    EXPECT_GT(total, 0);
    EXPECT_GT(events, 0);
    EXPECT_GT(overflows, 0) << "200 ms span many T2 time-tag periods";
    EXPECT_EQ(others, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_OK(api_, api_.close(kDev));
}

TEST_F(EndToEnd, FreeLibraryDuringAMeasurementWindsTheDeviceDown) {
    OpenAndInitialise(MODE_HIST);
    ASSERT_OK(api_, api_.startMeas(kDev, 100000));  // still running at the unload
    Sleep(50);
    ASSERT_EQ(0, HostIsOpen(kDev));
    dll_.Unload();  // the histogramming thread runs the DLL's code: it must be stopped
    EXPECT_EQ(kUsbNotOpen, HostIsOpen(kDev)) << "the unload closed the device";

    // A fresh load reaches the instrument again and measures.
    Ts770Dll again;
    ASSERT_TRUE(again.Loaded());
    Api api(again);
    char serial[8] = {};
    ASSERT_OK(api, api.open(kDev, serial));
    ASSERT_OK(api, api.initialize(kDev, MODE_HIST, REFSRC_INTERNAL));
    ASSERT_OK(api, api.startMeas(kDev, 100));
    int over = 0;
    for (int i = 0; i < kPollLimit && over == 0; ++i) {
        ASSERT_OK(api, api.ctcStatus(kDev, &over));
        if (over == 0) Sleep(10);
    }
    EXPECT_EQ(1, over);
    ASSERT_OK(api, api.stopMeas(kDev));
    EXPECT_OK(api, api.close(kDev));
}

}  // namespace
