// Turns a picture into terrain: every pixel a sample, its alpha less 127 the height (0 is a
// hole), its colour the sample's, the picture cut into rooms x rooms rooms.
//
// As drawn (the default): sample (c, r), column c from the left and row r from the top, lies
// at x = scale * (c - origin_x), z = scale * (r - origin_y), so the top row lies towards -z
// and a y-up top view shows the picture as drawn. Room boundaries fall on samples: along a side
// of N samples, room k spans samples k * (N - 1) / R to (k + 1) * (N - 1) / R, so rooms differ
// by one sample at most and neighbours share their edge samples.
//
// With the tool's axes: the samples, rooms, positions, colours and texture coordinates that
// vorn-terrain writes into its geometry and material files for the same options, as they read
// back: z runs along the stored rows, which start at the picture's bottom, and rooms are cut
// by the tool's rules, askew where the room count does not divide a side.
#pragma once

#include "picture_reader.h"
#include "terrain.h"

struct PictureOptions {
    double scale = 0;         // the spacing of the samples; 0: 512 / the picture's larger side,
                              // or with the tool's axes its default of 16
    int rooms = 1;            // rooms per side, 1 to 100
    bool clockwise = false;   // triangles wound clockwise seen from above
    double texture_s = 128;   // s runs from 0 to this along each room's sample rows
    double texture_t = 128;   // t runs from 0 to this down its sample rows
    bool tool_axes = false;   // vorn-terrain's axes, origin and rooms
};

// Where picture pixels lie in the terrain: the sample at column c and row r (from the top
// left) lies at x = step_x * (c - origin_x), z = step_z * (r - origin_y).
struct PictureFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    double origin_x = 0;
    double origin_y = 0;
    double step_x = 0;
    double step_z = 0;
};

// The scale `options` gives for `picture`. Precondition: the picture has pixels.
double picture_scale(const Picture& picture, const PictureOptions& options);

// Fills `terrain`, which must be empty, with `picture`'s rooms, grid rooms of one sample per
// pixel; sets `frame`. Precondition: picture.unusable is empty.
void picture_terrain(const Picture& picture, const PictureOptions& options, Terrain* terrain,
                     PictureFrame* frame);

// As picture_terrain, and lets go of `picture`'s pixels (leaving its rgba empty) once they are
// in the terrain and before its squares are made, so that the pixels and the whole record are
// never held at once. Precondition: picture->unusable is empty.
void picture_terrain_taking_pixels(Picture* picture, const PictureOptions& options,
                                   Terrain* terrain, PictureFrame* frame);
