#pragma once
// An instrument that streams time-tagged records at a set pace, for the recording
// engine's benchmarks: the records of a repeating cycle, either a fixed number as fast as
// they are asked for or at a rate for a duration. Reads behave as the instrument's
// read-out does: a read waits until at least 64 KiB are due (or the stream is over) and
// takes at most one block, so it never returns tiny pieces at speed. Only the
// measuring thread calls it while a run lives.

#include <chrono>
#include <cstdint>
#include <vector>

#include "tttr_device.h"

struct StreamPace {
    double rate = 0;        // records per second; 0: as fast as asked, `total` of them
    double seconds = 0;     // how long a paced stream lasts
    uint64_t total = 0;     // the records of an unpaced stream
    bool holdBack = false;  // reads wait while the recorder's ring holds 64 blocks or
                            // more, as a filling FIFO would while the disk is behind

    static StreamPace Paced(double rate, double seconds) {
        StreamPace pace;
        pace.rate = rate;
        pace.seconds = seconds;
        return pace;
    }
    static StreamPace Unpaced(uint64_t total, bool holdBack = false) {
        StreamPace pace;
        pace.total = total;
        pace.holdBack = holdBack;
        return pace;
    }
};

class PacedTTTRDevice : public TTTRDevice {
  public:
    // cycle: the records delivered in turn, from its start again after its end (kept by
    // the caller for the device's life).
    PacedTTTRDevice(const std::vector<uint32_t>& cycle, StreamPace pace);

    int GetNumOfInputChannels(int* n) override;
    int SetMarkerEdges(int, int, int, int) override { return 0; }
    int SetMarkerEnable(int, int, int, int) override { return 0; }
    int SetMarkerHoldoffTime(int) override { return 0; }
    int StartMeas(int) override;
    int GetFlags(int* flags) override;
    int ReadFiFo(unsigned int* buffer, int* nactual) override;
    int CTCStatus(int* over) override;
    int GetAllCountRates(int* sync, int* rates) override;
    int GetElapsedMeasTime(double* elapsed) override;
    int StopMeas() override { return 0; }

    uint64_t Delivered() const { return m_delivered; }

  private:
    using Clock = std::chrono::steady_clock;
    double Elapsed() const;
    uint64_t Due() const;
    bool Over() const;

    const std::vector<uint32_t>& m_cycle;
    StreamPace m_pace;
    uint64_t m_delivered = 0;
    uint64_t m_position = 0;  // in the cycle
    Clock::time_point m_start;
};
