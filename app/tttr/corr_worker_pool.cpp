#include "corr_worker_pool.h"

#include <algorithm>
#include <system_error>

namespace {
constexpr size_t kMaxOpenBatches = 16;  // reserved once: a push never allocates
}

CorrWorkerPool::CorrWorkerPool(int workers, void (*onStart)()) {
    batches_.reserve(kMaxOpenBatches);
    threads_.reserve(static_cast<size_t>(std::max(1, workers)));
    for (int i = 0; i < std::max(1, workers); ++i) {
        try {
            threads_.emplace_back([this, onStart] { WorkerLoop(onStart); });
        } catch (const std::system_error&) {
            break;  // fewer workers: the callers run the rest of the jobs themselves
        }
    }
}

CorrWorkerPool::~CorrWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

CorrWorkerPool::Batch* CorrWorkerPool::FirstOpenBatch() {
    for (Batch* b : batches_)
        if (b->next < b->jobs) return b;
    return nullptr;
}

bool CorrWorkerPool::RunOneJob(Batch& batch, std::unique_lock<std::mutex>& lock) {
    if (batch.next >= batch.jobs) return false;
    const int index = batch.next++;
    if (batch.next == batch.jobs && batch.listed) {  // every job taken: nobody needs to find it
        batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
        batch.listed = false;
    }
    lock.unlock();
    batch.run(batch.context, index);
    lock.lock();
    // The batch lives until its caller has seen this, so it is touched here for the last time.
    if (++batch.done == batch.jobs) finished_.notify_all();
    return true;
}

void CorrWorkerPool::RunBatch(int jobs, void (*run)(void*, int), void* context) {
    if (jobs <= 0) return;
    Batch batch{run, context, jobs};
    std::unique_lock<std::mutex> lock(mutex_);
    if (jobs > 1 && batches_.size() < kMaxOpenBatches) {
        batches_.push_back(&batch);
        batch.listed = true;
        work_.notify_all();
    }
    while (RunOneJob(batch, lock)) {
    }
    finished_.wait(lock, [&batch] { return batch.done == batch.jobs; });
}

void CorrWorkerPool::WorkerLoop(void (*onStart)()) {
    if (onStart != nullptr) onStart();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Batch* batch = nullptr;
        work_.wait(lock, [&] { return stop_ || (batch = FirstOpenBatch()) != nullptr; });
        if (stop_) return;
        RunOneJob(*batch, lock);
    }
}
