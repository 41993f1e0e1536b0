#include "tttr_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim {

namespace {

constexpr uint64_t kT2Period = 1ull << 25;
constexpr uint64_t kT3Period = 1024;
constexpr uint64_t kMaxBlockPeriods = 1u << 16;  // a block never takes longer to build
constexpr double kEventsPerSlice = 4096;         // a slice's events stay in the cache
constexpr uint64_t kLearnedAfter = 4096;         // records before the stream's rate is trusted

// The end of the slice that begins at doneUnits and ends by endUnits.
uint64_t SliceEnd(uint64_t doneUnits, uint64_t sliceUnits, uint64_t endUnits) {
    return std::min(endUnits, doneUnits + sliceUnits);
}

// `events` (in time order) into `work` (in time order); markers at one time become one
// event with their bits together, as the sources put them.
void MergeEvents(RawBuffer<uint64_t>& work, const RawBuffer<uint64_t>& events,
                 RawBuffer<uint64_t>& scratch) {
    const uint64_t* b = events.Data();
    const uint64_t* const bEnd = b + events.Size();
    if (b == bEnd) return;
    if (work.Empty() || event_key::Time(*b) > event_key::Time(work[work.Size() - 1])) {
        std::memcpy(work.Room(events.Size()), b, events.Size() * sizeof(uint64_t));
        work.Resize(work.Size() + events.Size());
        return;
    }
    scratch.Resize(work.Size() + events.Size());
    const uint64_t* a = work.Data();
    const uint64_t* const aEnd = a + work.Size();
    uint64_t* out = scratch.Data();
    while (a != aEnd && b != bEnd) {
        if (event_key::Time(*a) == event_key::Time(*b) &&
            event_key::Code(*a) > event_key::kMarker && event_key::Code(*b) > event_key::kMarker) {
            *out++ = *a++ | *b++;
        } else {
            *out++ = *b < *a ? *b++ : *a++;
        }
    }
    while (a != aEnd) *out++ = *a++;
    while (b != bEnd) *out++ = *b++;
    scratch.CommitTo(out);
    std::swap(work, scratch);
}

void CopyInto(RawBuffer<uint64_t>& to, const RawBuffer<uint64_t>& from) {
    to.Resize(from.Size());
    if (from.Size() > 0) std::memcpy(to.Data(), from.Data(), from.Size() * sizeof(uint64_t));
}

// How many of the events (in time order) lie before `units`.
size_t CountBefore(const RawBuffer<uint64_t>& work, uint64_t units) {
    const uint64_t* begin = work.Data();
    const uint64_t* end = begin + work.Size();
    return static_cast<size_t>(std::lower_bound(begin, end, event_key::Make(units, 0)) - begin);
}

void EraseBefore(RawBuffer<uint64_t>& work, uint64_t units) {
    work.EraseFront(CountBefore(work, units));
}

}  // namespace

TttrGenerator::TttrGenerator(std::shared_ptr<TttrControl> control,
                             const TttrGeneratorOptions& options)
    : control_(std::move(control)) {
    SetOptions(options);
}

void TttrGenerator::SetOptions(const TttrGeneratorOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    StopAhead(run_);
    options_ = options;
    scripted_ = options.markerPulses;
    std::stable_sort(
        scripted_.begin(), scripted_.end(),
        [](const MarkerPulse& a, const MarkerPulse& b) { return a.timeNs < b.timeNs; });
    blockBuilt_ = false;
    Derive();
}

TttrGeneratorOptions TttrGenerator::Options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

SignalRates TttrGenerator::Rates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    SignalRates r;
    r.syncHz = options_.syncHz;
    r.channelHz[0] = options_.channelHz[0];
    r.channelHz[1] = options_.channelHz[1];
    return r;
}

FilterCounts TttrGenerator::Counts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockBuilt_ ? blockCounts_ : run_.pipe.Counts();
}

uint64_t TttrGenerator::Units(double ps) const {
    constexpr double kLast = static_cast<double>(event_key::kLastTime);  // beyond any run
    return ps <= 0 ? 0 : static_cast<uint64_t>(std::min(ps * unitsPerPs_, kLast));
}

void TttrGenerator::BeginRun(const RunContext& run) {
    // The instrument's own settings first: Snapshot takes the instrument's lock, which
    // the engine's start handler already holds on this thread.
    const TttrSettings settings = control_ ? control_->Snapshot() : TttrSettings{};
    std::lock_guard<std::mutex> lock(mutex_);
    StopAhead(run_);
    mode_ = run.modeCode;
    baseResPs_ = run.baseResolutionPs > 0 ? run.baseResolutionPs : 5;
    channels_ = run.channels;
    divider_ = std::max(1, run.settings.SyncDivider());
    for (int c = 0; c < 2; ++c) channelOn_[c] = c < channels_ && run.settings.input[c + 1].enabled;
    settings_ = settings;
    config_ = PipelineConfig{};
    config_.t3 = mode_ == 3;
    config_.holdUnits = static_cast<uint64_t>(settings.holdTimeMs * 1e9 / baseResPs_);
    config_.dtimeShift = static_cast<unsigned>(std::min(std::max(run.settings.binning, 0), 31));
    config_.recordSync = settings.syncChannelEnabled;
    config_.oneOverflowAsZero = options_.oneOverflowAsZero;
    config_.filterEnabled = settings.filter.enabled;
    config_.testMode = settings.testMode;
    config_.filter = settings.filter;
    config_.baseResPs = baseResPs_;
    config_.syncPeriodPs =
        config_.t3 && options_.syncHz > 0 ? divider_ * 1e12 / options_.syncHz : 0;
    // T2 sync pulses are generated only when they are recorded or the filter sees them.
    syncNeeded_ =
        !config_.t3 &&
        (config_.recordSync || ((config_.filterEnabled || config_.testMode) &&
                                ((config_.filter.useMask | config_.filter.passMask) & 0x100) != 0));
    Derive();
    StartState(run_);
    block_.clear();
    blockBuilt_ = false;
    blockPos_ = 0;
    streamBuffer_.Clear();
    streamPos_ = 0;
}

// What the options and the run decide once: the sources' plan and the slice length.
void TttrGenerator::Derive() {
    unitsPerPs_ = 1.0 / baseResPs_;
    plan_ = SourcePlan{};
    plan_.baseResPs = baseResPs_;
    const double maxHz = 1e12 / baseResPs_;  // a pulse per unit at most: every loop ends
    plan_.syncHz = std::min(std::max(options_.syncHz, 0.0), maxHz);
    plan_.divider = divider_;
    plan_.syncEvents = syncNeeded_;
    for (int c = 0; c < 2; ++c) {
        plan_.inputOn[c] = channelOn_[c];
        plan_.channelHz[c] = std::min(std::max(options_.channelHz[c], 0.0), maxHz);
        plan_.delayPs[c] = options_.delayPs[c];
        plan_.tauPs[c] = options_.tauPs[c];
    }
    for (int k = 0; k < 4; ++k)
        plan_.markerHz[k] = std::min(std::max(options_.markerHz[k], 0.0), maxHz);
    plan_.markerWidthNs = options_.markerWidthNs;
    plan_.markerPulses = scripted_;
    plan_.settings = settings_;
    plan_.seed = options_.seed;
    const double perUnit = EventsPerUnit(plan_);
    const double units = perUnit > 0 ? kEventsPerSlice / perUnit : 1e18;
    sliceUnits_ =
        static_cast<uint64_t>(std::min(std::max(units, 1.0), static_cast<double>(kT2Period)));
}

void TttrGenerator::StartState(RunState& s) const {
    s.pipe.Begin(config_);
    s.sources.Start(plan_);
    s.nowPs = 0;
    s.doneUnits = 0;
    s.records = 0;
    s.work.Clear();
    s.producedUnits = 0;
    s.sourcesFrom = 0;
    s.workBefore.Clear();
}

size_t TttrGenerator::MakeSlice(RunState& s, uint64_t endUnits) const {
    endUnits = std::min(endUnits, s.doneUnits + sliceUnits_);
    s.sources.Produce(s.doneUnits, endUnits, s.work);
    return CountBefore(s.work, endUnits);
}

size_t TttrGenerator::MakeSliceAhead(RunState& s, uint64_t endUnits) {
    if (!ahead_.Running()) {
        ahead_.Start(s.sources, s.doneUnits, sliceUnits_);
        s.producedUnits = s.sourcesFrom = s.doneUnits;
        CopyInto(s.workBefore, s.work);
    }
    while (s.producedUnits < endUnits) {
        std::unique_ptr<SourceAhead::Slice> slice = ahead_.Take();
        CopyInto(s.workBefore, s.work);
        std::swap(s.sources, slice->before);
        s.sourcesFrom = slice->from;
        MergeEvents(s.work, slice->events, merged_);
        s.producedUnits = slice->to;
        ahead_.Recycle(std::move(slice));
    }
    return CountBefore(s.work, endUnits);
}

// The sources and the events not yet due as if every slice up to s.doneUnits had been
// made here: the last slice taken is made again from its start, up to s.doneUnits.
void TttrGenerator::StopAhead(RunState& s) {
    if (!ahead_.Running()) return;
    ahead_.Stop();
    std::swap(s.work, s.workBefore);
    if (s.sourcesFrom < s.doneUnits) s.sources.Produce(s.sourcesFrom, s.doneUnits, s.work);
    EraseBefore(s.work, s.doneUnits);
    s.producedUnits = s.sourcesFrom = s.doneUnits;
}

size_t TttrGenerator::WriteSlice(RunState& s, size_t due, uint64_t endUnits, uint32_t* out) const {
    const size_t n = s.pipe.Push(s.work.Data(), due, endUnits, out);
    s.work.EraseFront(due);
    s.doneUnits = endUnits;
    s.records += n;
    return n;
}

void TttrGenerator::RunUntil(RunState& s, uint64_t endUnits, std::vector<uint32_t>& out) const {
    while (s.doneUnits < endUnits) {
        const uint64_t end = SliceEnd(s.doneUnits, sliceUnits_, endUnits);
        const size_t due = MakeSlice(s, end);
        const size_t before = out.size();
        out.resize(before + s.pipe.Bound(due, end));
        out.resize(before + WriteSlice(s, due, end, out.data() + before));
    }
}

// The counting time, and in T3 the syncs (no events there, but the filter's sync input).
FilterCounts TttrGenerator::WithSyncCount(FilterCounts counts, double countedNs) const {
    counts.countedNs = countedNs;
    if (config_.t3 && config_.syncPeriodPs > 0) {
        counts.in[0] = counts.out[0] =
            static_cast<uint64_t>(countedNs * 1000.0 / config_.syncPeriodPs);
    }
    return counts;
}

void TttrGenerator::Generate(double durationNs, std::vector<uint32_t>& out) {
    FilterCounts counts;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Active() || durationNs <= 0) return;
        StopAhead(run_);
        run_.nowPs += durationNs * 1000.0;
        RunUntil(run_, Units(run_.nowPs), out);
        counts = WithSyncCount(run_.pipe.Counts(), run_.nowPs / 1000.0);
    }
    if (control_) control_->ReportCounts(counts);
}

// The lock is taken a slice at a time, so that a run's start (under the instrument's
// lock) never waits for more than one slice. A slice's records go straight to `out`
// when they fit; the rest of one that does not fit waits for the next call.
size_t TttrGenerator::Stream(double untilNs, uint32_t* out, size_t maxRecords) {
    FilterCounts counts;
    size_t done = 0;
    for (;;) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Active()) return done;
        if (streamPos_ < streamBuffer_.Size()) {
            const size_t n = std::min(maxRecords - done, streamBuffer_.Size() - streamPos_);
            std::memcpy(out + done, streamBuffer_.Data() + streamPos_, n * sizeof(uint32_t));
            streamPos_ += n;
            done += n;
        }
        const uint64_t until = Units(untilNs * 1000.0);
        if (done == maxRecords || run_.doneUnits >= until) {
            counts = WithSyncCount(run_.pipe.Counts(),
                                   static_cast<double>(run_.doneUnits) * baseResPs_ / 1000.0);
            break;
        }
        const uint64_t end = SliceEnd(run_.doneUnits, sliceUnits_, until);
        const size_t due = AheadPays() ? MakeSliceAhead(run_, end) : MakeSlice(run_, end);
        const size_t bound = run_.pipe.Bound(due, end);
        if (maxRecords - done >= bound) {
            done += WriteSlice(run_, due, end, out + done);
        } else {
            streamBuffer_.Resize(bound);
            streamBuffer_.Resize(WriteSlice(run_, due, end, streamBuffer_.Data()));
            streamPos_ = 0;
        }
    }
    if (control_) control_->ReportCounts(counts);
    return done;
}

// Past a FIFO overflow: every source starts afresh at `ns` (the pulses are memoryless),
// and the record path forgets what it held.
void TttrGenerator::SkipTo(double ns) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Active()) return;
    streamBuffer_.Clear();
    streamPos_ = 0;
    const uint64_t to = Units(ns * 1000.0);
    if (to <= run_.doneUnits) return;
    RunState& s = run_;
    StopAhead(s);
    EraseBefore(s.work, to);
    s.sources.SkipTo(to);
    s.pipe.SkipTo(to);
    s.doneUnits = to;
    s.nowPs = std::max(s.nowPs, static_cast<double>(to) * baseResPs_);
}

double TttrGenerator::StreamedNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<double>(run_.doneUnits) * baseResPs_ / 1000.0;
}

double TttrGenerator::RecordsPerNs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_.records >= kLearnedAfter && run_.doneUnits > 0)
        return static_cast<double>(run_.records) /
               (static_cast<double>(run_.doneUnits) * baseResPs_ / 1000.0);
    return ExpectedRecordsPerNs();
}

// Before the stream has shown its rate: the pulses that become records.
double TttrGenerator::ExpectedRecordsPerNs() const {
    if (!Active()) return 0;
    double hz = 0;
    if (!config_.t3 && config_.recordSync && options_.syncHz > 0) hz += options_.syncHz / divider_;
    for (int c = 0; c < 2; ++c) {
        if (!channelOn_[c]) continue;
        hz += options_.syncHz > 0 ? std::min(options_.channelHz[c], options_.syncHz)
                                  : (config_.t3 ? 0 : options_.channelHz[c]);
    }
    for (int k = 0; k < 4; ++k) {
        if ((settings_.markerEnables >> k) & 1) hz += options_.markerHz[k];
    }
    return std::max(hz * 1e-9, 1e-6);
}

// A fresh run of whole overflow periods until the block holds enough records.
void TttrGenerator::BuildBlockLocked() {
    blockBuilt_ = true;
    block_.clear();
    RunState s;
    StartState(s);
    if (config_.t3 && config_.syncPeriodPs <= 0) return;  // no sync, no T3 records
    uint64_t periods = 0;
    uint64_t end = 0;
    while (block_.size() < options_.blockRecords && periods < kMaxBlockPeriods) {
        ++periods;
        if (config_
                .t3) {  // the time of the sync that overflows the counter (as the pipeline has it)
            end = static_cast<uint64_t>(static_cast<double>(periods * kT3Period) *
                                        (config_.syncPeriodPs / config_.baseResPs));
        } else {
            end = periods * kT2Period;
        }
        RunUntil(s, end, block_);
    }
    const size_t before = block_.size();
    block_.resize(before + 2);
    block_.resize(before + s.pipe.EndBlock(end, block_.data() + before));
    blockCounts_ = WithSyncCount(s.pipe.Counts(), static_cast<double>(end) * baseResPs_ / 1000.0);
}

std::vector<uint32_t> TttrGenerator::Block() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!blockBuilt_ && Active()) BuildBlockLocked();
    return block_;
}

size_t TttrGenerator::Fill(uint32_t* out, size_t maxRecords) {
    FilterCounts counts;
    bool report = false;
    size_t done = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Active()) return 0;
        if (!blockBuilt_) {
            BuildBlockLocked();
            counts = blockCounts_;
            report = true;
        }
        if (block_.empty()) return 0;
        while (done < maxRecords) {
            const size_t n = std::min(maxRecords - done, block_.size() - blockPos_);
            std::memcpy(out + done, block_.data() + blockPos_, n * sizeof(uint32_t));
            done += n;
            blockPos_ = (blockPos_ + n) % block_.size();
        }
    }
    if (report && control_) control_->ReportCounts(counts);
    return done;
}

}  // namespace sim
