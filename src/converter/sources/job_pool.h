// Threads kept waiting for many small rounds of jobs, where starting threads for each round
// (as run_jobs does) would cost as much as the jobs: the scans of a simplification's large
// triangles, a few at a time, thousands of times. A round's jobs run on the caller's thread
// and the waiting ones; each job writes only its own results, so that what comes out is the
// same whatever thread takes which job. Without threads in the C++ library (MinGW's win32
// thread model), or with one thread, every job runs on the caller's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

struct JobPoolState;

struct JobPool {
    std::unique_ptr<JobPoolState> state;  // null when the jobs run on the caller's thread
    JobPool();
    ~JobPool();  // ends the waiting threads
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;
};

// Starts threads - 1 waiting threads for `pool` (none for threads <= 1, or where none can be
// had). Requires a pool without threads.
void start_job_pool(JobPool* pool, int threads);

// The threads that run a round of `pool`'s jobs, the caller's among them: at least 1.
int job_pool_threads(const JobPool& pool);

// Runs job(k, thread) for every k below `count`, thread being a number below
// job_pool_threads(pool) that no other job running at the same time has, and returns when
// all have run. When jobs throw, the exception of the lowest such k is thrown here, once every
// job that started has ended. Requires jobs that may run at the same time, and one caller at a time.
void run_pool_jobs(JobPool* pool, size_t count, const std::function<void(size_t, int)>& job);
