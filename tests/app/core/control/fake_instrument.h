/*
 * A test double for the instrument library and a host that only records. FakeInstrument's methods
 * go through Log, which appends the name and its int arguments to `calls` and returns the result
 * scripted in `results` for that name, so a test scripts a failure once per name and afterwards
 * checks the order of calls. Getters first copy the matching public field into the caller's
 * output, then log. The discovery methods take their answers elsewhere: OpenDevice from
 * openResults and serials, InitializeAt from the initResults queue before it falls back on
 * `results`. RecordingHost keeps each report, message and execution state the control sends, and
 * answers the control's questions from its public fields.
 */
#pragma once
// A scripted instrument behind the program's library interface, and a host that
// records what the user would see. Every call is logged as "Name arg arg"; a result
// can be set per call name. The discovery's calls find instruments at the indices
// that openResults names.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "control_host.h"
#include "instrument_api.h"
#include "ts770lib.h"

class FakeInstrument : public InstrumentApi {
  public:
    // One entry per logged call, in call order, such as "SetSyncCFD -50 10".
    std::vector<std::string> calls;
    // Keyed by the bare name, so one entry applies to every call of that name whatever its
    // arguments.
    std::map<std::string, int> results;  // call name -> result (0 when absent)

    // Values the getters hand back; a test changes them before the call under test.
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
    // Two channels of 65536 bins; GetAllHistograms copies the whole vector, so the caller's buffer
    // must hold all of it.
    std::vector<unsigned int> histograms = std::vector<unsigned int>(2 * 65536, 0);
    std::vector<std::vector<unsigned int>> fifoReads;  // one per ReadFiFo, then none
    int moduleModel = 0x770;
    int moduleVersion = 0x0102;
    std::string version = "2.0";

    // The discovery: what an open of each index answers (absent: no instrument there)
    // and the serial it gives; the answers of successive InitializeAt calls (then the
    // result set for the name); the library's debug report.
    std::map<int, int> openResults;
    std::map<int, std::string> serials;
    std::deque<int> initResults;
    std::string debugInfo = "last error: NONE \n";

    // Counts calls that start with the prefix, not only those equal to it: "GetHardwareInfo" also
    // counts each "GetHardwareInfoAt", while a prefix with an argument, such as "SetBinning 19",
    // counts only those calls.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The same prefix match as Count, keeping the matching entries in call order.
    std::vector<std::string> Matching(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        }
        return out;
    }

    int Initialize(int mode, int ref) override { return Log("Initialize", {mode, ref}); }
    // The strings are filled before the result is known, so a scripted failure still leaves them
    // written.
    int GetHardwareInfo(char* m, char* p, char* v) override {
        FillHardwareInfo(m, p, v);
        return Log("GetHardwareInfo", {});
    }
    int GetSerialNumber(char* s) override {
        // Copies at most 8 bytes: the default seven-digit serial fits with its terminator, and a
        // longer one fills all 8 without one.
        std::strncpy(s, serial.c_str(), 8);
        return Log("GetSerialNumber", {});
    }
    // The value is written even when a failure is scripted for the name.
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
    // The count is cast to int only for the log line.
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
    // Writes two channel rates, so `c` must point at two ints.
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
        // Writes at most 16384 bytes, terminator included; `w` is only logged.
        std::snprintf(t, 16384, "%s", warningsText.c_str());
        return Log("GetWarningsText", {w});
    }
    int SetMarkerEnable(int e1, int e2, int e3, int e4) override {
        return Log("SetMarkerEnable", {e1, e2, e3, e4});
    }
    int ReadFiFo(unsigned int* buffer, int* n) override {
        *n = 0;
        if (!fifoReads.empty()) {
            // The caller's buffer must hold the whole front entry.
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

    int OpenDevice(int i, char* s) override {
        // Logged before the index check, so an out-of-range index still shows in `calls`; the
        // result comes from openResults, never from `results`.
        Log("OpenDevice", {i});
        if (!ValidIndex(i)) return TS770_ERROR_INVALID_ARGUMENT_1;
        const auto it = openResults.find(i);
        // An index missing from openResults answers as a failed open.
        const int rc = it == openResults.end() ? TS770_ERROR_DEVICE_OPEN_FAIL : it->second;
        // Like the library: exactly 8 bytes, not necessarily terminated.
        if (rc == TS770_ERROR_NONE) std::strncpy(s, serials[i].c_str(), 8);
        return rc;
    }
    int InitializeAt(int i, int mode, int ref) override {
        const int rc = Log("InitializeAt", {i, mode, ref});
        // The logged result is used only once the queue is empty; until then each call takes the
        // next queued answer.
        if (initResults.empty()) return rc;
        const int scripted = initResults.front();
        initResults.pop_front();
        return scripted;
    }
    int GetHardwareInfoAt(int i, char* m, char* p, char* v) override {
        FillHardwareInfo(m, p, v);
        return Log("GetHardwareInfoAt", {i});
    }
    int CloseDeviceAt(int i) override {
        const int rc = Log("CloseDeviceAt", {i});
        // Logged even for an invalid index, which then returns the invalid-argument code in place
        // of the scripted result.
        return ValidIndex(i) ? rc : TS770_ERROR_INVALID_ARGUMENT_1;
    }
    // Like the library: no report without a valid index.
    int GetDebugInfoAt(int i, char* text) override {
        // An invalid index returns without a log entry; with a valid one, a failure scripted in
        // `results` also leaves `text` untouched.
        const int rc = ValidIndex(i) ? Log("GetDebugInfoAt", {i}) : TS770_ERROR_INVALID_ARGUMENT_1;
        if (rc == TS770_ERROR_NONE) std::snprintf(text, 16384, "%s", debugInfo.c_str());
        return rc;
    }
    int GetErrorString(char* text, int code) override {
        // At most 40 bytes of the name are written.
        std::snprintf(text, 40, "%s", ErrorNameOf(code));
        return Log("GetErrorString", {code});
    }

  private:
    // Valid indices run from 0 to MAXDEVNUM - 1.
    static bool ValidIndex(int i) { return i >= 0 && i < MAXDEVNUM; }
    void FillHardwareInfo(char* m, char* p, char* v) const {
        // Each buffer is zeroed first, so a string shorter than its field ends terminated, while
        // one of full field length does not.
        std::memset(m, 0, 24);
        std::strncpy(m, model.c_str(), 24);
        std::memset(p, 0, 8);
        std::strncpy(p, "930770", 8);
        std::memset(v, 0, 8);
        std::strncpy(v, version.c_str(), 8);
    }
    // The library's names of the codes the tests use.
    static const char* ErrorNameOf(int code) {
        static const struct {
            int code;
            const char* name;
        } kNames[] = {
            {TS770_ERROR_NONE, "TS770_ERROR_NONE"},
            {TS770_ERROR_DEVICE_OPEN_FAIL, "TS770_ERROR_DEVICE_OPEN_FAIL"},
            {TS770_ERROR_DEVICE_BUSY, "TS770_ERROR_DEVICE_BUSY"},
            {TS770_ERROR_DEVICE_VERSION_MISMATCH, "TS770_ERROR_DEVICE_VERSION_MISMATCH"},
            {TS770_ERROR_DEVICE_LOCKED, "TS770_ERROR_DEVICE_LOCKED"},
            {TS770_ERROR_INSTANCE_RUNNING, "TS770_ERROR_INSTANCE_RUNNING"},
            {TS770_ERROR_USB_DRIVERVER_MISMATCH, "TS770_ERROR_USB_DRIVERVER_MISMATCH"},
            {TS770_ERROR_USB_HISPEED_FAIL, "TS770_ERROR_USB_HISPEED_FAIL"},
            {TS770_ERROR_MB_ACK_TIMEOUT, "TS770_ERROR_MB_ACK_TIMEOUT"},
            {TS770_ERROR_REFSEL_FAIL, "TS770_ERROR_REFSEL_FAIL"},
            {TS770_ERROR_MODFWVER_MISMATCH, "TS770_ERROR_MODFWVER_MISMATCH"},
            {TS770_ERROR_MODFWVER_TOO_LOW, "TS770_ERROR_MODFWVER_TOO_LOW"},
            {TS770_ERROR_MODFWVER_TOO_HIGH, "TS770_ERROR_MODFWVER_TOO_HIGH"},
            {TS770_ERROR_INVALID_RDATA, "TS770_ERROR_INVALID_RDATA"},
        };
        // Linear search; a code that is not listed gets the fallback name below.
        for (const auto& n : kNames) {
            if (n.code == code) return n.name;
        }
        return "TS770_ERROR_UNKNOWN";
    }

    int Log(const char* name, std::initializer_list<int> args) {
        std::string c = name;
        // Arguments are joined with single spaces in order; the result lookup uses the bare name
        // only, so the arguments never select a result.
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

// Records each call from the control in place of showing anything.
class RecordingHost : public ControlHost {
  public:
    std::vector<int> reports;
    // Holds AskOkCancel prompts as well as plain messages, in the order they came.
    std::vector<std::string> messages;
    std::vector<uint32_t> executionStates;
    int running = 0;
    bool askAnswer = true;

    std::vector<int> lossChecks;  // the failures asked about as a possible loss
    bool instrumentGone = false;  // the answer: the program found the instrument gone

    void ReportApiError(int code) override { reports.push_back(code); }
    bool TakeInstrumentLoss(int code) override {
        // Each failure asked about is kept, and all of them get the same answer from
        // instrumentGone.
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
