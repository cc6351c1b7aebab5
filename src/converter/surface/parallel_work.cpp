#include "parallel_work.h"

#include <atomic>
#include <cstdlib>  // which C library this is: __GLIBC__
#include <exception>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if VORN_HAVE_THREADS
#include <system_error>
#include <thread>
#endif

unsigned work_threads()
{
#if VORN_HAVE_THREADS
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : processors < 8 ? processors : 8;
#else
    return 1;
#endif
}

void run_pieces(size_t count, const std::function<void(size_t)>& work)
{
    std::vector<std::exception_ptr> failures(count);
    std::atomic<size_t> next{0};
    const auto take_pieces = [&]() {
        for (size_t k = next++; k < count; k = next++) {
            try {
                work(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        }
    };
    const size_t threads = count < work_threads() ? count : work_threads();
#if VORN_HAVE_THREADS
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(take_pieces);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those there are take every piece
        }
    }
    take_pieces();
    for (std::thread& helper : helpers) helper.join();
#if defined(__GLIBC__)
    // Each thread had a heap of its own, which keeps what was freed in it resident: handed
    // back, it does not add to the peak of the stages after.
    if (!helpers.empty()) malloc_trim(0);
#endif
#else
    (void)threads;
    take_pieces();
#endif
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
