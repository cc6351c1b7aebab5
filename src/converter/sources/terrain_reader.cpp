#include "terrain_reader.h"

#include "text_fields.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t MOST_ROOM_VERTICES = 0xFFFFFFFEu;  // glTF's largest index is 2^32 - 2

std::string unterminated_line() { return "the line is cut short: it has no line end"; }

// Where parse_terrain stands in the geometry file.
enum class Place { before_rooms, after_usemtl, in_room };

struct GeometryState {
    const std::string* name;  // of the geometry file, for messages
    Terrain* terrain;
    Problem* problem;
    Place place = Place::before_rooms;
    bool have_materials = false;  // the mtllib line was read, and its file
    MaterialFile material_file;
    // Of the current room: its usemtl line, its material and its vt lines so far.
    const MaterialRange* room_material = nullptr;
    uint64_t usemtl_line = 0;
    std::string usemtl_name;
    uint64_t texcoord_count = 0;
    bool have_winding = false;  // a grid room with triangles has set terrain->clockwise
    bool faces_stop_short = false;  // of the last room finished: see faces_stop_short
};

// Bit for bit the same float: -0 is not 0 here, since the output carries the bits.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// True when the vertices of `room`, a general room as read, lie row by row on a grid whose x
// and s follow the column alone and z and t the row alone; sets its columns and rows.
bool on_grid(const Terrain& terrain, const TerrainRoom& room, uint32_t* columns, uint32_t* rows)
{
    const uint32_t count = room.vertex_count;
    if (count == 0) return false;
    const float* const positions = terrain.positions.data() + 3 * room.first_point;
    const float* const texcoords = terrain.texcoords.data() + 2 * room.first_point;
    uint32_t c = 1;
    while (c < count && same_bits(positions[3 * uint64_t(c) + 2], positions[2])) ++c;
    if (count % c != 0) return false;
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t j = k % c, row_start = k - j;
        if (!same_bits(positions[3 * uint64_t(k)], positions[3 * j]) ||
            !same_bits(positions[3 * uint64_t(k) + 2], positions[3 * row_start + 2]) ||
            !same_bits(texcoords[2 * uint64_t(k)], texcoords[2 * j]) ||
            !same_bits(texcoords[2 * uint64_t(k) + 1], texcoords[2 * row_start + 1]))
            return false;
    }
    *columns = c;
    *rows = count / c;
    return true;
}

// True when the faces of `room`, a general room as read, are a strict beginning of those the
// tool writes for its grid with `clockwise`: a square covered where its corners are, and a
// corner where its height is not -127 (an alpha of 0). So are the faces of a file cut short at
// a line's end; holes drawn anywhere else, as a hand-made file may have them, are not.
bool faces_stop_short(const Terrain& terrain, const TerrainRoom& room, bool clockwise)
{
    uint32_t columns = 0, rows = 0;
    if (!on_grid(terrain, room, &columns, &rows)) return false;
    const float* const positions = terrain.positions.data() + 3 * room.first_point;
    const uint32_t* const read = terrain.corners.data() + room.first_corner;
    const auto covered = [positions](uint32_t sample) {
        return positions[3 * uint64_t(sample) + 1] != -127.0f;
    };
    uint64_t at = 0;  // the corners of `read` that matched so far
    for (uint32_t n = 1; n < rows; ++n) {
        for (uint32_t j = 1; j < columns; ++j) {
            const uint32_t samples[4] = {n * columns + j, n * columns + j - 1,
                                         (n - 1) * columns + j, (n - 1) * columns + j - 1};
            const uint8_t halves = square_halves_of_cover(covered(samples[3]), covered(samples[2]),
                                                          covered(samples[1]), covered(samples[0]));
            if (halves == 0) continue;
            uint8_t triangles[4][3];
            const int count = square_triangles(halves, clockwise, triangles);
            for (int t = 0; t < count; ++t) {
                for (const uint8_t corner : triangles[t]) {
                    if (at == room.corner_count) return true;
                    if (read[at++] != samples[corner]) return false;
                }
            }
        }
    }
    return false;
}

// Turns the last room of `terrain`, a general room just read, into a grid room when its
// vertices lie on_grid and its triangles are those room_triangles makes of its squares with
// terrain->clockwise, in order. Returns whether it did; otherwise the room stays as it is.
bool make_grid_room(Terrain* terrain)
{
    TerrainRoom& room = terrain->rooms.back();
    const uint32_t count = room.vertex_count;
    const float* const positions = terrain->positions.data() + 3 * room.first_point;
    const float* const texcoords = terrain->texcoords.data() + 2 * room.first_point;
    uint32_t columns = 0, rows = 0;
    if (!on_grid(*terrain, room, &columns, &rows)) return false;
    // Each triangle as a half of its square, then the triangles of those halves, which must be
    // the room's own.
    const uint64_t squares = uint64_t(columns - 1) * (rows - 1);
    if (room.corner_count != 0 && (columns < 2 || rows < 2)) return false;
    std::vector<uint8_t> halves(size_t(squares), 0);
    const uint32_t* const corners = terrain->corners.data() + room.first_corner;
    for (uint64_t k = 0; k < room.corner_count; k += 3) {
        const SquareHalf half = square_half_of(corners + k, columns, count);
        if (!half.valid) return false;
        halves[size_t(half.n) * (columns - 1) + half.j] |= uint8_t(1 << half.missing);
    }
    TerrainRoom grid = room;
    start_grid_room(*terrain, columns, rows, &grid);
    terrain->squares.insert(terrain->squares.end(), halves.begin(), halves.end());
    std::vector<uint32_t> made;
    room_triangles(*terrain, grid, &made);
    if (!std::equal(made.begin(), made.end(), corners, corners + room.corner_count)) {
        terrain->squares.resize(size_t(grid.first_square));
        return false;
    }
    for (uint32_t k = 0; k < count; ++k) terrain->heights.push_back(positions[3 * uint64_t(k) + 1]);
    for (uint32_t j = 0; j < columns; ++j) {
        terrain->column_x.push_back(positions[3 * uint64_t(j)]);
        terrain->column_s.push_back(texcoords[2 * uint64_t(j)]);
    }
    for (uint32_t n = 0; n < rows; ++n) {
        terrain->row_z.push_back(positions[3 * uint64_t(n) * columns + 2]);
        terrain->row_t.push_back(texcoords[2 * uint64_t(n) * columns + 1]);
    }
    terrain->positions.resize(size_t(3 * room.first_point));
    terrain->texcoords.resize(size_t(2 * room.first_point));
    terrain->corners.resize(size_t(room.first_corner));
    grid.first_point = 0;
    grid.first_corner = 0;
    room = grid;
    return true;
}

// Keeps the colours as bytes when every value is a byte's, as the tool writes them all.
void keep_colours_as_bytes(Terrain* terrain)
{
    std::vector<uint8_t> bytes(terrain->colour_values.size());
    for (size_t k = 0; k < bytes.size(); ++k) {
        const float value = terrain->colour_values[k];
        const long b = std::lround(value * 255.0f);
        if (b < 0 || b > 255 || !same_bits(byte_colour_value(uint8_t(b)), value)) return;
        bytes[k] = uint8_t(b);
    }
    terrain->colour_bytes = std::move(bytes);
    terrain->colour_values = std::vector<float>();
}

// A usemtl line must be followed by the o line of its room; `line` is where one is missing.
bool missing_o_line(GeometryState* state, uint64_t line)
{
    return fail(state->problem, *state->name, line,
                "usemtl " + in_quotes(state->usemtl_name) + " is not followed by an o line");
}

// Texture coordinates are stored one for one with the vertices: the current room must have as
// many vt lines as v lines. `when` ends the message ("" or " before this face").
bool check_texcoords(GeometryState* state, uint64_t line, const char* when)
{
    const TerrainRoom& room = state->terrain->rooms.back();
    if (state->texcoord_count == room.vertex_count) return true;
    return fail(state->problem, *state->name, line,
                room.name + " has " + std::to_string(room.vertex_count) + " v lines but " +
                    std::to_string(state->texcoord_count) + " vt lines" + when);
}

// The room being read has all its vertices: its material must have a colour for each.
bool finish_room(GeometryState* state)
{
    if (state->place == Place::after_usemtl) return missing_o_line(state, state->usemtl_line);
    if (state->place != Place::in_room) return true;
    if (!check_texcoords(state, state->usemtl_line, "")) return false;
    const TerrainRoom& room = state->terrain->rooms.back();
    const MaterialRange& material = *state->room_material;
    if (material.colour_count != room.vertex_count) {
        const char* relation = material.colour_count < room.vertex_count ? "fewer" : "more";
        return fail(state->problem, state->material_file.name, material.line,
                    in_quotes(state->usemtl_name) + " has " +
                        std::to_string(material.colour_count) + " Kd lines, " + relation +
                        " than the " + std::to_string(room.vertex_count) + " vertices of " +
                        room.name);
    }
    state->terrain->vertex_count += room.vertex_count;
    state->faces_stop_short =
        faces_stop_short(*state->terrain, room, state->terrain->clockwise) ||
        (!state->have_winding && faces_stop_short(*state->terrain, room, !state->terrain->clockwise));
    if (!state->have_winding) {
        // The first room with triangles tells the winding, if it is the tool's grid.
        for (const bool clockwise : {false, true}) {
            state->terrain->clockwise = clockwise;
            if (make_grid_room(state->terrain)) {
                state->have_winding = room.corner_count != 0;
                break;
            }
        }
        return true;
    }
    make_grid_room(state->terrain);
    return true;
}

// Reads the corners of an f line of the current room, after its keyword.
bool read_face(GeometryState* state, Fields* fields, uint64_t line)
{
    Terrain& terrain = *state->terrain;
    TerrainRoom& room = terrain.rooms.back();
    if (!check_texcoords(state, line, " before this face")) return false;
    std::string what;
    for (int k = 0; k < 3; ++k) {
        const std::string_view field = next_field(fields);
        if (field.empty())
            return fail(state->problem, *state->name, line,
                        "the face has " + std::to_string(k) + " corners, not 3");
        uint64_t back = 0;
        if (!read_corner(field, &back, &what))
            return fail(state->problem, *state->name, line, what);
        if (back > room.vertex_count)
            return fail(state->problem, *state->name, line,
                        "the face corner " + in_quotes(field) + " lies outside " + room.name +
                            ", which has " + std::to_string(room.vertex_count) + " vertices");
        terrain.corners.push_back(uint32_t(room.vertex_count - back));
    }
    if (!next_field(fields).empty())
        return fail(state->problem, *state->name, line, "the face has more than 3 corners");
    room.corner_count += 3;
    return true;
}

// Reads one line of the geometry file, `text` without its line end, numbered `line`.
bool read_geometry_line(GeometryState* state, std::string_view text, uint64_t line,
                        const MaterialLookup& lookup)
{
    Terrain& terrain = *state->terrain;
    Problem* problem = state->problem;
    const std::string& name = *state->name;
    Fields fields = fields_of(text);
    const std::string_view keyword = next_field(&fields);
    if (keyword.empty() || keyword[0] == '#') return true;
    std::string what;

    if (state->place == Place::after_usemtl && keyword != "o") return missing_o_line(state, line);
    if ((keyword == "v" || keyword == "vt" || keyword == "f") && state->place != Place::in_room)
        return fail(problem, name, line,
                    "a " + std::string(keyword) + " line before the first room");

    if (keyword == "v") {
        TerrainRoom& room = terrain.rooms.back();
        if (room.vertex_count == MOST_ROOM_VERTICES)
            return fail(problem, name, line,
                        room.name + " has more vertices than a glTF mesh can index");
        float xyz[3];
        if (!read_floats(&fields, 3, "v", NanField::error, xyz, &what))
            return fail(problem, name, line, what);
        terrain.positions.insert(terrain.positions.end(), xyz, xyz + 3);
        ++room.vertex_count;
        return true;
    }
    if (keyword == "vt") {
        float st[2];
        if (!read_floats(&fields, 2, "vt", NanField::zero, st, &what))
            return fail(problem, name, line, what);
        terrain.texcoords.insert(terrain.texcoords.end(), st, st + 2);
        ++state->texcoord_count;
        return true;
    }
    if (keyword == "f") return read_face(state, &fields, line);

    if (keyword == "usemtl") {
        if (!finish_room(state)) return false;
        if (!state->have_materials)
            return fail(problem, name, line, "usemtl before the mtllib line");
        state->usemtl_name = std::string(rest_of_line(&fields));
        const auto found = state->material_file.materials.find(state->usemtl_name);
        if (found == state->material_file.materials.end())
            return fail(problem, name, line,
                        "no material " + in_quotes(state->usemtl_name) + " in " +
                            state->material_file.name);
        found->second.used = true;
        state->room_material = &found->second;
        state->usemtl_line = line;
        state->place = Place::after_usemtl;
        return true;
    }
    if (keyword == "o") {
        if (state->place != Place::after_usemtl)
            return fail(problem, name, line, "an o line without a usemtl line before it");
        const std::string_view room_name = rest_of_line(&fields);
        const bool numbered =
            room_name.size() > 5 && room_name.size() <= 25 && room_name.substr(0, 5) == "room_" &&
            room_name.find_first_not_of("0123456789", 5) == std::string_view::npos;
        if (!numbered)
            return fail(problem, name, line, in_quotes(room_name) + " is not a room name (room_N)");
        TerrainRoom room{std::string(room_name), line, terrain.vertex_count, 0,
                         state->room_material->first_colour, 0};
        room.first_point = terrain.positions.size() / 3;
        room.first_corner = terrain.corners.size();
        terrain.rooms.push_back(room);
        state->texcoord_count = 0;
        state->place = Place::in_room;
        return true;
    }
    if (keyword == "mtllib") {
        if (state->have_materials) return fail(problem, name, line, "a second mtllib line");
        const std::string material_name(rest_of_line(&fields));
        if (material_name.empty()) return fail(problem, name, line, "mtllib names no file");
        std::string material_text;
        if (!lookup(material_name, line, &material_text, &state->material_file.name, problem))
            return false;
        if (!parse_material(material_text, state->material_file.name, &terrain,
                            &state->material_file, problem))
            return false;
        state->have_materials = true;
        return true;
    }
    return fail(problem, name, line,
                in_quotes(keyword) + " does not begin a line of a terrain file");
}

}  // namespace

bool parse_material(std::string_view text, const std::string& name, Terrain* terrain,
                    MaterialFile* material, Problem* problem)
{
    LineCursor cursor = start_lines(text);
    std::string_view line;
    MaterialRange* current = nullptr;
    std::string what;
    for (LineRead read; (read = next_line(&cursor, &line)) != LineRead::end;) {
        if (read == LineRead::unterminated)
            return fail(problem, name, cursor.number, unterminated_line());
        Fields fields = fields_of(line);
        const std::string_view keyword = next_field(&fields);
        if (keyword.empty() || keyword[0] == '#') continue;
        if (keyword == "Kd") {
            if (!current)
                return fail(problem, name, cursor.number, "a Kd line before the first newmtl");
            float rgb[3];
            if (!read_floats(&fields, 3, "Kd", NanField::error, rgb, &what))
                return fail(problem, name, cursor.number, what);
            for (const float value : rgb) {
                if (value < 0.0f || value > 1.0f)
                    return fail(problem, name, cursor.number,
                                "a colour value outside 0 to 1: " + std::to_string(value));
            }
            terrain->colour_values.insert(terrain->colour_values.end(), rgb, rgb + 3);
            ++current->colour_count;
        } else if (keyword == "newmtl") {
            const std::string material_name(rest_of_line(&fields));
            const auto [entry, added] = material->materials.emplace(
                material_name, MaterialRange{terrain->colour_values.size() / 3, 0, cursor.number});
            if (!added)
                return fail(problem, name, cursor.number,
                            "a second material named " + in_quotes(material_name));
            current = &entry->second;
        } else {
            return fail(problem, name, cursor.number,
                        in_quotes(keyword) + " does not begin a line of a terrain material file");
        }
    }
    return true;
}

bool parse_terrain(std::string_view text, const std::string& name, const MaterialLookup& lookup,
                   Terrain* terrain, Problem* problem)
{
    GeometryState state;
    state.name = &name;
    state.terrain = terrain;
    state.problem = problem;
    LineCursor cursor = start_lines(text);
    std::string_view line;
    for (LineRead read; (read = next_line(&cursor, &line)) != LineRead::end;) {
        if (read == LineRead::unterminated)
            return fail(problem, name, cursor.number, unterminated_line());
        if (!read_geometry_line(&state, line, cursor.number, lookup)) return false;
    }
    if (!finish_room(&state)) return false;
    // A file emptied or cut short by a full disk is told by what it lacks: an mtllib line, or
    // the rooms of the later materials. The line is the one after the last.
    if (!state.have_materials)
        return fail(problem, name, cursor.number + 1,
                    "no mtllib line before the end of the file: it is cut short or not a "
                    "terrain file");
    const std::string* unused_name = nullptr;  // the first unused material in the file
    uint64_t unused_line = 0;
    for (const auto& [material_name, material] : state.material_file.materials) {
        if (!material.used && (!unused_name || material.line < unused_line)) {
            unused_name = &material_name;
            unused_line = material.line;
        }
    }
    if (unused_name)
        return fail(problem, state.material_file.name, unused_line,
                    "no room of " + name + " uses the material " + in_quotes(*unused_name) +
                        ": " + name + " is cut short or lacks that room");
    // A file cut short inside the last room's faces uses every material: the faces tell.
    if (state.faces_stop_short)
        return fail(problem, name, cursor.number + 1,
                    "the faces of " + terrain->rooms.back().name +
                        " stop short of those its heights need: " + name + " is cut short");
    terrain->material_file = state.material_file.name;
    keep_colours_as_bytes(terrain);
    return true;
}

bool read_text_file(const std::string& path, std::string* text, Problem* problem)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return fail(problem, path, 0, std::strerror(errno));
    // The size, when the system tells it, saves the copies of a growing string.
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    text->clear();
    if (!error && size < text->max_size()) text->reserve(size_t(size));
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
    const bool failed = std::ferror(file);
    const int read_errno = errno;
    std::fclose(file);
    if (failed) return fail(problem, path, 0, std::strerror(read_errno));
    return true;
}

bool read_terrain(const std::string& path, Terrain* terrain, Problem* problem)
{
    std::string text;
    if (!read_text_file(path, &text, problem)) return false;
    const MaterialLookup lookup = [&path](const std::string& mtllib_name, uint64_t line,
                                          std::string* material_text, std::string* found_name,
                                          Problem* lookup_problem) {
        // As written; then beside the geometry file as a 3D program looks for it, the name
        // taken from the geometry file's folder; then that folder with the name's last part.
        std::vector<std::string> places{mtllib_name};
        const fs::path written(mtllib_name);
        const fs::path folder = fs::path(path).parent_path();
        if (!written.is_absolute()) {
            for (const fs::path& beside : {folder / written, folder / written.filename()}) {
                if (std::find(places.begin(), places.end(), beside.string()) == places.end())
                    places.push_back(beside.string());
            }
        }
        for (const std::string& place : places) {
            std::error_code error;
            if (!fs::is_regular_file(place, error)) continue;
            *found_name = place;
            return read_text_file(place, material_text, lookup_problem);
        }
        return fail(lookup_problem, path, line,
                    "the material file " + in_quotes(mtllib_name) +
                        " is neither in the current directory nor beside " + path);
    };
    return parse_terrain(text, path, lookup, terrain, problem);
}
