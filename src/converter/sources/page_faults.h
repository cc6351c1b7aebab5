// The pages of a large block, mapped ahead on several threads. A block of tens of megabytes is
// a mapping of its own, whose pages the system maps one fault at a time as they are first
// written; on a virtual machine a fault costs far more than the 4 KiB it maps (about 0.6 ms a
// MiB where this was measured, most of the reading and filling of a 4096 x 4096 picture). Mapped
// ahead, in parts side by side, the faults go by several times faster, and the bytes are the
// same.
#pragma once

#include <cstddef>

// Has the system map the pages of the `size` bytes at `start` for writing, on several threads,
// where it can (Linux); elsewhere, or for a small block, does nothing. Precondition: the bytes
// are allocated and writable (a vector's reserved capacity among them).
void map_pages_ahead(void* start, size_t size);

// Asks the system to back the whole 2 MiB pages of the `size` bytes at `start` with huge pages
// where it gives them (Linux's transparent huge pages, when set to "madvise"): a large block is
// then a few hundred page faults instead of tens of thousands, each of which costs as much as
// the zeroing of its page. Nothing else changes; a system that cannot, or will not, ignores it.
void advise_huge_pages(void* start, size_t size);

// Gives the whole pages of bytes start[0 .. size - 1], a part of a block that holds nothing any
// more, back to the system; they read as zeros when next touched. Does nothing where the system
// has no such call.
void release_pages(void* start, size_t size);
