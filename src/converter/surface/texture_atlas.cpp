/*
 * Packs rooms greedily in one pass: a cursor moves right, then down, then to a fresh page, and
 * never returns to fill space left behind. Page sizes grow as rooms are placed, so they are final
 * only once the whole layout is done. The copying step then relies on those places and sizes to
 * find each room's rectangle and to decide which frame texels exist.
 */
#include "texture_atlas.h"

#include <algorithm>
#include <cstring>

namespace {

// Texels between two rooms: one frame texel of each.
constexpr uint32_t GAP = 2;

}  // namespace

TextureAtlas lay_out_atlas(const std::vector<RoomShape>& shapes)
{
    size_t placed = 0;
    for (const RoomShape& shape : shapes) placed += shape.columns > 0;
    // The smallest whole number whose square reaches the count: 10 placed rooms give 4, and none
    // gives 1.
    size_t across = 1;
    while (across * across < placed) ++across;

    TextureAtlas atlas;
    atlas.places.resize(shapes.size());
    // The row of rooms being filled: its top, height and rooms so far; x where the next goes.
    uint32_t row_y = 0, row_height = 0, x = 0;
    size_t in_row = 0;
    bool page_full = false;
    for (size_t k = 0; k < shapes.size(); ++k) {
        const RoomShape shape = shapes[k];
        // A skipped room keeps the default place (0, 0, 0), which looks like a real one, so
        // callers must tell it by its zero columns.
        if (shape.columns == 0) continue;
        if (atlas.pages.empty()) atlas.pages.push_back(RoomShape{0, 0});
        // Summed in 64 bits so that a huge width cannot wrap round and seem to fit. With x = 4000,
        // 95 columns would end at 4097, so the room starts a new row.
        if (in_row > 0 && (in_row == across || uint64_t(x) + GAP + shape.columns >
                                                   LARGEST_ATLAS_SIDE)) {
            row_y += row_height + GAP;
            row_height = 0, x = 0, in_row = 0;
        }
        // A room over the side has a page of its own, which no other room shares.
        const bool oversized =
            shape.columns > LARGEST_ATLAS_SIDE || shape.rows > LARGEST_ATLAS_SIDE;
        // A page still without columns is reused, so an oversized first room leaves no empty page
        // before it.
        const bool page_used = atlas.pages.back().columns > 0;
        if (page_used && (oversized || page_full ||
                          uint64_t(row_y) + shape.rows > LARGEST_ATLAS_SIDE)) {
            atlas.pages.push_back(RoomShape{0, 0});
            row_y = 0, row_height = 0, x = 0, in_row = 0;
        }
        page_full = oversized;
        const uint32_t room_x = in_row > 0 ? x + GAP : 0;
        atlas.places[k] = AtlasPlace{uint32_t(atlas.pages.size() - 1), room_x, row_y};
        x = room_x + shape.columns;
        row_height = std::max(row_height, shape.rows);
        ++in_row;
        RoomShape& page = atlas.pages.back();
        page.columns = std::max(page.columns, x);
        page.rows = std::max(page.rows, row_y + row_height);
    }
    return atlas;
}

void place_room_texels(const TextureAtlas& atlas, size_t room, RoomShape shape,
                       const unsigned char* texels, unsigned char* page_texels)
{
    const AtlasPlace place = atlas.places[room];
    const RoomShape page = atlas.pages[place.page];
    // The room's rows and columns with the frame's, as far as the page reaches.
    const int64_t first_row = place.y > 0 ? -1 : 0, first_column = place.x > 0 ? -1 : 0;
    // A room of 3 rows at y = 5 on a page of 8 rows gets min(4, 3) = 3: no frame row below, which
    // would lie outside the buffer.
    const int64_t end_row = std::min<int64_t>(shape.rows + 1, int64_t(page.rows) - place.y);
    const int64_t end_column =
        std::min<int64_t>(shape.columns + 1, int64_t(page.columns) - place.x);
    for (int64_t n = first_row; n < end_row; ++n) {
        // Clamping makes frame row -1 repeat row 0 and the one past the end repeat the last,
        // corners included.
        const size_t from = size_t(std::clamp<int64_t>(n, 0, shape.rows - 1)) * shape.columns;
        unsigned char* const row =
            page_texels + 3 * (size_t(place.y + n) * page.columns + place.x);
        std::memcpy(row, texels + 3 * from, 3 * size_t(shape.columns));
        if (first_column < 0) std::memcpy(row - 3, texels + 3 * from, 3);
        if (end_column > int64_t(shape.columns))
            std::memcpy(row + 3 * size_t(shape.columns),
                        texels + 3 * (from + shape.columns - 1), 3);
    }
}
