#include "page_faults.h"

#include "parallel_jobs.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Blocks smaller than this are left to fault as they are written: a few faults cost less than
// the threads.
constexpr size_t SMALLEST_BLOCK = size_t(8) << 20;

// The part that each job maps, and the most threads: beyond four, the faults of one process
// wait on each other.
constexpr size_t PART = size_t(4) << 20;
constexpr int THREADS = 4;

}  // namespace

void map_pages_ahead(void* start, size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (size < SMALLEST_BLOCK) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Whole pages within the block only: the pages at its ends may hold other blocks' bytes.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) / page * page;
    if (end <= first) return;
    advise_huge_pages(reinterpret_cast<void*>(first), end - first);
    const size_t parts = (end - first + PART - 1) / PART;
    run_jobs(parts, THREADS, [first, end](size_t k) {
        const uintptr_t from = first + k * PART;
        const uintptr_t to = end - from < PART ? end : from + PART;
        // A failure (a kernel without it, no memory to spare now) leaves the pages to fault
        // as they are written, as they would have.
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
#else
    (void)start;
    (void)size;
#endif
}

void advise_huge_pages(void* start, size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t HUGE_PAGE = uintptr_t(2) << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(HUGE_PAGE - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}

void release_pages(void* start, size_t size)
{
#if defined(__linux__) && defined(MADV_DONTNEED)
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) / page * page;
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)start;
    (void)size;
#endif
}
