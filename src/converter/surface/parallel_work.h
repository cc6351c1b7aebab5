// Independent pieces of work spread over threads: the rooms of a terrain, the blocks of a grid.
// Each piece writes only its own results, so that what comes out is the same whatever the
// number of threads and whichever thread takes which piece.
#pragma once

#include <cstddef>
#include <functional>

// How many threads run_pieces uses at most: the processor's, up to 8, or 1 where the build has
// no threads.
unsigned work_threads();

// Calls work(k) once for each k from 0 to count - 1, on up to work_threads() threads at once,
// each thread taking the next k not taken yet; returns when every call has returned. A call
// must not depend on another. When calls throw, the exception of the lowest such k is thrown
// here, after all calls have ended.
void run_pieces(size_t count, const std::function<void(size_t)>& work);
