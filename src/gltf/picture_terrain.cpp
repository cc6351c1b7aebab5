#include "picture_terrain.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr double TOOL_SCALE = 16;  // vorn-terrain's default

// The corners of the square whose far corner is sample (n, j) of a room, as room-local vertex
// numbers: cc (n, j), cp (n, j - 1), pc (n - 1, j), pp (n - 1, j - 1).
enum Corner { CC, CP, PC, PP };

// The triangles of a square, by winding, as vorn-terrain writes them: a full square split from
// pp to cc, and a square with one empty corner, by that corner.
constexpr Corner FULL_SQUARE[2][2][3] = {
    {{CC, PC, PP}, {PP, CP, CC}},
    {{PP, PC, CC}, {CC, CP, PP}},
};
constexpr Corner ONE_EMPTY_CORNER[2][4][3] = {
    {{PP, CP, PC}, {PP, CC, PC}, {PP, CP, CC}, {PC, CP, CC}},
    {{PP, PC, CP}, {PP, PC, CC}, {PP, CC, CP}, {PC, CC, CP}},
};

// `value` as the geometry and material files print it ("%f") and the reader reads it back.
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

// The values of one texture axis of a room of `count` samples: end * k / (count - 1); a single
// sample has 0.
std::vector<float> texture_axis(double end, uint32_t count)
{
    std::vector<float> values(count, 0.0f);
    for (uint32_t k = 0; count > 1 && k < count; ++k)
        values[k] = as_printed((end * k + 0.0) / double(count - 1));  // never -0
    return values;
}

// One room being filled: its samples are added row by row, L to a row.
struct RoomBuilder {
    Terrain* terrain;
    const float* colour_of;  // 256 values: a colour byte as its Kd value reads back
    uint32_t row_length;     // L
    uint32_t rows;           // Q
    std::vector<uint8_t> alpha;  // per sample of the room: 0 is a hole
};

void start_room(RoomBuilder* room, int number, uint32_t row_length, uint32_t rows)
{
    Terrain& terrain = *room->terrain;
    const uint64_t first = terrain.positions.size() / 3;
    terrain.rooms.push_back(TerrainRoom{"room_" + std::to_string(number), 0, first,
                                        row_length * rows, first, terrain.corners.size(), 0});
    room->row_length = row_length;
    room->rows = rows;
    room->alpha.clear();
}

// Adds a sample at (x, z) with the pixel `rgba` (four bytes, or all 0 outside the picture).
void add_sample(RoomBuilder* room, float x, float z, const uint8_t* rgba)
{
    Terrain& terrain = *room->terrain;
    terrain.positions.insert(terrain.positions.end(), {x, float(int(rgba[3]) - 127), z});
    terrain.colours.insert(terrain.colours.end(), {room->colour_of[rgba[0]],
                                                   room->colour_of[rgba[1]],
                                                   room->colour_of[rgba[2]]});
    room->alpha.push_back(rgba[3]);
}

// Adds the room's texture coordinates and triangles once all its samples are in.
void finish_room(RoomBuilder* room, const PictureOptions& options)
{
    Terrain& terrain = *room->terrain;
    const uint32_t L = room->row_length, Q = room->rows;
    const std::vector<float> s = texture_axis(options.texture_s, L);
    const std::vector<float> t = texture_axis(options.texture_t, Q);
    for (uint32_t n = 0; n < Q; ++n)
        for (uint32_t j = 0; j < L; ++j) terrain.texcoords.insert(terrain.texcoords.end(), {s[j], t[n]});

    const int winding = options.clockwise ? 1 : 0;
    TerrainRoom& record = terrain.rooms.back();
    for (uint32_t n = 1; n < Q; ++n) {
        for (uint32_t j = 1; j < L; ++j) {
            const uint32_t corner[4] = {n * L + j, n * L + j - 1, (n - 1) * L + j,
                                        (n - 1) * L + j - 1};
            const bool occupied[4] = {room->alpha[corner[CC]] != 0, room->alpha[corner[CP]] != 0,
                                      room->alpha[corner[PC]] != 0, room->alpha[corner[PP]] != 0};
            const int count = occupied[0] + occupied[1] + occupied[2] + occupied[3];
            if (count < 3) continue;
            const auto add = [&](const Corner(&triangle)[3]) {
                for (const Corner k : triangle) terrain.corners.push_back(corner[k]);
                record.corner_count += 3;
            };
            if (count == 4) {
                add(FULL_SQUARE[winding][0]);
                add(FULL_SQUARE[winding][1]);
            } else {
                int empty = CC;
                while (occupied[empty]) ++empty;
                add(ONE_EMPTY_CORNER[winding][empty]);
            }
        }
    }
}

// vorn-terrain's rooms: R bands of B = W * H / R pixels of the stored (bottom-up) pixel array,
// each cut into R room columns of C = W / R columns; a room takes one sample row and column
// beyond its share. Sample (n, j) of room (r, c) is stored pixel r * B + n * W + c * C + j,
// placed at column c * C + j and stored row (r * B + n * W) / W; a sample outside the picture
// takes all bytes 0.
void tool_rooms(const Picture& picture, const PictureOptions& options, double scale,
                RoomBuilder* room)
{
    const int64_t W = picture.width, H = picture.height, R = options.rooms;
    const int64_t C = W / R, B = W * H / R;
    const uint32_t L = uint32_t(R == 1 ? W : C + 1), Q = uint32_t(R == 1 ? H : H / R + 1);
    static const uint8_t outside[4] = {0, 0, 0, 0};
    for (int64_t r = 0; r < R; ++r) {
        for (int64_t c = 0; c < R; ++c) {
            start_room(room, int(r * R + c + 1), L, Q);
            for (int64_t n = 0; n < Q; ++n) {
                const int64_t row_start = r * B + n * W;
                const float z = place(scale, row_start / W - picture.origin_y);
                for (int64_t j = 0; j < L; ++j) {
                    const int64_t column = c * C + j;
                    const int64_t stored = row_start + column;
                    const float x = place(scale, column - picture.origin_x);
                    if (column >= W || stored >= W * H) {
                        add_sample(room, x, z, outside);
                        continue;
                    }
                    // Stored pixel P lies in the picture's row H - 1 - P / W from the top.
                    const int64_t top_row = H - 1 - stored / W;
                    add_sample(room, x, z,
                               picture.rgba.data() + 4 * size_t(top_row * W + stored % W));
                }
            }
            finish_room(room, options);
        }
    }
}

// The first sample of room k of `rooms` along a side of `samples`; k = rooms gives the last.
int64_t room_start(int64_t samples, int64_t rooms, int64_t k)
{
    return k * (samples - 1) / rooms;
}

void drawn_rooms(const Picture& picture, const PictureOptions& options, double scale,
                 RoomBuilder* room)
{
    const int64_t W = picture.width, H = picture.height, R = options.rooms;
    for (int64_t r = 0; r < R; ++r) {
        const int64_t top = room_start(H, R, r), bottom = room_start(H, R, r + 1);
        for (int64_t c = 0; c < R; ++c) {
            const int64_t left = room_start(W, R, c), right = room_start(W, R, c + 1);
            start_room(room, int(r * R + c + 1), uint32_t(right - left + 1),
                       uint32_t(bottom - top + 1));
            for (int64_t row = top; row <= bottom; ++row) {
                const float z = place(scale, row - picture.origin_y);
                for (int64_t column = left; column <= right; ++column)
                    add_sample(room, place(scale, column - picture.origin_x), z,
                               picture.rgba.data() + 4 * size_t(row * W + column));
            }
            finish_room(room, options);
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
    float colour_of[256];
    for (int byte = 0; byte < 256; ++byte) colour_of[byte] = as_printed(byte / 255.0);
    const double scale = picture_scale(picture, options);
    const uint64_t samples = uint64_t(picture.width) * picture.height;
    terrain->positions.reserve(3 * samples);
    terrain->colours.reserve(3 * samples);
    terrain->texcoords.reserve(2 * samples);
    terrain->corners.reserve(6 * samples);
    RoomBuilder room{terrain, colour_of, 0, 0, {}};
    frame->width = picture.width;
    frame->height = picture.height;
    frame->origin_x = picture.origin_x;
    frame->step_x = scale;
    if (options.tool_axes) {
        // z = scale * (stored row - origin_y), the stored row being height - 1 - r.
        tool_rooms(picture, options, scale, &room);
        frame->origin_y = double(picture.height) - 1 - picture.origin_y;
        frame->step_z = -scale;
    } else {
        drawn_rooms(picture, options, scale, &room);
        frame->origin_y = picture.origin_y;
        frame->step_z = scale;
    }
}
