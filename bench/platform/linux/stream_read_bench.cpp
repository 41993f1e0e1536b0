// Records per second that the libusb back-end's stream reads (slot 7 after slot 17)
// deliver through the real libusb from an emulated instrument at an unlimited link rate,
// as a ratio to the instrument's top rate of 85 million records per second.
//
// Runs in-process with umockdev's preload library; started without it, the program
// starts itself again with it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_load.h"
#include "emulated_usb_bus.h"
#include "instrument.h"
#include "libusb_backend.h"
#include "product_ids.h"
#include "tessarin770.h"

namespace {

constexpr double kTopRecordsPerSecond = 85e6;

// Always has data: a precomputed block of records, handed out as fast as asked.
class EndlessSource : public sim::BulkSource {
  public:
    EndlessSource() : block_(1 << 20) {
        for (size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<uint32_t>(i);
    }
    long Read(uint8_t* data, size_t capacity) override {
        size_t n = capacity & ~size_t{3};
        size_t done = 0;
        const size_t blockBytes = block_.size() * 4;
        while (done < n) {
            size_t chunk = std::min(n - done, blockBytes);
            std::memcpy(data + done, block_.data(), chunk);
            done += chunk;
        }
        return static_cast<long>(n);
    }

  private:
    std::vector<uint32_t> block_;
};

void BM_StreamReadThroughLibusb(benchmark::State& state) {
    auto inst = std::make_shared<sim::Instrument>();
    sim::Tessarin770 device(*inst);
    inst->SetBulkSource(std::make_shared<EndlessSource>());
    sim::EmulatedUsbBus bus;
    bus.AddInstrument(inst);  // unlimited link rate, in-process copies

    char productText[32] = {};
    char serial[8] = {};
    if (UsbOpenDevice(0, 0, product::kDriverName, product::kVendorId, product::kProductId,
                      productText, serial) != 0 ||
        UsbStartBulkReads(0, 1, kStreamBufferBytes, 3) != 0) {
        state.SkipWithError("the emulated instrument did not open");
        return;
    }
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    int64_t bytes = 0;
    for (auto _ : state) {
        int n = UsbBulkRead(0, 1, kStreamBufferBytes, buffer.data());
        if (n < 0) {
            state.SkipWithError("stream read failed");
            break;
        }
        bytes += n;
    }
    UsbCloseDevice(0);
    state.SetBytesProcessed(bytes);
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(bytes / 4), benchmark::Counter::kIsRate);
    state.counters["ratio_to_85M"] = benchmark::Counter(
        static_cast<double>(bytes / 4) / kTopRecordsPerSecond, benchmark::Counter::kIsRate);
    state.SetLabel("reference: 85,000,000 records/s; load " + LoadAverageLine());
}
BENCHMARK(BM_StreamReadThroughLibusb)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    sim::EmulatedUsbBus::EnsurePreload(argv);  // starts again under the preload library
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
