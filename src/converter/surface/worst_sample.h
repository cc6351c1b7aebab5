// The worst sample under a triangle of the height simplifier: the candidate farthest in height
// from the triangle's plane. Every triangle that the greedy insertion makes or remakes is
// scanned for it, so that most of the insertion's time is spent here.
//
// A large triangle is scanned block by block: per block of BLOCK_SIDE x BLOCK_SIDE samples a
// plane fitted to its candidates, and how far above and below that plane they lie, bound the
// error of every candidate in the block against any other plane, from the two planes' gap at
// the block's corners. The block with the largest bound is scanned first, and a block whose
// bound stays below the worst error found so far is not scanned at all: on smooth ground, whose
// blocks lie close to their planes, that is nearly all of them.
#pragma once

#include "grid_triangulation.h"
#include "height_simplifier.h"

#include <cstdint>
#include <vector>

// Samples a side of a block.
constexpr uint32_t BLOCK_SIDE = 8;

// A plane fitted to the candidates of a block, and their spread about it.
struct BlockFit {
    float level = 0;    // the plane's height at the block's centre
    float slope_j = 0;  // its rise per column
    float slope_n = 0;  // and per row
    float low = 1;      // the least and the greatest of candidate height - plane over the
    float high = 0;     // block, rounded outwards (-inf and inf past a float); low > high when
                        // the block holds no candidate
};

struct SampleBlocks {
    uint32_t columns = 0;  // blocks along a row of samples, the last one perhaps narrower
    uint32_t rows = 0;     // rows of blocks, the last one perhaps lower
    std::vector<BlockFit> fits;  // row of blocks by row of blocks
};

// A triangle's worst candidate and its vertical error.
struct Worst {
    int32_t sample = -1;  // -1 when no candidate lies beyond the floor
    double error = 0;
};

// Room for the scan of one triangle, kept from triangle to triangle so that it is not taken
// anew each time.
struct ScanSpace {
    std::vector<int64_t> low, high;  // per row of the triangle, its first and last column
    std::vector<uint32_t> blocks;    // the blocks to scan, as block row * columns + block column
    std::vector<double> bounds;      // and the bound of each
};

// The blocks of `grid` with the candidates `candidate` (1 per sample that may become a
// vertex). A candidate that later stops being one leaves them valid.
SampleBlocks sample_blocks(const HeightField& grid, const std::vector<uint8_t>& candidate);

// The candidate under triangle t (inside it or on its boundary) farthest in height from the
// triangle's plane, the first in sample order of equally far ones, when it lies farther than
// `floor` (>= 0); else sample -1. Requires `blocks` made by sample_blocks for `grid` and
// candidates that only have lost ones since, and no vertex of `tr` a candidate.
Worst worst_sample(const GridTriangulation& tr, const HeightField& grid,
                   const std::vector<uint8_t>& candidate, const SampleBlocks& blocks, uint32_t t,
                   double floor, ScanSpace* space);
