#include "parallel_jobs.h"

#include <atomic>
#include <cstdlib>  // which C library this is: __GLIBC__
#include <exception>
#include <vector>

// Under a sanitizer the heap is the sanitizer's, and glibc's own, which malloc_trim walks, is
// never set up: two first trims at once (the textures' jobs beside the simplifier's) read it
// half made.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_SANITIZER_HEAP 1
#endif
#if defined(__GLIBC__) && !defined(VORN_SANITIZER_HEAP)
#define VORN_TRIM_HEAPS 1
#include <malloc.h>
#endif
#ifdef VORN_HAVE_THREADS
#include <thread>
#endif

void run_jobs(size_t count, int threads, const std::function<void(size_t)>& job)
{
    std::vector<std::exception_ptr> failures(count);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < count;) {
            try {
                job(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        }
    };
#ifdef VORN_HAVE_THREADS
    size_t workers = threads > 0 ? size_t(threads) : size_t(std::thread::hardware_concurrency());
    workers = workers < count ? workers : count;
    std::vector<std::thread> pool;
    for (size_t w = 1; w < workers; ++w) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            // No more threads to be had, or no memory for one or for its place in the pool:
            // those there are run every job. Let through, this would end the process with
            // threads still running.
            break;
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
#if defined(VORN_TRIM_HEAPS)
    // Each thread had a heap of its own, which keeps what was freed in it resident: handed
    // back, it does not add to the peak of the stages after.
    if (!pool.empty()) malloc_trim(0);
#endif
#else
    (void)threads;
    work();
#endif
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

void run_beside(const std::function<void()>& main, const std::function<void()>& side)
{
    std::exception_ptr side_failure;
    const auto run_side = [&] {
        try {
            side();
        } catch (...) {
            side_failure = std::current_exception();
        }
    };
#ifdef VORN_HAVE_THREADS
    std::thread thread;
    try {
        thread = std::thread(run_side);
    } catch (const std::exception&) {
        run_side();  // no thread to be had, or no memory for one: one after the other
    }
    std::exception_ptr main_failure;
    try {
        main();
    } catch (...) {
        main_failure = std::current_exception();
    }
    if (thread.joinable()) thread.join();
    if (main_failure) std::rethrow_exception(main_failure);
#else
    run_side();
    main();
#endif
    if (side_failure) std::rethrow_exception(side_failure);
}
