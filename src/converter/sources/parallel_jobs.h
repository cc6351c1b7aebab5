// Jobs run side by side on the machine's threads, where the C++ library has threads (MinGW's
// win32 thread model has none: there they run one after another, with the same results): the
// rooms of a terrain, the blocks of a grid. Each job writes only its own results, so that what
// comes out is the same whatever the number of threads and whichever thread takes which job.
#pragma once

#include <cstddef>
#include <functional>

// Runs job(k) for every k below `count`, on up to `threads` threads (0: as many as the machine
// has), each thread taking the next k not taken yet, and returns when all have run. When jobs
// throw, the exception of the lowest such k is thrown here, after every job has ended.
// Precondition: the jobs may run at the same time.
void run_jobs(size_t count, int threads, const std::function<void(size_t)>& job);

// Runs `side` on a thread of its own while `main` runs on the caller's (one after the other
// without threads), and returns when both have run; the exception of `main`, else of `side`,
// is thrown here after both have ended. Unlike run_jobs it leaves the heaps as they are, which
// on a small terrain costs more than the two jobs save: `side` is to free little on its thread.
// Precondition: the two may run at the same time.
void run_beside(const std::function<void()>& main, const std::function<void()>& side);
