// A host module that puts the simulated instrument behind TS770Lib.dll: its entry takes
// the DLL's table over with the in-process transport adapter (device 0 is a healthy
// Tessarin 770), so that the DLL's measurement functions and its unloading can be
// watched slot by slot under Wine without USB.
//
// Slots 10, 11 and 17 also append a line to the file named by TS770_SIMHOST_LOG, when it
// is set: a child process that ends with ExitProcess leaves there what it did last.

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "complete_instrument.h"
#include "histo_generator.h"
#include "instrument.h"
#include "measurement_engine.h"
#include "tessarin770.h"
#include "transport/transport_table.h"
#include "transport_adapter.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

// Histogramming records in histogramming runs, time-tagged ones otherwise.
class ModeSource : public sim::EventSource {
  public:
    explicit ModeSource(std::shared_ptr<sim::TttrControl> control)
        : tttr_(std::make_shared<sim::TttrGenerator>(control)) {}
    void BeginRun(const sim::RunContext& run) override {
        current_ = run.modeCode == 2 || run.modeCode == 3
                       ? static_cast<sim::EventSource*>(tttr_.get())
                       : static_cast<sim::EventSource*>(&histo_);
        current_->BeginRun(run);
    }
    void Generate(double ns, std::vector<uint32_t>& out) override { current_->Generate(ns, out); }
    size_t Fill(uint32_t* out, size_t max) override { return current_->Fill(out, max); }
    sim::SignalRates Rates() const override { return current_->Rates(); }

  private:
    sim::HistoGenerator histo_;
    std::shared_ptr<sim::TttrGenerator> tttr_;
    sim::EventSource* current_ = &histo_;
};

struct SimulatedHost {
    SimulatedHost() {
        unit.Engine().SetSource(std::make_shared<ModeSource>(unit.Tttr()));
        unit.Engine().SetTimePerLevelRead(1e6);  // every fill level read: 1 ms
        adapter.Attach(0, &unit.Inst());
    }
    sim::CompleteInstrument unit;   // the one assembly of a complete instrument
    sim::TransportAdapter adapter;  // takes this module's own g_transport over
};
// Never destroyed: the DLL may call its slots until the DLL itself is gone.
SimulatedHost* g_host = nullptr;
TransportTable g_slots;  // the adapter's slots, for the logging wrappers

void Log(const std::string& line) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("TS770_SIMHOST_LOG", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

int LoggedClose(int d) {
    Log("close " + std::to_string(d));
    return g_slots.UsbCloseDevice(d);
}
int LoggedIsOpen(int d) {
    Log("isopen " + std::to_string(d));
    return g_slots.UsbIsOpen(d);
}
int LoggedStart(int d, int endpoint, int bytes, int mode) {
    Log("start " + std::to_string(d) + " mode " + std::to_string(mode));
    return g_slots.UsbStartBulkReads(d, endpoint, bytes, mode);
}

}  // namespace

extern "C" __declspec(dllexport) int bvusbhostentry(TransportTable* table) {
    if (table == nullptr) return -1;
    if (g_host == nullptr) g_host = new SimulatedHost;
    g_slots = g_transport;
    const int32_t version = table->interfaceVersion;
    const int32_t size = table->size;
    *table = g_slots;
    table->size = size;
    table->interfaceVersion = version;
    table->hostFlag = 1;
    table->UsbCloseDevice = LoggedClose;
    table->UsbIsOpen = LoggedIsOpen;
    table->UsbStartBulkReads = LoggedStart;
    return 0;
}

// The slot calls made for device 0 so far, oldest first: slot numbers into `slots` and
// each call's last integer argument (or 0) into `lastArgs`, at most `max` of the last
// ones. Returns how many were written.
extern "C" __declspec(dllexport) int SimHostTrace(int* slots, int* lastArgs, int max) {
    if (g_host == nullptr) return 0;
    const std::vector<sim::SlotCall> calls = g_host->adapter.Calls();
    std::vector<const sim::SlotCall*> mine;
    for (const sim::SlotCall& c : calls) {
        if (c.devidx == 0) mine.push_back(&c);
    }
    const size_t first = mine.size() > static_cast<size_t>(max) ? mine.size() - max : 0;
    int n = 0;
    for (size_t i = first; i < mine.size(); ++i, ++n) {
        slots[n] = mine[i]->slot;
        lastArgs[n] = mine[i]->args.empty() ? 0 : static_cast<int>(mine[i]->args.back());
    }
    return n;
}

extern "C" __declspec(dllexport) int SimHostIsOpen(int devidx) {
    return g_host != nullptr && g_host->adapter.IsOpen(devidx) ? 1 : 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
