#pragma once
// What a shape-against-terrain test reports, and the pieces every such test
// shares: the clean-up of the final normal and the walk over the height
// field's cells under a shape.

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/vec3.h"
#include "track/height_field.h"

// One contact between a shape (tyre torus or sphere) and the terrain.
struct TerrainHit {
  bool found = false;  // true exactly when depth > 0
  Vec3 point;          // contact point, world, feet
  // Out of the ground toward the shape. Unit once a terrain walk has
  // cleaned it; a single-triangle test may leave it unnormalised (the
  // distance case of the tyre's closest-feature search).
  Vec3 normal;
  double depth = 0;  // penetration, feet; 0 when nothing touches
};

// The walk's last step on the deepest triangle's normal: a normal that
// points downward (an overhang seen from below, a cliff face) is flattened
// to horizontal when its horizontal part is long enough (x^2 + z^2 >=
// 1/1024), otherwise replaced by straight up; then it is made unit. Never
// returns a zero or non-finite vector.
Vec3 clean_terrain_normal(Vec3 normal);

// Calls `test(triangle, depth_to_beat)` for both triangles of every cell
// under the rectangle of half sides `reach_x` and `reach_z` around world
// (x, z): cells i from floor((x - reach_x) / spacing) up to, not
// including, ceil((x + reach_x) / spacing), and j likewise over z. `test`
// returns a TerrainHit; the deepest one with depth above 0 is returned (on
// a tie the first met: the cell under (x, z) is visited first, then the
// others row by row) with its normal cleaned. `depth_to_beat` is the depth of
// the deepest hit so far (0 before any): a test that can tell its triangle
// gives no deeper hit may return no hit at once, which changes nothing. Nothing is
// visited on an empty field, for a non-finite position or reach, or when a reach is not above 0.
// The walk is limited to `max_walk_cells` cells per axis around the shape, so absurd radii from bad
// data cannot stall a step.
//
// `bottom` is the height (world y, feet) of the shape's lowest point. When
// every sample of those cells lies more than `clear_margin` below it, no
// point of any triangle is within reach of the shape and nothing is
// tested: the tests report depth only for points of the shape within the
// triangle's reach, so skipping them changes no result. Most body spheres
// and airborne tyres end there; a NaN `bottom` tests everything.
inline constexpr int max_walk_cells = 64;
inline constexpr double clear_margin = 1.0 / (1 << 20);  // ft, far above any rounding

// The cells under the rectangle of half sides reach_x, reach_z around
// (x, z), as `walk_terrain` visits them: i0 <= i < i1, j0 <= j < j1.
// `valid` is false on an empty field or for non-finite or non-positive
// input.
struct CellRange {
  bool valid = false;
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
};

inline CellRange cells_under(const HeightField& field, double x, double z, double reach_x,
                             double reach_z) {
  CellRange cells;
  if (field.heights.empty() || !(field.spacing > 0)) return cells;
  if (!std::isfinite(x) || !std::isfinite(z)) return cells;
  if (!std::isfinite(reach_x) || !(reach_x > 0) || !std::isfinite(reach_z) || !(reach_z > 0))
    return cells;
  const double spacing = field.spacing;
  // Index ranges in doubles first: a far-away shape must not overflow int.
  auto range = [&](double u, double reach, double& lo, double& hi) {
    double centre = std::floor(u / spacing);
    lo = std::max(std::floor((u - reach) / spacing), centre - max_walk_cells / 2);
    hi = std::min(std::ceil((u + reach) / spacing), centre + max_walk_cells / 2 + 1);
  };
  double ilo, ihi, jlo, jhi;
  range(x, reach_x, ilo, ihi);
  range(z, reach_z, jlo, jhi);
  if (!(std::fabs(ilo) < 1e9 && std::fabs(ihi) < 1e9 && std::fabs(jlo) < 1e9 &&
        std::fabs(jhi) < 1e9))
    return cells;
  cells = {true, static_cast<int>(ilo), static_cast<int>(ihi), static_cast<int>(jlo),
           static_cast<int>(jhi)};
  return cells;
}

// The highest corner of the cells (0 on an empty field, as `sample` reads
// it). Samples beyond the border read the border's, so the highest of the
// clamped block is the highest of the cells' corners.
inline float cells_top(const HeightField& field, const CellRange& cells) {
  if (field.heights.empty()) return 0;
  const int last = field.size - 1;
  const int i0 = std::clamp(cells.i0, 0, last), i1 = std::clamp(cells.i1, 0, last);
  const int j0 = std::clamp(cells.j0, 0, last), j1 = std::clamp(cells.j1, 0, last);
  float top = -std::numeric_limits<float>::infinity();
  for (int j = j0; j <= j1; ++j) {
    const float* row = field.heights.data() + static_cast<std::size_t>(field.size) * j;
    for (int i = i0; i <= i1; ++i) top = std::max(top, row[i]);
  }
  return top;
}

// True when `bottom` lies more than `clear_margin` above `top` (a NaN
// bottom is never clear).
inline bool clear_above(double bottom, float top) { return bottom - clear_margin > top; }

// True when every corner of the cells lies more than `clear_margin` below
// `bottom`.
inline bool cells_clear_below(const HeightField& field, const CellRange& cells, double bottom) {
  return clear_above(bottom, cells_top(field, cells));
}

// True when the triangle's bounding box lies farther than `reach` from
// `centre`, so no point of the triangle is within `reach` of it. A centre
// below the box's lowest corner is never judged: a shape sunk under a face
// is pushed out of it from any depth. False for non-finite input.
inline bool box_beyond_reach(const TerrainTriangle& t, Vec3 centre, double reach) {
  const Vec3 &a = t.v[0], &b = t.v[1], &c = t.v[2];
  if (!(centre.y >= std::min({a.y, b.y, c.y}))) return false;
  // Each gap is NaN-propagating (std::max keeps its first argument on a NaN).
  double gap_x = std::max(
      std::max(std::min({a.x, b.x, c.x}) - centre.x, centre.x - std::max({a.x, b.x, c.x})), 0.0);
  double gap_z = std::max(
      std::max(std::min({a.z, b.z, c.z}) - centre.z, centre.z - std::max({a.z, b.z, c.z})), 0.0);
  double gap_y = std::max(centre.y - std::max({a.y, b.y, c.y}), 0.0);
  return gap_x * gap_x + gap_y * gap_y + gap_z * gap_z > reach * reach;
}

template <typename TriangleTest>
TerrainHit walk_terrain(const HeightField& field, double x, double z, double reach_x,
                        double reach_z, double bottom, TriangleTest&& test) {
  TerrainHit best;
  const CellRange cells = cells_under(field, x, z, reach_x, reach_z);
  if (!cells.valid || cells_clear_below(field, cells, bottom)) return best;
  const int i0 = cells.i0, i1 = cells.i1, j0 = cells.j0, j1 = cells.j1;
  if (i0 >= i1 || j0 >= j1) return best;
  auto visit = [&](int i, int j) {
    CellTriangles cell = cell_triangles(field, i, j);
    for (const TerrainTriangle* tri : {&cell.a, &cell.b}) {
      TerrainHit hit = test(*tri, best.depth);
      if (hit.depth > 0 && hit.depth > best.depth) best = hit;
    }
  };
  // The cell under the shape's centre first: the deepest hit is mostly
  // there, and once it is known most other triangles are let go by the
  // tests' depth_to_beat before their costly part.
  const int ic = std::clamp(static_cast<int>(std::floor(x / field.spacing)), i0, i1 - 1);
  const int jc = std::clamp(static_cast<int>(std::floor(z / field.spacing)), j0, j1 - 1);
  visit(ic, jc);
  for (int j = j0; j < j1; ++j)
    for (int i = i0; i < i1; ++i)
      if (i != ic || j != jc) visit(i, j);
  if (best.depth > 0) {
    best.found = true;
    best.normal = clean_terrain_normal(best.normal);
  }
  return best;
}
