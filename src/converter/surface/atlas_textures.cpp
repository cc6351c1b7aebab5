#include "atlas_textures.h"

#include "normal_texture.h"
#include "png_stream.h"
#include "room_texture.h"


namespace {

// Texel bytes of a page at most, as encode_rgb_pngs takes them.
constexpr uint64_t LARGEST_PAGE_BYTES = uint64_t(1) << 28;

// Up to how many texels a room's normal texels are made whole, in bands of rows on threads,
// before they are encoded: its strips then deflate as soon as the threads start, instead of
// each first making its own rows one after another, which on a 256 x 256 page is the longest
// strip's time doubled. Above, each strip makes its rows as it is encoded, so that no copy of
// 3 bytes a texel is held.
constexpr uint64_t LARGEST_HELD_NORMALS = uint64_t(1) << 20;

}  // namespace

std::vector<RoomShape> atlas_shapes(const Terrain& terrain, const std::vector<RoomShape>& grids)
{
    std::vector<RoomShape> shapes = grids;
    for (size_t k = 0; k < terrain.rooms.size(); ++k)
        if (terrain.rooms[k].corner_count == 0) shapes[k] = RoomShape{};
    return shapes;
}

std::vector<RoomShape> grid_room_shapes(const Terrain& terrain)
{
    std::vector<RoomShape> shapes(terrain.rooms.size());
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (room.corner_count == 0) continue;
        if (room.columns == 0) return {};
        shapes[k] = RoomShape{room.columns, room.rows};
    }
    return shapes;
}

uint64_t atlas_texels(const std::vector<RoomShape>& shapes)
{
    uint64_t texels = 0;
    for (const RoomShape shape : shapes) texels += uint64_t(shape.columns) * shape.rows;
    return texels;
}

void make_atlas_textures(const Terrain& terrain, const TerrainNormals& normals,
                         const std::vector<RoomShape>& shapes, AtlasTextures* textures)
{
    *textures = AtlasTextures{};
    textures->atlas = lay_out_atlas(shapes);
    textures->shapes = shapes;
    const TextureAtlas& atlas = textures->atlas;
    // Page by page, so that one page's texels at a time are held.
    for (size_t p = 0; p < atlas.pages.size(); ++p) {
        const RoomShape page = atlas.pages[p];
        if (3 * uint64_t(page.columns) * page.rows > LARGEST_PAGE_BYTES) return;
        // The page's colour and normal texels; a page of one room that fills it is that room's.
        std::vector<unsigned char> held[2];
        std::vector<RgbPicture> pictures(2, RgbPicture{nullptr, page.columns, page.rows});
        for (size_t k = 0; k < terrain.rooms.size(); ++k) {
            const TerrainRoom& room = terrain.rooms[k];
            if (shapes[k].columns == 0 || atlas.places[k].page != p) continue;
            std::vector<unsigned char> colours;
            const unsigned char* const colour_texels = room_colour_texels(terrain, room, &colours);
            const FlatFrame frame = flat_frame(terrain, room);
            if (page.columns == shapes[k].columns && page.rows == shapes[k].rows) {
                held[0] = std::move(colours);
                pictures[0].texels = held[0].empty() ? colour_texels : held[0].data();
                if (room.columns != 0 &&
                    uint64_t(page.columns) * page.rows > LARGEST_HELD_NORMALS) {
                    // Made strip by strip as they are encoded: 3 bytes a sample less held.
                    const TerrainRoom* const at = &room;
                    pictures[1].texels = nullptr;
                    pictures[1].rows_of = [&terrain, &normals, at, frame](
                                              uint32_t first, uint32_t end, unsigned char* out) {
                        normal_texel_rows(terrain, normals, *at, frame, first, end, out);
                    };
                } else {
                    held[1] = normal_texels(terrain, normals, room, frame);
                    pictures[1].texels = held[1].data();
                }
                continue;
            }
            std::vector<unsigned char> room_normals = normal_texels(terrain, normals, room, frame);
            for (size_t side = 0; side < 2; ++side) {
                if (held[side].empty()) held[side].resize(3 * size_t(page.columns) * page.rows);
                place_room_texels(atlas, k, shapes[k],
                                  side == 0 ? colour_texels : room_normals.data(),
                                  held[side].data());
                pictures[side].texels = held[side].data();
            }
        }
        std::vector<std::vector<unsigned char>> pngs;
        if (!encode_rgb_pngs(pictures, &pngs)) return;
        textures->colours.push_back(std::move(pngs[0]));
        textures->normals.push_back(std::move(pngs[1]));
        textures->made = p + 1;
    }
}
