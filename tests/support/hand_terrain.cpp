/*
 * Builds small terrains as text and feeds them to the real parser. hand_terrain_text writes one
 * object per room into the geometry and one colour line per sample into the material, and
 * hand_terrain passes both to parse_terrain without touching the disk. Within a room the vertices
 * come first, then as many texture coordinates, then the faces, whose negative numbers count back
 * from the latest vertex and so depend on that order.
 */
#include "hand_terrain.h"

#include <array>
#include <cstdio>

namespace {

// `value` as the geometry file holds it: shortest round-trip form of the float, "-0" for 0
// when `negative_zero`.
std::string number_text(double value, bool negative_zero)
{
    // Negative zero also compares equal to 0, so the flag alone decides the sign that is written.
    if (value == 0) return negative_zero ? "-0" : "0";
    char text[32];
    // Nine significant digits are enough to bring any float back exactly.
    std::snprintf(text, sizeof text, "%.9g", float(value));
    return text;
}

// The triangles of one square by its picture character, as corner numbers 0 to 3 (pp, pc,
// cp, cc), clockwise in (j, n); none for '.'.
std::vector<std::array<int, 3>> square_triangles(char kind)
{
    switch (kind) {
    case '#': return {{0, 3, 1}, {0, 2, 3}};
    case '/': return {{0, 2, 1}, {1, 2, 3}};
    case 'a': return {{1, 2, 3}};
    case 'b': return {{0, 2, 3}};
    case 'c': return {{0, 3, 1}};
    case 'd': return {{0, 2, 1}};
    default: return {};
    }
}

}  // namespace

void hand_terrain_text(const std::vector<HandRoom>& rooms, double (*height)(double x, double z),
                       std::string* geometry, std::string* material)
{
    *geometry = "mtllib hand.mtl\n";
    material->clear();
    for (size_t r = 0; r < rooms.size(); ++r) {
        const HandRoom& room = rooms[r];
        const std::string number = std::to_string(r + 1);
        *geometry += "usemtl local" + number + "\no room_" + number + "\n";
        *material += "newmtl local" + number + "\n";
        const int count = room.columns * room.rows;
        for (int n = 0; n < room.rows; ++n) {
            for (int j = 0; j < room.columns; ++j) {
                const double x = room.x0 + room.spacing * j, z = room.z0 + room.spacing * n;
                *geometry += "v " + number_text(x, room.negative_zero) + " " +
                             number_text(height(x, z), room.negative_zero) + " " +
                             number_text(z, room.negative_zero) + "\n";
                *material += "Kd 0.5 0.5 0.5\n";
            }
        }
        // One per vertex, so that the same relative number serves both halves of a face's index
        // pair.
        for (int k = 0; k < count; ++k) *geometry += "vt 0 0\n";
        for (int n = 0; n + 1 < room.rows; ++n) {
            for (int j = 0; j + 1 < room.columns; ++j) {
                const char kind = room.squares.empty() ? '#' : room.squares[size_t(n)][size_t(j)];
                // Relative numbers count back from the room's last vertex.
                const int pp = n * room.columns + j - count;
                // In a room of 3 x 2 samples count is 6, so the square at j = 1, n = 0 has pp = -5
                // and the corners -5, -4, -2 and -1, the last being the room's final vertex.
                const int corner[4] = {pp, pp + 1, pp + room.columns, pp + room.columns + 1};
                for (const std::array<int, 3>& t : square_triangles(kind)) {
                    *geometry += "f";
                    for (const int k : t) {
                        const std::string index = std::to_string(corner[k]);
                        *geometry += " " + index + "/" + index;
                    }
                    *geometry += "\n";
                }
            }
        }
    }
}

bool hand_terrain(const std::vector<HandRoom>& rooms, double (*height)(double x, double z),
                  Terrain* terrain, Problem* problem)
{
    std::string geometry, material;
    hand_terrain_text(rooms, height, &geometry, &material);
    // Answers with the same text whatever name is asked for. It holds `material` by reference,
    // which lasts as long as the call below.
    const MaterialLookup lookup = [&material](const std::string&, uint64_t, std::string* text,
                                              std::string* found_name, Problem*) {
        *text = material;
        *found_name = "hand.mtl";
        return true;
    };
    return parse_terrain(geometry, "hand.obj", lookup, terrain, problem);
}
