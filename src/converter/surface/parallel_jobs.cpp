/*
 * Shares job numbers out through one atomic counter to the calling thread and its helpers, or
 * loops over them in order.
 */
#include "parallel_jobs.h"

#ifdef VORN_HAVE_THREADS
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#endif

void run_jobs(size_t count, int threads, const std::function<void(size_t)>& job)
{
#ifdef VORN_HAVE_THREADS
    size_t workers = threads > 0 ? size_t(threads) : size_t(std::thread::hardware_concurrency());
    // hardware_concurrency may give 0; raised to 1, it leads to the plain loop below.
    workers = std::max<size_t>(1, std::min(workers, count));
    if (workers > 1) {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t k; (k = next.fetch_add(1)) < count;) job(k);
        };
        std::vector<std::thread> pool;
        // Counts from 1 because the caller works too: 4 workers start 3 threads.
        for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
        for (std::thread& thread : pool) thread.join();
        return;
    }
#else
    (void)threads;
#endif
    for (size_t k = 0; k < count; ++k) job(k);
}
