#pragma once
// A fixed pool of worker threads for the correlator's counting. A caller hands it a batch
// of independent jobs; the pool's workers and the caller itself run them, and the call
// returns when every job of the batch has ended. Several callers may run batches at the
// same time (the two start groups of a compute pass do). Nothing is allocated per batch.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class CorrWorkerPool {
  public:
    // Starts `workers` threads (at least one); each first calls `onStart` when given.
    explicit CorrWorkerPool(int workers, void (*onStart)() = nullptr);
    ~CorrWorkerPool();
    CorrWorkerPool(const CorrWorkerPool&) = delete;
    CorrWorkerPool& operator=(const CorrWorkerPool&) = delete;

    // Threads that run the jobs of a batch: the workers and the caller.
    int Threads() const { return static_cast<int>(threads_.size()) + 1; }

    // Runs job(0) .. job(jobs - 1), each once, and returns when all have ended.
    template <class Job>
    void Run(int jobs, Job& job) {
        RunBatch(
            jobs, [](void* context, int index) { (*static_cast<Job*>(context))(index); }, &job);
    }

  private:
    struct Batch {
        void (*run)(void*, int);
        void* context;
        int jobs;
        int next = 0;         // the first job nobody has taken (under mutex_)
        int done = 0;         // jobs that have ended (under mutex_)
        bool listed = false;  // in batches_, where the workers find it
    };

    void RunBatch(int jobs, void (*run)(void*, int), void* context);
    // Takes one job of `batch` and runs it; false when none was left. Called with the
    // lock held, returns with it held.
    bool RunOneJob(Batch& batch, std::unique_lock<std::mutex>& lock);
    Batch* FirstOpenBatch();
    void WorkerLoop(void (*onStart)());

    std::mutex mutex_;
    std::condition_variable work_;      // a batch with open jobs arrived, or stop
    std::condition_variable finished_;  // a job ended
    std::vector<Batch*> batches_;       // batches with jobs not yet taken
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
