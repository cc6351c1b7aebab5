#include "job_pool.h"

#ifdef VORN_HAVE_THREADS
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#endif

#ifdef VORN_HAVE_THREADS
// A waiting thread is awake (spinning on `round`) or asleep. It joins a round only when it was
// awake as the round started: it falls asleep, and rounds start, only under `mutex`, so that
// the caller knows which threads take part, and no thread comes late to a round whose jobs the
// caller has set anew since.
struct JobPoolState {
    std::vector<std::thread> threads;
    std::mutex mutex;  // guards a round's start, `awake`, `wakes` and `ending`
    std::condition_variable wake;
    std::atomic<uint64_t> round{0};  // rounds started
    std::atomic<size_t> next{0};     // the round's next job not taken
    std::atomic<size_t> done{0};     // the round's jobs that have ended
    std::atomic<int> busy{0};        // threads of the round not out of it yet
    size_t count = 0;                // the round's jobs
    const std::function<void(size_t, int)>* job = nullptr;
    int awake = 0;                   // waiting threads not asleep
    uint64_t wakes = 0;              // calls to wake the sleeping ones
    std::exception_ptr failure;      // what the round's lowest job that threw threw
    size_t failed_job = SIZE_MAX;
    std::atomic<bool> ending{false};
};

namespace {

// Spins before sleeping: the rounds of a simplification come microseconds apart, and a sleeping
// thread takes about as long to wake as a job takes.
constexpr int SPINS = 1 << 16;

void pause_a_moment()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Takes and runs the jobs of the current round as thread `thread` until none is left.
void take_jobs(JobPoolState* s, int thread)
{
    for (size_t k; (k = s->next.fetch_add(1, std::memory_order_acq_rel)) < s->count;) {
        try {
            (*s->job)(k, thread);
        } catch (...) {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (k < s->failed_job) s->failure = std::current_exception(), s->failed_job = k;
        }
        s->done.fetch_add(1, std::memory_order_acq_rel);
    }
}

void wait_for_rounds(JobPoolState* s, int thread)
{
    // Counted awake from its start, so it takes part from the first round on, however late
    // it starts.
    uint64_t seen = 0;
    for (;;) {
        uint64_t round = s->round.load(std::memory_order_acquire);
        for (int spin = 0; round == seen && spin < SPINS && !s->ending; ++spin) {
            pause_a_moment();
            round = s->round.load(std::memory_order_acquire);
        }
        if (round == seen) {
            std::unique_lock<std::mutex> lock(s->mutex);
            if (s->ending) return;
            round = s->round.load(std::memory_order_relaxed);
            if (round == seen) {
                --s->awake;
                const uint64_t wakes = s->wakes;
                s->wake.wait(lock, [&] { return s->ending || s->wakes != wakes; });
                if (s->ending) return;
                ++s->awake;
                // The round going on started without this thread.
                seen = s->round.load(std::memory_order_relaxed);
                continue;
            }
        }
        seen = round;
        take_jobs(s, thread);
        s->busy.fetch_sub(1, std::memory_order_acq_rel);
    }
}

}  // namespace
#else
struct JobPoolState {};
#endif

JobPool::JobPool() = default;

JobPool::~JobPool()
{
#ifdef VORN_HAVE_THREADS
    if (!state) return;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ending = true;
    }
    state->wake.notify_all();
    for (std::thread& thread : state->threads) thread.join();
#endif
}

void start_job_pool(JobPool* pool, int threads)
{
#ifdef VORN_HAVE_THREADS
    if (threads <= 1) return;
    pool->state = std::make_unique<JobPoolState>();
    JobPoolState* const s = pool->state.get();
    {
        // Held until every thread is counted: none falls asleep before.
        std::lock_guard<std::mutex> lock(s->mutex);
        for (int t = 1; t < threads; ++t) {
            try {
                s->threads.emplace_back(wait_for_rounds, s, t);
            } catch (const std::exception&) {
                // No more threads to be had, or no memory for one: those there run every job.
                break;
            }
        }
        s->awake = int(s->threads.size());
    }
    if (s->threads.empty()) pool->state.reset();
#else
    (void)pool, (void)threads;
#endif
}

int job_pool_threads(const JobPool& pool)
{
#ifdef VORN_HAVE_THREADS
    return pool.state ? int(pool.state->threads.size()) + 1 : 1;
#else
    (void)pool;
    return 1;
#endif
}

void run_pool_jobs(JobPool* pool, size_t count, const std::function<void(size_t, int)>& job)
{
#ifdef VORN_HAVE_THREADS
    JobPoolState* const s = pool->state.get();
    if (s && count > 1) {
        bool sleepers = false;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->job = &job;
            s->count = count;
            s->next.store(0, std::memory_order_relaxed);
            s->failure = nullptr;
            s->failed_job = SIZE_MAX;
            s->done.store(0, std::memory_order_relaxed);
            s->busy.store(s->awake, std::memory_order_relaxed);
            s->round.fetch_add(1, std::memory_order_release);
            if (s->awake < int(s->threads.size())) {
                sleepers = true;
                ++s->wakes;  // for the rounds after this one
            }
        }
        if (sleepers) s->wake.notify_all();
        take_jobs(s, 0);
        // Every job ended, and every thread of the round out of it, before the next round may
        // set its jobs.
        while (s->done.load(std::memory_order_acquire) < count ||
               s->busy.load(std::memory_order_acquire) != 0)
            pause_a_moment();
        std::exception_ptr failure;
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            failure = s->failure;
        }
        if (failure) std::rethrow_exception(failure);
        return;
    }
#endif
    (void)pool;
    for (size_t k = 0; k < count; ++k) job(k, 0);
}
