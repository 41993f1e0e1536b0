#pragma once
// A scripted instrument for the recording engine's tests: reads of given sizes with
// records that count up (1, 2, 3, ...), then nothing with the acquisition time over;
// flags, failures and late records on cue; a clock that the measuring thread's
// sleeps move on. Only the measuring thread calls it while a run lives; the test reads
// its counters after the run.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ts770lib.h"
#include "tttr_device.h"

class FakeTTTRDevice : public TTTRDevice {
  public:
    // Reads in order; after them every read returns 0 records and the time is over.
    std::vector<int> reads;
    // When set, reads never run out: every read returns endlessRead records.
    int endlessRead = 0;
    // Records that arrive late: after the given number of measuring sleeps, one read
    // returns that many.
    std::map<int, int> lateReads;
    // When set, reads deliver these records in order (as many as it holds) instead of
    // records that count up.
    const std::vector<uint32_t>* source = nullptr;

    int channels = 2;
    int channelsResult = 0;
    int startResult = 0;
    int flagsResult = 0;  // result of every GetFlags
    int flagsWord = 0;    // flags reported once flagsAfterReads reads were made
    int flagsAfterReads = 0;
    int readFailAt = -1;        // the read of that number fails (TS770_ERROR_USB_BULKRD_FAIL)
    int readCountOverride = 0;  // nonzero: that read returns this count instead
    int ctcResult = 0;
    double elapsedMs = 500;
    int syncRate = 80000000;
    int channelRates[2] = {1000, 2000};
    // Called at the start of every read with its number (0-based).
    std::function<void(int read)> onRead;

    // What happened.
    std::vector<uint32_t> delivered;
    int readCalls = 0;
    int rateCalls = 0;
    int stopCalls = 0;
    int started = 0;
    int markerEdges[4] = {-1, -1, -1, -1};
    int markerHoldoff = -1;
    std::atomic<int> measureSleeps{0};

    int GetNumOfInputChannels(int* n) override {
        *n = channels;
        return channelsResult;
    }
    int SetMarkerEdges(int a, int b, int c, int d) override {
        markerEdges[0] = a, markerEdges[1] = b, markerEdges[2] = c, markerEdges[3] = d;
        return 0;
    }
    int SetMarkerEnable(int, int, int, int) override { return 0; }
    int SetMarkerHoldoffTime(int ns) override {
        markerHoldoff = ns;
        return 0;
    }
    int StartMeas(int) override {
        ++started;
        return startResult;
    }
    int GetFlags(int* flags) override {
        *flags = readCalls >= flagsAfterReads ? flagsWord : 0;
        return flagsResult;
    }
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        const int call = readCalls++;
        if (onRead) onRead(call);
        if (call == readFailAt) return TS770_ERROR_USB_BULKRD_FAIL;
        int n = 0;
        if (endlessRead > 0) {
            n = endlessRead;
        } else if (static_cast<size_t>(m_nextRead) < reads.size()) {
            n = reads[static_cast<size_t>(m_nextRead++)];
        } else {
            auto late = lateReads.find(measureSleeps.load());
            if (late != lateReads.end() && late->second > 0) {
                n = late->second;
                late->second = 0;
            }
        }
        if (readCountOverride != 0) {
            *nactual = readCountOverride;  // a broken count: nothing was delivered
            return 0;
        }
        if (source != nullptr) {
            n = static_cast<int>(std::min(static_cast<size_t>(n), source->size() - m_sourceAt));
            for (int i = 0; i < n; ++i) buffer[i] = (*source)[m_sourceAt++];
        } else {
            for (int i = 0; i < n; ++i) buffer[i] = m_next++;
        }
        delivered.insert(delivered.end(), buffer, buffer + n);
        *nactual = n;
        return 0;
    }
    int CTCStatus(int* over) override {
        *over = endlessRead == 0 && static_cast<size_t>(m_nextRead) >= reads.size() ? 1 : 0;
        return ctcResult;
    }
    int GetAllCountRates(int* sync, int* rates) override {
        ++rateCalls;
        *sync = syncRate;
        rates[0] = channelRates[0];
        rates[1] = channelRates[1];
        return 0;
    }
    int GetElapsedMeasTime(double* elapsed) override {
        *elapsed = elapsedMs;
        return 0;
    }
    int StopMeas() override {
        ++stopCalls;
        return 0;
    }

  private:
    int m_nextRead = 0;
    uint32_t m_next = 1;
    size_t m_sourceAt = 0;
};
