// The event filter of the record path against a brute-force count, on dense streams
// where every match value from 0 to 7 decides something: events pushed in pieces of any
// size, with use channels, pass-only channels and channels that are removed.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tttr_pipeline.h"

namespace {

struct Event {
    uint64_t time;
    unsigned channel;  // input 0 or 1
};

// Decides each event the slow way. An event on a use channel counts every use-channel event within
// timeRange of it on either side, itself included, and passes when that count exceeds matchValue,
// flipped by inverse. Any other event passes only if its pass bit is set. With match 1, an
// isolated event counts 1 and fails, while one with a neighbour counts 2 and passes.
std::vector<uint32_t> Expected(const std::vector<Event>& events, const sim::FilterSettings& f) {
    std::vector<uint32_t> out;
    for (const Event& e : events) {
        bool pass = ((f.passMask >> e.channel) & 1) != 0;
        if ((f.useMask >> e.channel) & 1) {
            long n = 0;
            for (const Event& u : events) {
                // The window adds timeRange to each side instead of subtracting it, so the
                // unsigned times never wrap below zero.
                const bool inRange =
                    u.time + f.timeRange >= e.time && u.time <= e.time + f.timeRange;
                n += ((f.useMask >> u.channel) & 1) != 0 && inRange ? 1 : 0;
            }
            pass = (n > f.matchValue) != f.inverse;
        }
        // Output records carry the channel from bit 25 up and the time in the bits below it.
        if (pass) out.push_back(e.channel << 25 | static_cast<uint32_t>(e.time));
    }
    return out;
}

TEST(TttrFilterRule, EveryMatchValueAgainstABruteForceCount) {
    std::mt19937_64 rng(21);
    std::vector<Event> events;
    uint64_t t = 10;
    while (events.size() < 3000) {  // clusters and gaps: windows of 0 to about 12 events
        // One step in four is a gap of 200 to 999, and the rest are 0 to 59. A 150-wide window
        // therefore holds anything from the event alone to about a dozen events.
        t += rng() % 4 == 0 ? 200 + rng() % 800 : rng() % 60;
        events.push_back({t, static_cast<unsigned>(rng() % 2)});
    }
    std::vector<uint64_t> keys;
    // Keys use channel 1 + input. Both lists are sorted, by time and then by channel on ties, so
    // the i-th key and the i-th event describe the same event.
    for (const Event& e : events) keys.push_back(sim::event_key::Make(e.time, 1 + e.channel));
    std::sort(keys.begin(), keys.end());
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time != b.time ? a.time < b.time : a.channel < b.channel;
    });
    for (int match = 0; match <= 7; ++match) {
        for (const uint32_t use : {0x3u, 0x1u}) {
            for (const bool inverse : {false, true}) {
                sim::PipelineConfig config;
                config.filterEnabled = true;
                // With use 0x1, pass 0x2 lets input 1 through unfiltered. With use 0x3 both inputs
                // are filtered and nothing passes unconditionally.
                config.filter = {true, 150, match, inverse, use, use == 0x1 ? 0x2u : 0u};
                sim::TttrPipeline pipe;
                pipe.Begin(config);
                std::vector<uint32_t> out;
                for (size_t i = 0; i < keys.size();) {
                    // Pieces are 1 to 700 keys long. safe is the time of the next piece's first
                    // key, which promises that no earlier event follows. After the last piece it
                    // is a time past every window, so all pending decisions close.
                    const size_t n =
                        std::min(keys.size() - i, static_cast<size_t>(1 + rng() % 700));
                    const uint64_t safe =
                        i + n < keys.size() ? sim::event_key::Time(keys[i + n]) : t + 1000;
                    // Bound sizes the buffer for this piece, and Push returns how many records it
                    // wrote; the resize keeps only those.
                    std::vector<uint32_t> piece(pipe.Bound(n, safe));
                    piece.resize(pipe.Push(keys.data() + i, n, safe, piece.data()));
                    out.insert(out.end(), piece.begin(), piece.end());
                    i += n;
                }
                EXPECT_EQ(Expected(events, config.filter), out)
                    << "match " << match << " use " << use << " inverse " << inverse;
            }
        }
    }
}

}  // namespace
