/*
 * Forwards every EventSource call to one of two wrapped sources, chosen by the mode code of the
 * most recently begun run: codes 2 and 3 pick timeTagged_, and any other code picks
 * histogramming_. Each call fetches the chosen source once through Current() and keeps that
 * pointer for the whole call. A null source turns a call into a no-op that returns zero or default
 * rates.
 */
#include "mode_source.h"

namespace sim {

ModeSource::ModeSource(std::shared_ptr<EventSource> histogramming,
                       std::shared_ptr<EventSource> timeTagged)
    : histogramming_(std::move(histogramming)), timeTagged_(std::move(timeTagged)) {}

std::shared_ptr<EventSource> ModeSource::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The shared_ptr is returned by value, so the caller keeps the source alive after the lock is
    // dropped.
    return timeTaggedMode_ ? timeTagged_ : histogramming_;
}

void ModeSource::BeginRun(const RunContext& run) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag changes in its own scope because Current() locks the same non-recursive mutex;
        // it must change first so that BeginRun reaches the newly chosen source.
        timeTaggedMode_ = run.modeCode == 2 || run.modeCode == 3;
    }
    if (auto s = Current()) s->BeginRun(run);
}

void ModeSource::Generate(double durationNs, std::vector<uint32_t>& out) {
    if (auto s = Current()) s->Generate(durationNs, out);
}

size_t ModeSource::Fill(uint32_t* out, size_t maxRecords) {
    auto s = Current();
    return s ? s->Fill(out, maxRecords) : 0;
}

SignalRates ModeSource::Rates() const {
    auto s = Current();
    return s ? s->Rates() : SignalRates{};
}

size_t ModeSource::Stream(double untilNs, uint32_t* out, size_t maxRecords) {
    auto s = Current();
    return s ? s->Stream(untilNs, out, maxRecords) : 0;
}

void ModeSource::SkipTo(double ns) {
    if (auto s = Current()) s->SkipTo(ns);
}

double ModeSource::StreamedNs() const {
    auto s = Current();
    return s ? s->StreamedNs() : 0;
}

double ModeSource::RecordsPerNs() const {
    auto s = Current();
    return s ? s->RecordsPerNs() : 0;
}

}  // namespace sim
