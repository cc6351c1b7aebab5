// A room of a terrain as the simplifier takes it: vorn-terrain writes a room's vertices row by
// row over an even grid, x running along the columns and z along the rows, both by the same
// spacing (the scale, negative when the terrain is turned half round), and its triangles as
// halves of the grid's squares.
#pragma once

#include "height_simplifier.h"
#include "terrain.h"

#include <string>

// Sets `grid` to the heights (the y values) and triangles of `room`, sample n * columns + j
// being the room's vertex of that number. The columns are the vertices before z first changes.
// Returns false with `what` set when the room is no such grid or its triangles are no halves
// of its squares. Precondition: `room` is one of terrain.rooms.
bool room_height_grid(const Terrain& terrain, const TerrainRoom& room, HeightGrid* grid,
                      std::string* what);

// The same, but sets `squares` to the room's full mesh square by square and leaves
// grid->triangles empty: a grid room's squares as the terrain holds them, a general room's
// classified from its triangles, once.
bool room_squares(const Terrain& terrain, const TerrainRoom& room, HeightGrid* grid,
                  GridSquares* squares, std::string* what);

// The same as a field that the simplifier reads: a grid room's heights and squares where the
// terrain holds them, without a copy; another room's in `grid` and `squares`, to which `field`
// then points.
bool room_field(const Terrain& terrain, const TerrainRoom& room, HeightField* field,
                HeightGrid* grid, GridSquares* squares, std::string* what);
