#include "picture_terrain.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr double TOOL_SCALE = 16;  // vorn-terrain's default

// `value` as the geometry file prints it ("%f") and the reader reads it back.
float as_printed(double value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%f", value);
    float read = 0;
    std::from_chars(text, text + length, read);
    return read;
}

// The place of a sample `offset` pixels from the origin: a whole product is never -0, as the
// tool prints it from integers.
float place(double scale, int64_t offset) { return float(scale * double(offset) + 0.0); }

// The values of one texture axis of a room of `count` samples: end * k / (count - 1), never
// -0; a single sample has 0.
void add_texture_axis(double end, uint32_t count, std::vector<float>* values)
{
    for (uint32_t k = 0; k < count; ++k)
        values->push_back(count > 1 ? as_printed((end * k + 0.0) / double(count - 1)) : 0.0f);
}

// Starts grid room `number` of `columns` x `rows` samples at the end of `terrain`.
void start_room(Terrain* terrain, int number, uint32_t columns, uint32_t rows)
{
    TerrainRoom room{"room_" + std::to_string(number), 0, terrain->vertex_count,
                     columns * rows, terrain->vertex_count, 0};
    start_grid_room(*terrain, columns, rows, &room);
    terrain->vertex_count += room.vertex_count;
    terrain->rooms.push_back(room);
}

// Adds a sample with the pixel `rgba` (four bytes, all 0 outside the picture) to the last room.
void add_sample(Terrain* terrain, const uint8_t* rgba)
{
    terrain->heights.push_back(float(int(rgba[3]) - 127));
    // One by one: a range's insert costs more than the three bytes.
    terrain->colour_bytes.push_back(rgba[0]);
    terrain->colour_bytes.push_back(rgba[1]);
    terrain->colour_bytes.push_back(rgba[2]);
}

// Adds the texture coordinates and the squares of the last room once all its samples are in:
// a square is cut as the tool cuts it, by which of its corners have alpha (a height above
// -127).
void finish_room(Terrain* terrain, const PictureOptions& options)
{
    TerrainRoom& room = terrain->rooms.back();
    const uint32_t L = room.columns, Q = room.rows;
    add_texture_axis(options.texture_s, L, &terrain->column_s);
    add_texture_axis(options.texture_t, Q, &terrain->row_t);
    const float* const height = terrain->heights.data() + room.first_sample;
    const auto covered = [&](uint32_t j, uint32_t n) {
        return height[size_t(n) * L + j] != -127.0f;
    };
    for (uint32_t n = 1; n < Q; ++n) {
        for (uint32_t j = 1; j < L; ++j) {
            const bool pp = covered(j - 1, n - 1), pc = covered(j, n - 1),
                       cp = covered(j - 1, n), cc = covered(j, n);
            const uint8_t halves = pp && pc && cp && cc ? FULL_SQUARE_HALVES
                                                        : square_halves_of_cover(pp, pc, cp, cc);
            terrain->squares.push_back(halves);
            room.corner_count += halves == FULL_SQUARE_HALVES ? 6 : halves != 0 ? 3 : 0;
        }
    }
}

// vorn-terrain's rooms: R bands of B = W * H / R pixels of the stored (bottom-up) pixel array,
// each cut into R room columns of C = W / R columns; a room takes one sample row and column
// beyond its share. Sample (n, j) of room (r, c) is stored pixel r * B + n * W + c * C + j,
// placed at column c * C + j and stored row (r * B + n * W) / W; a sample outside the picture
// takes all bytes 0.
void tool_rooms(const Picture& picture, const PictureOptions& options, double scale,
                Terrain* terrain)
{
    const int64_t W = picture.width, H = picture.height, R = options.rooms;
    const int64_t C = W / R, B = W * H / R;
    const uint32_t L = uint32_t(R == 1 ? W : C + 1), Q = uint32_t(R == 1 ? H : H / R + 1);
    static const uint8_t outside[4] = {0, 0, 0, 0};
    for (int64_t r = 0; r < R; ++r) {
        for (int64_t c = 0; c < R; ++c) {
            start_room(terrain, int(r * R + c + 1), L, Q);
            for (int64_t j = 0; j < L; ++j)
                terrain->column_x.push_back(place(scale, c * C + j - picture.origin_x));
            for (int64_t n = 0; n < Q; ++n) {
                const int64_t row_start = r * B + n * W;
                terrain->row_z.push_back(place(scale, row_start / W - picture.origin_y));
                for (int64_t j = 0; j < L; ++j) {
                    const int64_t column = c * C + j;
                    const int64_t stored = row_start + column;
                    if (column >= W || stored >= W * H) {
                        add_sample(terrain, outside);
                        continue;
                    }
                    // Stored pixel P lies in the picture's row H - 1 - P / W from the top.
                    const int64_t top_row = H - 1 - stored / W;
                    add_sample(terrain,
                               picture.rgba.data() + 4 * size_t(top_row * W + stored % W));
                }
            }
            finish_room(terrain, options);
        }
    }
}

// The first sample of room k of `rooms` along a side of `samples`; k = rooms gives the last.
int64_t room_start(int64_t samples, int64_t rooms, int64_t k)
{
    return k * (samples - 1) / rooms;
}

void drawn_rooms(const Picture& picture, const PictureOptions& options, double scale,
                 Terrain* terrain)
{
    const int64_t W = picture.width, H = picture.height, R = options.rooms;
    for (int64_t r = 0; r < R; ++r) {
        const int64_t top = room_start(H, R, r), bottom = room_start(H, R, r + 1);
        for (int64_t c = 0; c < R; ++c) {
            const int64_t left = room_start(W, R, c), right = room_start(W, R, c + 1);
            start_room(terrain, int(r * R + c + 1), uint32_t(right - left + 1),
                       uint32_t(bottom - top + 1));
            for (int64_t column = left; column <= right; ++column)
                terrain->column_x.push_back(place(scale, column - picture.origin_x));
            for (int64_t row = top; row <= bottom; ++row) {
                terrain->row_z.push_back(place(scale, row - picture.origin_y));
                const uint8_t* const pixels = picture.rgba.data() + 4 * size_t(row * W);
                for (int64_t column = left; column <= right; ++column)
                    add_sample(terrain, pixels + 4 * column);
            }
            finish_room(terrain, options);
        }
    }
}

}  // namespace

double picture_scale(const Picture& picture, const PictureOptions& options)
{
    if (options.scale != 0) return options.scale;
    if (options.tool_axes) return TOOL_SCALE;
    return 512.0 / double(std::max(picture.width, picture.height));
}

void picture_terrain(const Picture& picture, const PictureOptions& options, Terrain* terrain,
                     PictureFrame* frame)
{
    const double scale = picture_scale(picture, options);
    // A room takes at most one sample more than its share along each side.
    const uint64_t samples =
        (uint64_t(picture.width) + options.rooms) * (uint64_t(picture.height) + options.rooms);
    terrain->heights.reserve(samples);
    terrain->colour_bytes.reserve(3 * samples);
    terrain->squares.reserve(samples);
    terrain->clockwise = options.clockwise;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->origin_x = picture.origin_x;
    frame->step_x = scale;
    if (options.tool_axes) {
        // z = scale * (stored row - origin_y), the stored row being height - 1 - r.
        tool_rooms(picture, options, scale, terrain);
        frame->origin_y = double(picture.height) - 1 - picture.origin_y;
        frame->step_z = -scale;
    } else {
        drawn_rooms(picture, options, scale, terrain);
        frame->origin_y = picture.origin_y;
        frame->step_z = scale;
    }
}
