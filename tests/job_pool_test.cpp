// The waiting threads of a job pool: every job of every round once, no two jobs at the same
// time on one thread number, and a throwing job's exception back to the caller.
#include "job_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(JobPool, RoundsRunEveryJobOnceOnThreadsOfTheirOwn)
{
    for (const int threads : {1, 4}) {
        JobPool pool;
        start_job_pool(&pool, threads);
        const int numbers = job_pool_threads(pool);
        ASSERT_GE(numbers, 1);
        ASSERT_LE(numbers, threads);
        std::vector<std::atomic<int>> in_use(static_cast<size_t>(numbers));
        std::atomic<int> clashes{0};
        // Rounds of many sizes, some of them a single job, in quick succession as a
        // simplification has them, and now and then after a pause long enough for the waiting
        // threads to fall asleep.
        for (int round = 0; round < 3000; ++round) {
            if (round % 1000 == 999) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const size_t count = size_t(round % 9);
            std::vector<int> runs(count, 0);
            run_pool_jobs(&pool, count, [&](size_t k, int thread) {
                if (thread < 0 || thread >= numbers || in_use[size_t(thread)].exchange(1) != 0)
                    ++clashes;
                runs[k] += 1;
                if (thread >= 0 && thread < numbers) in_use[size_t(thread)] = 0;
            });
            ASSERT_EQ(runs, std::vector<int>(count, 1)) << threads << " threads, round " << round;
        }
        EXPECT_EQ(clashes, 0) << threads << " threads";
    }
}

TEST(JobPool, TheLowestThrowingJobsExceptionReachesTheCaller)
{
    JobPool pool;
    start_job_pool(&pool, 4);
    for (int round = 0; round < 50; ++round) {
        try {
            run_pool_jobs(&pool, 16, [](size_t k, int) {
                if (k == 5 || k == 11) throw std::runtime_error(std::to_string(k));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "5");
        }
    }
    // The pool still runs rounds after one that threw.
    std::vector<int> runs(8, 0);
    run_pool_jobs(&pool, runs.size(), [&](size_t k, int) { runs[k] = 1; });
    EXPECT_EQ(runs, std::vector<int>(8, 1));
}
