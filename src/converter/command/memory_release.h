// How the program's memory goes back to the system. A conversion's stages each take arrays of a
// few bytes a sample and let them go before the next stage takes its own; the C library's
// allocator, by default, raises the size from which it maps a block of its own as it sees such
// blocks freed, and then keeps later blocks of that size in its heap when they are freed, where
// they stay resident: on a 4096 x 4096 picture that was a quarter of the peak memory.
#pragma once

// Makes every block of 4 MiB or more a mapping of its own, given back to the system when it
// is freed, for the rest of the run. Call before the first large allocation. Does nothing with
// a C library that has no such setting.
void release_large_blocks();
