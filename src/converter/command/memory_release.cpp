#include "memory_release.h"

#include <cstdlib>  // which C library this is: __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void release_large_blocks()
{
#if defined(__GLIBC__)
    // Fixed, which stops its raising: a block of a large picture's samples is a mapping of its
    // own, while the smaller blocks of a small one are reused from the heap without new page
    // faults.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}
