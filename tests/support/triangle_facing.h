// Which way a triangle of the terrain faces, from the places of its corners.
#pragma once

// The y component of the normal of triangle a, b, c: positive when its corners run
// counter-clockwise seen from above (from positive y), x running to the right and z towards the
// viewer; glTF's front face. `Point` is anything that gives x, y, z at [0], [1], [2]: a pointer
// to three floats, a std::array.
template <typename Point>
double upward_normal(const Point& a, const Point& b, const Point& c)
{
    return (double(b[2]) - a[2]) * (double(c[0]) - a[0]) -
           (double(b[0]) - a[0]) * (double(c[2]) - a[2]);
}
