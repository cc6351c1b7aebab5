// The atlas pages of a simplified terrain's textures: every room inside its page, no room's
// texels or frame on another's, pages within the side viewers take, a picture's rooms laid out
// as in the picture; and a room's texels copied with its frame of repeated edge texels.
#include "texture_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextureAtlas, RoomsLieApartInsidePagesThatViewersTake)
{
    const struct {
        const char* what;
        std::vector<RoomShape> shapes;
    } cases[] = {
        {"one room", {{7, 5}}},
        {"a picture's 4 x 4 rooms, one without triangles", std::vector<RoomShape>(16, {65, 65})},
        {"rooms of two sizes", {{3, 9}, {12, 2}, {1, 1}, {5, 5}, {9, 3}}},
        {"4 x 4 rooms of a 4096 picture: two pages", std::vector<RoomShape>(16, {1025, 1025})},
        {"a room over the side", {{5000, 20}, {3, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RoomShape> shapes = c.shapes;
        if (shapes.size() == 16 && shapes[0].columns == 65) shapes[5] = RoomShape{};
        const TextureAtlas atlas = lay_out_atlas(shapes);
        ASSERT_EQ(atlas.places.size(), shapes.size());
        for (size_t k = 0; k < shapes.size(); ++k) {
            if (shapes[k].columns == 0) continue;
            const AtlasPlace a = atlas.places[k];
            ASSERT_LT(a.page, atlas.pages.size());
            const RoomShape page = atlas.pages[a.page];
            EXPECT_LE(a.x + shapes[k].columns, page.columns) << k;
            EXPECT_LE(a.y + shapes[k].rows, page.rows) << k;
            if (shapes[k].columns <= LARGEST_ATLAS_SIDE) {
                EXPECT_LE(page.columns, LARGEST_ATLAS_SIDE);
                EXPECT_LE(page.rows, LARGEST_ATLAS_SIDE);
            }
            // Framed, rooms on one page do not meet: one texel of frame each between them.
            for (size_t m = 0; m < k; ++m) {
                const AtlasPlace b = atlas.places[m];
                if (shapes[m].columns == 0 || b.page != a.page) continue;
                const bool apart = a.x >= b.x + shapes[m].columns + 2 ||
                                   b.x >= a.x + shapes[k].columns + 2 ||
                                   a.y >= b.y + shapes[m].rows + 2 ||
                                   b.y >= a.y + shapes[k].rows + 2;
                EXPECT_TRUE(apart) << k << " and " << m;
            }
        }
    }
    // A picture's rooms lie as in the picture, row by row.
    const TextureAtlas grid = lay_out_atlas(std::vector<RoomShape>(9, {4, 3}));
    ASSERT_EQ(grid.pages.size(), 1u);
    EXPECT_EQ(grid.pages[0].columns, 3 * 4 + 2 * 2u);
    EXPECT_EQ(grid.pages[0].rows, 3 * 3 + 2 * 2u);
    EXPECT_EQ(grid.places[5].x, 2 * 6u);
    EXPECT_EQ(grid.places[5].y, 5u);
    EXPECT_EQ(lay_out_atlas(std::vector<RoomShape>(16, {1025, 1025})).pages.size(), 2u);
}

TEST(TextureAtlas, ARoomsTexelsComeWithTheirFrame)
{
    // Room 1 of two side by side: texels 1 to 6, a frame on its left only (the page's edge
    // elsewhere), room 0's own texels left alone.
    const TextureAtlas atlas = lay_out_atlas({{2, 2}, {2, 3}});
    ASSERT_EQ(atlas.pages.size(), 1u);
    ASSERT_EQ(atlas.pages[0].columns, 6u);
    ASSERT_EQ(atlas.pages[0].rows, 3u);
    std::vector<unsigned char> page(3 * 6 * 3, 0);
    std::vector<unsigned char> texels;
    for (unsigned char t = 1; t <= 6; ++t) texels.resize(texels.size() + 3, t);
    place_room_texels(atlas, 1, {2, 3}, texels.data(), page.data());
    std::string reds;
    for (size_t k = 0; k < page.size(); k += 3) reds += char('0' + page[k]);
    EXPECT_EQ(reds, "000112"
                    "000334"
                    "000556");
}

}  // namespace
