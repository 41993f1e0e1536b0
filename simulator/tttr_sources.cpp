#include "tttr_sources.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tttr_pipeline.h"

namespace sim {

namespace {

using event_key::Make;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kCoinFrom = 0.25;     // a pulse's photon chance from which every pulse is tossed
constexpr double kCoinScale = 0x1p24;  // coins are 24-bit draws
constexpr size_t kChunk = 256;         // pulses written between two checks of the room
constexpr double kLastUnit = static_cast<double>(event_key::kLastTime);
constexpr double kMaxShiftU = 1e15;  // delays and decay times in units, at most
constexpr double kMaxSkip = 1e18;    // pulses to the next photon, at most
constexpr double kRiseDecays = 40;   // Poisson photons: the rise lasts the delay and 40 decays

// Conversions through the signed type: one instruction each way.
inline double ToDouble(uint64_t x) {
    return static_cast<double>(static_cast<int64_t>(x));
}
inline uint64_t ToUnits(double u) {
    return static_cast<uint64_t>(static_cast<int64_t>(u));
}

uint32_t Coin(double p) {
    return static_cast<uint32_t>(std::lround(std::min(std::max(p, 0.0), 1.0) * kCoinScale));
}

// A setting within [lo, hi] (not a number: 0), so that every time made from it converts.
double Within(double x, double lo, double hi) {
    return x >= lo ? std::min(x, hi) : (x < lo ? lo : 0.0);
}

uint64_t Draw64(double p) {
    return p >= 1 ? UINT64_MAX : static_cast<uint64_t>(std::ldexp(std::max(p, 0.0), 64));
}

// Events after `from` that are earlier than the one before them move back into place;
// they are few and near. Decays far longer than the pulse period move them far: past a
// budget of moves the whole array is sorted instead.
void SortFrom(uint64_t* a, size_t from, size_t n) {
    size_t budget = 64 * (n - std::min(from, n)) + 1024;
    for (size_t i = std::max<size_t>(from, 1); i < n; ++i) {
        const uint64_t key = a[i];
        if (__builtin_expect(key >= a[i - 1], 1)) continue;
        size_t j = i;
        do {
            a[j] = a[j - 1];
            --j;
        } while (j > 0 && a[j - 1] > key);
        a[j] = key;
        const size_t moved = i - j;
        if (moved >= budget) {
            std::sort(a, a + n);
            return;
        }
        budget -= moved;
    }
}

}  // namespace

uint64_t TttrSources::Units(double ps) const {
    return ps <= 0 ? 0 : ToUnits(std::min(ps * unitsPerPs_, kLastUnit));
}

void TttrSources::Start(const SourcePlan& plan) {
    plan_ = plan;
    unitsPerPs_ = 1.0 / plan_.baseResPs;
    periodU_ = plan_.syncHz > 0 ? 1e12 / plan_.syncHz * unitsPerPs_ : 0;
    double p[2] = {0, 0};
    double hz[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        // Photons never come before their pulse: every event of a slice is then at or
        // after the slice's start without a check.
        delayU_[c] = Within(plan_.delayPs[c] * unitsPerPs_, 0, kMaxShiftU);
        tauU_[c] = Within(plan_.tauPs[c] * unitsPerPs_, 0, kMaxShiftU);
        decay_[c] = ExponentialScale(tauU_[c]);
        hz[c] = plan_.inputOn[c] ? std::max(plan_.channelHz[c], 0.0) : 0;
        p[c] = periodU_ > 0 ? std::min(1.0, hz[c] / plan_.syncHz) : 0;
    }
    draw_ = Draw::kNone;
    if (periodU_ > 0) {
        const double q = 1 - (1 - p[0]) * (1 - p[1]);  // a pulse carries any photon
        if (q >= kCoinFrom) {
            draw_ = Draw::kCoin;
            for (int c = 0; c < 2; ++c) coin_[c] = Coin(p[c]);
        } else if (q > 0) {
            draw_ = Draw::kSkip;
            skipScale_ = -1.0 / std::log1p(-q);
            only0_ = Draw64(p[0] * (1 - p[1]) / q);
            only1_ = Draw64((p[0] * (1 - p[1]) + (1 - p[0]) * p[1]) / q);
        }
    } else if (hz[0] + hz[1] > 0) {
        draw_ = Draw::kPoisson;
        poissonGap_ = ExponentialScale(1e12 / (hz[0] + hz[1]) * unitsPerPs_);
        poissonShare0_ = Coin(hz[0] / (hz[0] + hz[1]));
        // Past this the rate has risen to within e^-40 of the full rate.
        poissonRiseEndU_ = 0;
        for (int c = 0; c < 2; ++c) {
            if (hz[c] > 0)
                poissonRiseEndU_ = std::max(poissonRiseEndU_, delayU_[c] + kRiseDecays * tauU_[c]);
        }
    }
    photonRng_[0].Seed(plan_.seed * 4);
    photonRng_[1].Seed(plan_.seed * 4 + 1);
    markerRng_.Seed(plan_.seed * 4 + 2);
    nextSyncPulse_ = 0;
    nextPulse_ = draw_ == Draw::kSkip ? NextPhotonPulse(0) : 0;
    if (draw_ == Draw::kPoisson) DrawPoisson(0);
    for (int k = 0; k < 4; ++k) {
        nextMarkerPs_[k] =
            plan_.markerHz[k] > 0 ? markerRng_.Exponential() * (1e12 / plan_.markerHz[k]) : kInf;
        lastMarkerT_[k] = 0;
        markerSeen_[k] = false;
    }
    scriptedPos_ = 0;
}

double EventsPerUnit(const SourcePlan& plan) {
    double perPs = 0;
    if (plan.syncHz > 0) {
        if (plan.syncEvents) perPs += plan.syncHz / std::max(plan.divider, 1) * 1e-12;
        for (int c = 0; c < 2; ++c) {
            if (plan.inputOn[c]) perPs += std::min(plan.channelHz[c], plan.syncHz) * 1e-12;
        }
    } else {
        for (int c = 0; c < 2; ++c) {
            if (plan.inputOn[c]) perPs += std::max(plan.channelHz[c], 0.0) * 1e-12;
        }
    }
    for (double hz : plan.markerHz) perPs += std::max(hz, 0.0) * 1e-12;
    return perPs * plan.baseResPs;
}

// The first pulse from `from` on with a photon (kSkip; SkipPulses draws the same way).
uint64_t TttrSources::NextPhotonPulse(uint64_t from) {
    return from + ToUnits(std::min(photonRng_[0].Exponential() * skipScale_, kMaxSkip));
}

void TttrSources::DrawPoisson(double fromU) {
    FastRandom& rng = photonRng_[0];
    nextPoissonU_ = fromU + rng.ExponentialOf(rng.Next(), poissonGap_);
}

inline uint64_t TttrSources::PhotonKey(int c, double originU, double e) const {
    const double t = originU + delayU_[c] + e * tauU_[c];
    return Make(ToUnits(t), event_key::kInput0 + static_cast<unsigned>(c));
}

void TttrSources::Produce(uint64_t doneUnits, uint64_t endUnits, RawBuffer<uint64_t>& work) {
    const size_t sortedTo = work.Size();
    const double endU = ToDouble(endUnits);
    ProducePulses(work, endU);
    SortFrom(work.Data(), sortedTo, work.Size());
    ProduceMarkers(doneUnits, endU * plan_.baseResPs, work);
}

void TttrSources::ProducePulses(RawBuffer<uint64_t>& w, double endU) {
    const bool syncs = plan_.syncEvents && periodU_ > 0;
    switch (draw_) {
        case Draw::kCoin:
            if (coin_[0] > 0 && coin_[1] > 0) {
                syncs ? CoinPulses<3, true>(w, endU) : CoinPulses<3, false>(w, endU);
            } else if (coin_[0] > 0) {
                syncs ? CoinPulses<1, true>(w, endU) : CoinPulses<1, false>(w, endU);
            } else {
                syncs ? CoinPulses<2, true>(w, endU) : CoinPulses<2, false>(w, endU);
            }
            break;
        case Draw::kSkip:
            syncs ? SkipPulses<true>(w, endU) : SkipPulses<false>(w, endU);
            break;
        case Draw::kPoisson:
            PoissonPhotons(w, endU);
            break;
        case Draw::kNone:
            if (syncs) SyncsBefore(w, endU, UINT64_MAX);
            break;
    }
}

// The first pulse from `k` on whose origin is not before endU (as the loops have it:
// pulse x period < endU), so that they count their pulses instead of testing each.
uint64_t TttrSources::PulsesEnd(uint64_t k, double endU) const {
    if (!(ToDouble(k) * periodU_ < endU)) return k;
    uint64_t end = std::max(k + 1, ToUnits(std::min(std::ceil(endU / periodU_), kLastUnit)));
    while (end > k + 1 && !(ToDouble(end - 1) * periodU_ < endU)) --end;
    while (ToDouble(end) * periodU_ < endU) ++end;
    return end;
}

// Every pulse tossed for: kInputs says which inputs (bit c: input c). Two photons of one
// pulse are put in order without a branch; both are made and kept by their coins. The
// state lives in locals here, so that it stays in registers.
template <int kInputs, bool kSyncEvents>
void TttrSources::CoinPulses(RawBuffer<uint64_t>& w, double endU) {
    FastRandom rng0 = photonRng_[0];
    FastRandom rng1 = photonRng_[1];
    const ExponentialScale& decay0 = decay_[0];
    const ExponentialScale& decay1 = decay_[1];
    const double period = periodU_;
    const double delay0 = delayU_[0], delay1 = delayU_[1];
    // A coin compares the draw's free bits (the exponential reads the others) with the
    // chance, in place: the bits against the chance shifted up to them.
    constexpr uint64_t kCoinBits = ExponentialZiggurat::kCoinBits;
    constexpr unsigned kCoinShift = ExponentialZiggurat::kCoinShift;
    const uint64_t coin0 = uint64_t{coin_[0]} << kCoinShift;
    const uint64_t coin1 = uint64_t{coin_[1]} << kCoinShift;
    const uint64_t divider = static_cast<uint64_t>(plan_.divider);
    uint64_t nextSync = nextSyncPulse_;
    uint64_t k = nextPulse_;
    const uint64_t end = PulsesEnd(k, endU);
    while (k < end) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, end - k));
        uint64_t* p = w.Room(3 * n);
        double pulse = ToDouble(k);  // k, exactly (pulse numbers stay far below 2^53)
        for (size_t j = 0; j < n; ++j, ++k, pulse += 1.0) {
            const double origin = pulse * period;
            if (kSyncEvents && k == nextSync) {
                *p++ = Make(ToUnits(origin), event_key::kSync);
                nextSync += divider;
            }
            // Each key is all ones when its coin missed (a mask, not a branch).
            uint64_t key0 = UINT64_MAX, key1 = UINT64_MAX;
            uint64_t missed0 = UINT64_MAX, missed1 = UINT64_MAX;
            if (kInputs & 1) {
                const uint64_t r = rng0.Next();
                missed0 = 0 - static_cast<uint64_t>((r & kCoinBits) >= coin0);
                const double t = origin + delay0 + rng0.ExponentialOf(r, decay0);
                key0 = Make(ToUnits(t), event_key::kInput0) | missed0;
            }
            if (kInputs & 2) {
                const uint64_t r = rng1.Next();
                missed1 = 0 - static_cast<uint64_t>((r & kCoinBits) >= coin1);
                const double t = origin + delay1 + rng1.ExponentialOf(r, decay1);
                key1 = Make(ToUnits(t), event_key::kInput0 + 1) | missed1;
            }
            // In order by a select, not a branch: which key is earlier is a coin toss.
            // Missed keys sort last and are not kept.
            const uint64_t first = std::min(key0, key1);
            p[0] = first;
            p[1] = key0 ^ key1 ^ first;
            p += 2 + missed0 + missed1;  // the photons kept (a miss is -1)
        }
        w.CommitTo(p);
    }
    photonRng_[0] = rng0;
    photonRng_[1] = rng1;
    nextSyncPulse_ = nextSync;
    nextPulse_ = k;
}

// Only the pulses with a photon: a geometric number of pulses to the next one, then
// which inputs it has.
template <bool kSyncEvents>
void TttrSources::SkipPulses(RawBuffer<uint64_t>& w, double endU) {
    FastRandom rng = photonRng_[0];  // a local copy stays in registers
    uint64_t k = nextPulse_;
    for (;;) {
        const double origin = ToDouble(k) * periodU_;
        if (!(origin < endU)) break;
        if (kSyncEvents) SyncsBefore(w, endU, k);
        uint64_t* p = w.Room(2);
        const uint64_t u = rng.Next();
        if (u < only0_) {
            *p++ = PhotonKey(0, origin, rng.Exponential());
        } else if (u < only1_) {
            *p++ = PhotonKey(1, origin, rng.Exponential());
        } else {
            const uint64_t key0 = PhotonKey(0, origin, rng.Exponential());
            const uint64_t key1 = PhotonKey(1, origin, rng.Exponential());
            p[0] = std::min(key0, key1);
            p[1] = std::max(key0, key1);
            p += 2;
        }
        w.CommitTo(p);
        k += 1 + ToUnits(std::min(rng.Exponential() * skipScale_, kMaxSkip));
    }
    photonRng_[0] = rng;
    nextPulse_ = k;
    if (kSyncEvents) SyncsBefore(w, endU, UINT64_MAX);
}

// The sync events up to pulse `pulse` whose time lies before endU.
void TttrSources::SyncsBefore(RawBuffer<uint64_t>& w, double endU, uint64_t pulse) {
    const uint64_t divider = static_cast<uint64_t>(plan_.divider);
    while (nextSyncPulse_ <= pulse) {
        uint64_t* p = w.Room(kChunk);
        uint64_t* const end = p + kChunk;
        for (; p != end && nextSyncPulse_ <= pulse; nextSyncPulse_ += divider) {
            const double origin = ToDouble(nextSyncPulse_) * periodU_;
            if (!(origin < endU)) {
                w.CommitTo(p);
                return;
            }
            *p++ = Make(ToUnits(origin), event_key::kSync);
        }
        w.CommitTo(p);
    }
}

// Both inputs' photons as one Poisson stream, made in time order. Each photon comes
// its input's delay and decay after its arrival; arrivals of a Poisson stream moved on
// by independent random times are again a Poisson stream of the same rate, with the
// rate rising from the run's start as the delays allow: input c's rate at time t is its
// full rate times the chance that its delay and decay are below t. So past the rise the
// arrivals are the photons, one draw for the input (its free bits) and the gap to the
// next; during the rise a further draw keeps each with that chance. The state lives in
// locals here, so that it stays in registers.
void TttrSources::PoissonPhotons(RawBuffer<uint64_t>& w, double endU) {
    FastRandom rng = photonRng_[0];
    const ExponentialScale& gap = poissonGap_;
    constexpr uint64_t kCoinBits = ExponentialZiggurat::kCoinBits;
    const uint64_t share0 = uint64_t{poissonShare0_} << ExponentialZiggurat::kCoinShift;
    double origin = nextPoissonU_;
    while (origin < endU) {
        uint64_t* p = w.Room(kChunk);
        uint64_t* const end = p + kChunk;
        if (origin < poissonRiseEndU_) {
            for (; p != end && origin < endU && origin < poissonRiseEndU_;) {
                const uint64_t r = rng.Next();
                const unsigned c = (r & kCoinBits) >= share0;
                if (rng.Uniform01() <= RisenShare(c, origin))
                    *p++ = Make(ToUnits(origin), event_key::kInput0 + c);
                origin += rng.ExponentialOf(r, gap);
            }
        } else {
            for (; p != end && origin < endU; ++p) {
                const uint64_t r = rng.Next();
                const unsigned c = (r & kCoinBits) >= share0;
                *p = Make(ToUnits(origin), event_key::kInput0 + c);
                origin += rng.ExponentialOf(r, gap);
            }
        }
        w.CommitTo(p);
    }
    photonRng_[0] = rng;
    nextPoissonU_ = origin;
}

// The chance that a photon of input c that arrived at the run's start has come out by
// `t`: none before its delay, then its decay's distribution.
double TttrSources::RisenShare(unsigned c, double t) const {
    const double x = t - delayU_[c];
    if (x < 0) return 0;
    return tauU_[c] > 0 ? -std::expm1(-x / tauU_[c]) : 1;
}

// --- markers ---------------------------------------------------------------------------

// Random and scripted marker pulses, in the order of their rising edges (the hold-off
// of a line depends on it).
void TttrSources::ProduceMarkers(uint64_t doneUnits, double endPs, RawBuffer<uint64_t>& work) {
    const std::vector<MarkerPulse>& scripted = plan_.markerPulses;
    for (;;) {
        int line = -1;
        double best = endPs;
        for (int k = 0; k < 4; ++k) {
            if (nextMarkerPs_[k] < best) {
                best = nextMarkerPs_[k];
                line = k;
            }
        }
        const bool fromScript =
            scriptedPos_ < scripted.size() && scripted[scriptedPos_].timeNs * 1000.0 < best;
        if (fromScript) {
            const MarkerPulse& m = scripted[scriptedPos_++];
            AddMarker(doneUnits, m.line, m.timeNs * 1000.0, work);
        } else if (line >= 0) {
            AddMarker(doneUnits, line, best, work);
            nextMarkerPs_[line] += markerRng_.Exponential() * (1e12 / plan_.markerHz[line]);
        } else {
            return;
        }
    }
}

void TttrSources::AddMarker(uint64_t doneUnits, int line, double risePs,
                            RawBuffer<uint64_t>& work) {
    const TttrSettings& settings = plan_.settings;
    if (line < 0 || line > 3 || ((settings.markerEnables >> line) & 1) == 0) return;
    const bool rising = ((settings.markerEdges >> line) & 1) != 0;
    const uint64_t t =
        std::max(doneUnits, Units(rising ? risePs : risePs + plan_.markerWidthNs * 1000.0));
    // Hold-off: a marker edge within the hold-off after the last accepted one is ignored.
    const uint64_t holdoff = Units(settings.markerHoldoff * 100000.0);
    if (markerSeen_[line] && t - lastMarkerT_[line] < holdoff) return;
    markerSeen_[line] = true;
    lastMarkerT_[line] = t;
    // Into place; markers at the same time become one event with their bits together.
    const unsigned bits = 1u << line;
    uint64_t* const begin = work.Data();
    uint64_t* const end = begin + work.Size();
    uint64_t* at = std::lower_bound(begin, end, Make(t, event_key::kMarker));
    if (at != end && event_key::Time(*at) == t) {
        *at |= bits;
    } else {
        work.Insert(static_cast<size_t>(at - begin), Make(t, event_key::kMarker | bits));
    }
}

// --- skipping ----------------------------------------------------------------------------

void TttrSources::SkipTo(uint64_t to) {
    const double toU = ToDouble(to);
    const double toPs = toU * plan_.baseResPs;
    if (periodU_ > 0) {
        const uint64_t firstPulse = ToUnits(std::ceil(toU / periodU_));
        const uint64_t divider = static_cast<uint64_t>(plan_.divider);
        const uint64_t firstSync = (firstPulse + divider - 1) / divider * divider;
        nextSyncPulse_ = std::max(nextSyncPulse_, firstSync);
        if (nextPulse_ < firstPulse) {
            nextPulse_ = draw_ == Draw::kSkip ? NextPhotonPulse(firstPulse) : firstPulse;
        }
    }
    if (draw_ == Draw::kPoisson && nextPoissonU_ < toU) DrawPoisson(toU);
    for (int k = 0; k < 4; ++k) {
        if (nextMarkerPs_[k] < toPs)
            nextMarkerPs_[k] = toPs + markerRng_.Exponential() * (1e12 / plan_.markerHz[k]);
    }
    const std::vector<MarkerPulse>& scripted = plan_.markerPulses;
    while (scriptedPos_ < scripted.size() && scripted[scriptedPos_].timeNs * 1000.0 < toPs)
        ++scriptedPos_;
}

}  // namespace sim
