#include "normal_texture.h"

#include "parallel_jobs.h"

#include <algorithm>
#include <cmath>

namespace {

// Sets `corners` to the first of the full mesh's triangles of `room`, as room_triangles gives
// them, without making the others (a grid room's whole list is 24 bytes a sample). Precondition:
// the room has a triangle.
void first_triangle(const Terrain& terrain, const TerrainRoom& room, uint32_t* corners)
{
    if (room.columns == 0) {
        for (int k = 0; k < 3; ++k) corners[k] = terrain.corners[room.first_corner + size_t(k)];
        return;
    }
    const uint32_t columns = room.columns;
    const uint8_t* square = terrain.squares.data() + room.first_square;
    for (uint32_t n = 1; n < room.rows; ++n) {
        for (uint32_t j = 1; j < columns; ++j, ++square) {
            if (*square == 0) continue;
            const uint32_t at[4] = {n * columns + j, n * columns + j - 1,
                                    (n - 1) * columns + j, (n - 1) * columns + j - 1};
            uint8_t triangles[4][3];
            square_triangles(*square, terrain.clockwise, triangles);
            for (int k = 0; k < 3; ++k) corners[k] = at[triangles[0][k]];
            return;
        }
    }
}

}  // namespace

FlatFrame flat_frame(const Terrain& terrain, const TerrainRoom& room)
{
    float first[3], second[3];
    room_position(terrain, room, 0, first);
    room_position(terrain, room, 1, second);
    // The grid's spacing, negative when the terrain is turned half round: x and z then fall
    // as the columns and rows count up, and so as u and v grow.
    const float step = second[0] - first[0] < 0 ? -1.0f : 1.0f;
    // A height field's triangles all face the same side, and none is upright: the first one's
    // normal tells up from down.
    uint32_t corners[3] = {0, 0, 0};
    first_triangle(terrain, room, corners);
    float a[3], b[3], c[3];
    room_position(terrain, room, corners[0], a);
    room_position(terrain, room, corners[1], b);
    room_position(terrain, room, corners[2], c);
    const double ux = double(b[0]) - a[0], uz = double(b[2]) - a[2];
    const double vx = double(c[0]) - a[0], vz = double(c[2]) - a[2];
    const float facing = uz * vx - ux * vz < 0 ? -1.0f : 1.0f;
    // MikkTSpace's tangent runs where u grows: +x times the step. Its bitangent runs where the
    // texture's up is, where v falls: -z times the step. glTF's bitangent is the normal cross
    // the tangent times w: (0, facing, 0) x (step, 0, 0) = (0, 0, -facing * step), so w is
    // the facing.
    return FlatFrame{{0.0f, facing, 0.0f}, {step, 0.0f, 0.0f, facing}};
}

namespace {

// The texel byte of a normal's component `component`, from -1 to 1 (beyond it, its end; NaN
// as 1, as std::fmax(-1, std::fmin(1, NaN)) takes it) to 0 to 255, rounded half away from zero
// as std::lround rounds, without its call: v less its whole part is exact for v from 0 to 255.
// No call and no branch: it runs three times a texel, on values that round either way.
inline unsigned char texel_byte(double component)
{
    const double clamped = !(component <= 1.0) ? 1.0 : component < -1.0 ? -1.0 : component;
    const double v = (clamped + 1.0) * 127.5;
    const int whole = int(v);
    return (unsigned char)(whole + int(v - double(whole) >= 0.5));
}

// Sets the texel `texel` (three bytes) to the normal `m` in the frame of tangent `t`,
// bitangent `b` and normal `n`.
inline void put_texel(const float* m, const float* t, const float* b, const float* n,
                      unsigned char* texel)
{
    texel[0] = texel_byte(double(m[0]) * t[0] + double(m[1]) * t[1] + double(m[2]) * t[2]);
    texel[1] = texel_byte(double(m[0]) * b[0] + double(m[1]) * b[1] + double(m[2]) * b[2]);
    texel[2] = texel_byte(double(m[0]) * n[0] + double(m[1]) * n[1] + double(m[2]) * n[2]);
}

}  // namespace

std::vector<unsigned char> normal_texels(const Terrain& terrain, const TerrainNormals& normals,
                                         const TerrainRoom& room, const FlatFrame& frame)
{
    const float* const t = frame.tangent;
    const float* const n = frame.normal;
    // The bitangent, normal x tangent times w.
    const float b[3] = {(n[1] * t[2] - n[2] * t[1]) * t[3], (n[2] * t[0] - n[0] * t[2]) * t[3],
                        (n[0] * t[1] - n[1] * t[0]) * t[3]};
    std::vector<unsigned char> texels(3 * size_t(room.vertex_count));
    if (room.columns == 0) {
        for (uint32_t k = 0; k < room.vertex_count; ++k) {
            float m[3];
            vertex_normal(terrain, normals, room, k, m);
            put_texel(m, t, b, n, &texels[3 * size_t(k)]);
        }
        return texels;
    }
    // A grid room's in bands of rows side by side: some 8192 texels a band, enough for a small
    // room's to spread over the threads, and at least 16 rows, so that the square row that each
    // band's start adds once more is a small part of its work.
    const uint32_t columns = room.columns;
    const uint32_t band = std::max<uint32_t>(16, (1u << 13) / columns);
    run_jobs((room.rows + band - 1) / band, 0, [&](size_t job) {
        const uint32_t first = uint32_t(job) * band;
        normal_texel_rows(terrain, normals, room, frame, first, std::min(room.rows, first + band),
                          &texels[3 * size_t(first) * columns]);
    });
    return texels;
}

void normal_texel_rows(const Terrain& terrain, const TerrainNormals& normals,
                       const TerrainRoom& room, const FlatFrame& frame, uint32_t first,
                       uint32_t end, unsigned char* out)
{
    const float* const t = frame.tangent;
    const float* const n = frame.normal;
    const float b[3] = {(n[1] * t[2] - n[2] * t[1]) * t[3], (n[2] * t[0] - n[0] * t[2]) * t[3],
                        (n[0] * t[1] - n[1] * t[0]) * t[3]};
    // Row by row, so that each triangle's face normal is found once (sample by sample, each is
    // found for each of its corners) and no array of 12 bytes a sample is held.
    const uint32_t columns = room.columns;
    NormalRows rows;
    start_normal_rows_at(terrain, normals, room, first, &rows);
    for (uint32_t row = first; row < end; ++row) {
        const float* const m = normal_row(&rows, row);
        unsigned char* const texel = out + 3 * size_t(row - first) * columns;
        for (uint32_t j = 0; j < columns; ++j)
            put_texel(m + 3 * size_t(j), t, b, n, texel + 3 * size_t(j));
    }
}
