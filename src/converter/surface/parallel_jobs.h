// Jobs run side by side on the machine's threads, where the C++ library has threads (MinGW's
// win32 thread model has none: there they run one after another, with the same results).
#pragma once

#include <cstddef>
#include <functional>

// Runs job(k) for every k below `count`, on up to `threads` threads (0: as many as the machine
// has), and returns when all have run. Precondition: the jobs may run at the same time.
void run_jobs(size_t count, int threads, const std::function<void(size_t)>& job);
