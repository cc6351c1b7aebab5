#include "surface_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

namespace {

struct Point2 {
    double x, z;
};

struct Box {
    double x0, z0, x1, z1;
};

// Items (triangles or vertices) sorted into the cells of a coarse grid over their boxes, so
// that a query looks only at the items near it. An item is in every cell its box touches.
struct Buckets {
    Box bounds{0, 0, 0, 0};
    uint32_t nx = 1, nz = 1;
    double cell_x = 1, cell_z = 1;
    std::vector<uint32_t> first;  // per cell, where its items begin in `items`; one more at end
    std::vector<uint32_t> items;
};

// The x, z of vertex `v`. Requires v < surface.xyz.size() / 3.
Point2 ground_point(const Surface& surface, uint32_t v)
{
    return {surface.xyz[size_t(v) * 3], surface.xyz[size_t(v) * 3 + 2]};
}

// The x, z of the corners of triangle `t`. Requires t < surface.triangles.size() / 3.
std::array<Point2, 3> ground_corners(const Surface& surface, size_t t)
{
    return {ground_point(surface, surface.triangles[t * 3]),
            ground_point(surface, surface.triangles[t * 3 + 1]),
            ground_point(surface, surface.triangles[t * 3 + 2])};
}

// Twice the signed area of a, b, c seen from above: positive when they run counter-clockwise
// there (x to the right, z towards the viewer), as tests/support/triangle_facing.h counts it.
double twice_area(Point2 a, Point2 b, Point2 c)
{
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

Box box_of(const std::array<Point2, 3>& p)
{
    return {std::min({p[0].x, p[1].x, p[2].x}), std::min({p[0].z, p[1].z, p[2].z}),
            std::max({p[0].x, p[1].x, p[2].x}), std::max({p[0].z, p[1].z, p[2].z})};
}

// The largest extent in x or z of both surfaces' vertices, the unit of every tolerance; at
// least a tiny positive number so that tolerances never vanish.
double extent(const Surface& a, const Surface& b)
{
    double x0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, z1 = -INFINITY;
    for (const Surface* s : {&a, &b}) {
        for (size_t i = 0; i + 2 < s->xyz.size(); i += 3) {
            x0 = std::min(x0, s->xyz[i]), x1 = std::max(x1, s->xyz[i]);
            z0 = std::min(z0, s->xyz[i + 2]), z1 = std::max(z1, s->xyz[i + 2]);
        }
    }
    return x0 <= x1 ? std::max({x1 - x0, z1 - z0, 1e-300}) : 1e-300;
}

// The cell range [first, last] of `low`..`high` along one axis.
std::pair<uint32_t, uint32_t> cell_range(double low, double high, double origin, double cell,
                                         uint32_t count)
{
    auto cell_of = [&](double v) {
        const double k = std::floor((v - origin) / cell);
        return uint32_t(std::clamp(k, 0.0, double(count - 1)));
    };
    return {cell_of(low), cell_of(high)};
}

// Buckets of `boxes`, each grown by `margin`, about one cell per item.
Buckets make_buckets(const std::vector<Box>& boxes, double margin)
{
    Buckets b;
    if (boxes.empty()) {
        b.first.assign(2, 0);
        return b;
    }
    b.bounds = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Box& box : boxes) {
        b.bounds.x0 = std::min(b.bounds.x0, box.x0), b.bounds.z0 = std::min(b.bounds.z0, box.z0);
        b.bounds.x1 = std::max(b.bounds.x1, box.x1), b.bounds.z1 = std::max(b.bounds.z1, box.z1);
    }
    const uint32_t side = uint32_t(std::clamp(std::sqrt(double(boxes.size())), 1.0, 1024.0));
    b.nx = b.nz = side;
    b.cell_x = std::max((b.bounds.x1 - b.bounds.x0) / side, 1e-300);
    b.cell_z = std::max((b.bounds.z1 - b.bounds.z0) / side, 1e-300);
    b.first.assign(size_t(side) * side + 1, 0);
    // Two passes: count per cell, then place, so that `items` is one flat array.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint32_t> next;
        if (pass == 1) {
            for (size_t c = 1; c < b.first.size(); ++c) b.first[c] += b.first[c - 1];
            b.items.resize(b.first.back());
            next.assign(b.first.begin(), b.first.end() - 1);
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            const auto [ix0, ix1] = cell_range(boxes[i].x0 - margin, boxes[i].x1 + margin,
                                               b.bounds.x0, b.cell_x, b.nx);
            const auto [iz0, iz1] = cell_range(boxes[i].z0 - margin, boxes[i].z1 + margin,
                                               b.bounds.z0, b.cell_z, b.nz);
            for (uint32_t iz = iz0; iz <= iz1; ++iz) {
                for (uint32_t ix = ix0; ix <= ix1; ++ix) {
                    const size_t cell = size_t(iz) * b.nx + ix;
                    if (pass == 0) ++b.first[cell + 1];
                    else b.items[next[cell]++] = uint32_t(i);
                }
            }
        }
    }
    return b;
}

// Calls visit(item) for every item in a cell that `query` touches; an item may come more than
// once when its box spans several of those cells. Stops early when visit returns false.
template <typename Visit>
void visit_near(const Buckets& b, const Box& query, Visit visit)
{
    if (b.items.empty()) return;
    const auto [ix0, ix1] = cell_range(query.x0, query.x1, b.bounds.x0, b.cell_x, b.nx);
    const auto [iz0, iz1] = cell_range(query.z0, query.z1, b.bounds.z0, b.cell_z, b.nz);
    for (uint32_t iz = iz0; iz <= iz1; ++iz) {
        for (uint32_t ix = ix0; ix <= ix1; ++ix) {
            const size_t cell = size_t(iz) * b.nx + ix;
            for (uint32_t k = b.first[cell]; k < b.first[cell + 1]; ++k) {
                if (!visit(b.items[k])) return;
            }
        }
    }
}

Buckets triangle_buckets(const Surface& surface, double margin)
{
    std::vector<Box> boxes(surface.triangles.size() / 3);
    for (size_t t = 0; t < boxes.size(); ++t) boxes[t] = box_of(ground_corners(surface, t));
    return make_buckets(boxes, margin);
}

// Per vertex, whether a triangle uses it.
std::vector<bool> used_vertices(const Surface& surface)
{
    std::vector<bool> used(surface.xyz.size() / 3, false);
    for (uint32_t v : surface.triangles) used[v] = true;
    return used;
}

// A convex polygon of at most 6 corners: a triangle cut by the three sides of another.
struct Polygon {
    std::array<Point2, 8> corner;
    int count = 0;
};

// `polygon` cut to the side of line a-b where counter-clockwise triangles lie
// (twice_area(a, b, p) >= 0): one step of Sutherland and Hodgman's clipping.
Polygon clip_to_left(const Polygon& polygon, Point2 a, Point2 b)
{
    Polygon out;
    for (int i = 0; i < polygon.count; ++i) {
        const Point2 p = polygon.corner[size_t(i)];
        const Point2 q = polygon.corner[size_t((i + 1) % polygon.count)];
        const double sp = twice_area(a, b, p), sq = twice_area(a, b, q);
        if (sp >= 0) out.corner[size_t(out.count++)] = p;
        if ((sp >= 0) != (sq >= 0)) {
            const double t = sp / (sp - sq);
            out.corner[size_t(out.count++)] = {p.x + t * (q.x - p.x), p.z + t * (q.z - p.z)};
        }
    }
    return out;
}

// The area of the intersection of triangles p and q in x-z.
double overlap_area(const std::array<Point2, 3>& p, std::array<Point2, 3> q)
{
    const Box bp = box_of(p), bq = box_of(q);
    if (bp.x1 <= bq.x0 || bq.x1 <= bp.x0 || bp.z1 <= bq.z0 || bq.z1 <= bp.z0) return 0;
    if (twice_area(q[0], q[1], q[2]) < 0) std::swap(q[1], q[2]);
    Polygon polygon;
    polygon.count = 3;
    std::copy(p.begin(), p.end(), polygon.corner.begin());
    for (int k = 0; k < 3 && polygon.count > 0; ++k) {
        polygon = clip_to_left(polygon, q[size_t(k)], q[size_t(k + 1) % 3]);
    }
    double area = 0;
    for (int i = 1; i + 1 < polygon.count; ++i) {
        area += twice_area(polygon.corner[0], polygon.corner[size_t(i)],
                           polygon.corner[size_t(i + 1)]);
    }
    return std::fabs(area) / 2;
}

std::string describe(const char* name, const Surface& surface, size_t t)
{
    const auto p = ground_corners(surface, t);
    std::ostringstream text;
    text << "triangle " << t << " of the " << name << " surface, at (x, z) (" << p[0].x << ", "
         << p[0].z << "), (" << p[1].x << ", " << p[1].z << "), (" << p[2].x << ", " << p[2].z
         << "),";
    return text.str();
}

// "" when every triangle of `inner` lies in the ground of `outer`, else which does not.
std::string first_outside(const char* inner_name, const Surface& inner, const char* outer_name,
                          const Surface& outer, double scale)
{
    const Buckets buckets = triangle_buckets(outer, 0);
    std::vector<uint32_t> near;
    for (size_t t = 0; t < inner.triangles.size() / 3; ++t) {
        const auto p = ground_corners(inner, t);
        const double area = std::fabs(twice_area(p[0], p[1], p[2])) / 2;
        // Each outer triangle counts once, though its box may span several cells.
        near.clear();
        visit_near(buckets, box_of(p), [&](uint32_t q) { return near.push_back(q), true; });
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        double covered = 0;
        for (uint32_t q : near) covered += overlap_area(p, ground_corners(outer, q));
        if (covered < area - 1e-7 * area - 1e-12 * scale * scale) {
            std::ostringstream text;
            text << describe(inner_name, inner, t) << " lies outside the " << outer_name
                 << " surface's ground by " << area - covered << " of its " << area
                 << " square units";
            return text.str();
        }
    }
    return "";
}

double ground_area(const Surface& surface)
{
    double area = 0;
    for (size_t t = 0; t < surface.triangles.size() / 3; ++t) {
        const auto p = ground_corners(surface, t);
        area += std::fabs(twice_area(p[0], p[1], p[2])) / 2;
    }
    return area;
}

}  // namespace

double worst_vertical_error(const Surface& full, const Surface& simplified)
{
    const double scale = extent(full, simplified);
    const Buckets buckets = triangle_buckets(simplified, 1e-9 * scale);
    const std::vector<bool> used = used_vertices(full);
    double worst = 0;
    for (uint32_t v = 0; v < used.size(); ++v) {
        if (!used[v]) continue;
        const Point2 p = ground_point(full, v);
        const double height = full.xyz[size_t(v) * 3 + 1];
        bool covered = false;
        visit_near(buckets, {p.x, p.z, p.x, p.z}, [&](uint32_t t) {
            const auto c = ground_corners(simplified, t);
            const double whole = twice_area(c[0], c[1], c[2]);
            if (std::fabs(whole) <= 1e-18 * scale * scale) return true;
            // Barycentric weights of p; a point on an edge may come out a hair negative.
            const double w0 = twice_area(p, c[1], c[2]) / whole;
            const double w1 = twice_area(c[0], p, c[2]) / whole;
            const double w2 = twice_area(c[0], c[1], p) / whole;
            if (std::min({w0, w1, w2}) < -1e-9) return true;
            const uint32_t* corner = &simplified.triangles[size_t(t) * 3];
            const double at = w0 * simplified.xyz[size_t(corner[0]) * 3 + 1] +
                              w1 * simplified.xyz[size_t(corner[1]) * 3 + 1] +
                              w2 * simplified.xyz[size_t(corner[2]) * 3 + 1];
            worst = std::max(worst, std::fabs(at - height));
            covered = true;
            return true;
        });
        if (!covered) return std::numeric_limits<double>::infinity();
    }
    return worst;
}

std::string ground_difference(const Surface& full, const Surface& simplified)
{
    const double scale = extent(full, simplified);
    std::string outside = first_outside("simplified", simplified, "full", full, scale);
    if (outside.empty()) outside = first_outside("full", full, "simplified", simplified, scale);
    if (!outside.empty()) return outside;
    const double full_area = ground_area(full), simplified_area = ground_area(simplified);
    if (std::fabs(full_area - simplified_area) > 1e-7 * full_area + 1e-12 * scale * scale) {
        std::ostringstream text;
        text << "the simplified surface's triangles cover " << simplified_area
             << " square units, the full surface " << full_area << ": some overlap";
        return text.str();
    }
    return "";
}

int winding(const Surface& surface)
{
    const double scale = extent(surface, surface);
    int counter_clockwise = 0, clockwise = 0;
    for (size_t t = 0; t < surface.triangles.size() / 3; ++t) {
        const auto p = ground_corners(surface, t);
        const double area = twice_area(p[0], p[1], p[2]);
        if (area > 1e-18 * scale * scale) ++counter_clockwise;
        else if (area < -1e-18 * scale * scale) ++clockwise;
        else return 0;
    }
    if (clockwise == 0 && counter_clockwise > 0) return 1;
    if (counter_clockwise == 0 && clockwise > 0) return -1;
    return 0;
}

std::string t_junctions(const Surface& surface)
{
    const double scale = extent(surface, surface);
    const double tolerance = 1e-9 * scale;
    const std::vector<bool> used = used_vertices(surface);
    std::vector<uint32_t> vertices;
    std::vector<Box> boxes;
    for (uint32_t v = 0; v < used.size(); ++v) {
        if (!used[v]) continue;
        const Point2 p = ground_point(surface, v);
        vertices.push_back(v);
        boxes.push_back({p.x, p.z, p.x, p.z});
    }
    const Buckets buckets = make_buckets(boxes, tolerance);
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (size_t t = 0; t < surface.triangles.size() / 3; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = surface.triangles[t * 3 + size_t(k)];
            const uint32_t b = surface.triangles[t * 3 + size_t(k + 1) % 3];
            edges.push_back({std::min(a, b), std::max(a, b)});
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (const auto& edge : edges) {
        const uint32_t a = edge.first, b = edge.second;
        const Point2 pa = ground_point(surface, a), pb = ground_point(surface, b);
        const double length = std::hypot(pb.x - pa.x, pb.z - pa.z);
        if (length <= tolerance) continue;
        std::string found;
        const Box query{std::min(pa.x, pb.x), std::min(pa.z, pb.z), std::max(pa.x, pb.x),
                        std::max(pa.z, pb.z)};
        visit_near(buckets, query, [&](uint32_t k) {
            const Point2 p = ground_point(surface, vertices[k]);
            const double off_line = std::fabs(twice_area(pa, pb, p)) / length;
            const double along =
                ((p.x - pa.x) * (pb.x - pa.x) + (p.z - pa.z) * (pb.z - pa.z)) / length;
            if (off_line > tolerance || along <= tolerance || along >= length - tolerance) {
                return true;
            }
            std::ostringstream text;
            text << "vertex " << vertices[k] << " at (x, z) (" << p.x << ", " << p.z
                 << ") lies inside the edge from vertex " << a << " at (" << pa.x << ", " << pa.z
                 << ") to vertex " << b << " at (" << pb.x << ", " << pb.z << ")";
            found = text.str();
            return false;
        });
        if (!found.empty()) return found;
    }
    return "";
}
