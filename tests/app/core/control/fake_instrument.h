#pragma once
// A scripted instrument behind the instrument control's library interface, and a host
// that records what the user would see. Every call is logged as "Name arg arg"; a
// result can be set per call name.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "control_host.h"
#include "instrument_api.h"
#include "ts770lib.h"

class FakeInstrument : public InstrumentApi {
  public:
    std::vector<std::string> calls;
    std::map<std::string, int> results;  // call name -> result (0 when absent)

    std::string model = "Tessarin 770";
    std::string serial = "1234567";
    int channels = 2;
    int features = FEATURE_PROG_TD | FEATURE_PROG_HYST;
    double baseResolution = 5.0;
    int binSteps = 20;
    double resolution = 5.0;
    int flags = 0;
    int ctc = 0;
    double elapsed = 0;
    int syncRate = 0;
    int rates[2] = {0, 0};
    int warnings = 0;
    std::string warningsText;
    std::vector<unsigned int> histograms = std::vector<unsigned int>(2 * 65536, 0);
    std::vector<std::vector<unsigned int>> fifoReads;  // one per ReadFiFo, then none
    int moduleModel = 0x770;
    int moduleVersion = 0x0102;

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        }
        return out;
    }

    int Initialize(int mode, int ref) override { return Log("Initialize", {mode, ref}); }
    int GetHardwareInfo(char* m, char* p, char* v) override {
        std::strncpy(m, model.c_str(), 24);
        std::strncpy(p, "930770", 8);
        std::strncpy(v, "2.0", 8);
        return Log("GetHardwareInfo", {});
    }
    int GetSerialNumber(char* s) override {
        std::strncpy(s, serial.c_str(), 8);
        return Log("GetSerialNumber", {});
    }
    int GetFeatures(int* f) override { return Out(f, features, "GetFeatures"); }
    int GetBaseResolution(double* r, int* steps) override {
        *r = baseResolution;
        *steps = binSteps;
        return Log("GetBaseResolution", {});
    }
    int GetNumOfInputChannels(int* n) override { return Out(n, channels, "GetNumOfInputChannels"); }
    int CloseDevice() override { return Log("CloseDevice", {}); }
    int SetSyncDiv(int d) override { return Log("SetSyncDiv", {d}); }
    int SetSyncTrgMode(int m) override { return Log("SetSyncTrgMode", {m}); }
    int SetSyncEdgeTrg(int l, int e) override { return Log("SetSyncEdgeTrg", {l, e}); }
    int SetSyncCFD(int l, int z) override { return Log("SetSyncCFD", {l, z}); }
    int SetSyncChannelOffset(int o) override { return Log("SetSyncChannelOffset", {o}); }
    int SetSyncDeadTime(int on, int t) override { return Log("SetSyncDeadTime", {on, t}); }
    int SetInputTrgMode(int c, int m) override { return Log("SetInputTrgMode", {c, m}); }
    int SetInputEdgeTrg(int c, int l, int e) override { return Log("SetInputEdgeTrg", {c, l, e}); }
    int SetInputCFD(int c, int l, int z) override { return Log("SetInputCFD", {c, l, z}); }
    int SetInputChannelOffset(int c, int o) override {
        return Log("SetInputChannelOffset", {c, o});
    }
    int SetInputDeadTime(int c, int on, int t) override {
        return Log("SetInputDeadTime", {c, on, t});
    }
    int SetInputHysteresis(int h) override { return Log("SetInputHysteresis", {h}); }
    int SetStopOverflow(int s, unsigned int c) override {
        return Log("SetStopOverflow", {s, static_cast<int>(c)});
    }
    int SetBinning(int b) override { return Log("SetBinning", {b}); }
    int SetOffset(int o) override { return Log("SetOffset", {o}); }
    int SetTriggerOutput(int p) override { return Log("SetTriggerOutput", {p}); }
    int ClearHistMem() override { return Log("ClearHistMem", {}); }
    int StartMeas(int t) override { return Log("StartMeas", {t}); }
    int StopMeas() override { return Log("StopMeas", {}); }
    int CTCStatus(int* s) override { return Out(s, ctc, "CTCStatus"); }
    int GetElapsedMeasTime(double* e) override {
        *e = elapsed;
        return Log("GetElapsedMeasTime", {});
    }
    int GetAllHistograms(unsigned int* c) override {
        std::memcpy(c, histograms.data(), histograms.size() * sizeof(unsigned int));
        return Log("GetAllHistograms", {});
    }
    int GetResolution(double* r) override {
        *r = resolution;
        return Log("GetResolution", {});
    }
    int GetAllCountRates(int* s, int* c) override {
        *s = syncRate;
        c[0] = rates[0];
        c[1] = rates[1];
        return Log("GetAllCountRates", {});
    }
    int GetCountRate(int c, int* r) override {
        *r = c >= 0 && c < 2 ? rates[c] : 0;
        return Log("GetCountRate", {c});
    }
    int GetFlags(int* f) override { return Out(f, flags, "GetFlags"); }
    int GetWarnings(int* w) override { return Out(w, warnings, "GetWarnings"); }
    int GetWarningsText(char* t, int w) override {
        std::snprintf(t, 16384, "%s", warningsText.c_str());
        return Log("GetWarningsText", {w});
    }
    int SetMarkerEnable(int e1, int e2, int e3, int e4) override {
        return Log("SetMarkerEnable", {e1, e2, e3, e4});
    }
    int ReadFiFo(unsigned int* buffer, int* n) override {
        *n = 0;
        if (!fifoReads.empty()) {
            std::copy(fifoReads.front().begin(), fifoReads.front().end(), buffer);
            *n = static_cast<int>(fifoReads.front().size());
            fifoReads.erase(fifoReads.begin());
        }
        return Log("ReadFiFo", {});
    }
    int GetModuleInfo(int* m, int* v) override {
        *m = moduleModel;
        *v = moduleVersion;
        return Log("GetModuleInfo", {});
    }

  private:
    int Log(const char* name, std::initializer_list<int> args) {
        std::string c = name;
        for (int a : args) c += " " + std::to_string(a);
        calls.push_back(c);
        auto it = results.find(name);
        return it == results.end() ? 0 : it->second;
    }
    int Out(int* out, int value, const char* name) {
        *out = value;
        return Log(name, {});
    }
};

class RecordingHost : public ControlHost {
  public:
    std::vector<int> reports;
    std::vector<std::string> messages;
    std::vector<uint32_t> executionStates;
    int running = 0;
    bool askAnswer = true;

    std::vector<int> lossChecks;  // the failures asked about as a possible loss
    bool instrumentGone = false;  // the answer: the program found the instrument gone

    void ReportApiError(int code) override { reports.push_back(code); }
    bool TakeInstrumentLoss(int code) override {
        lossChecks.push_back(code);
        return instrumentGone;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskOkCancel(const std::string& text) override {
        messages.push_back(text);
        return askAnswer;
    }
    int ViewRunning() const override { return running; }
    void SetExecutionState(uint32_t flags) override { executionStates.push_back(flags); }
};
