#include "memory_release.h"

#include <cstdlib>  // which C library this is: __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void release_large_blocks()
{
#if defined(__GLIBC__)
    // The allocator's own starting threshold, fixed: setting it stops its raising.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
