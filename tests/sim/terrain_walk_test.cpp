// The terrain walks let most triangles go before testing them (by their
// bounding box, by the depth already met). Whatever they let go must be a
// triangle whose hit the walk would not have kept: on a bumpy field, tyres
// and spheres in every pose get exactly the hit of a plain walk that tests
// every triangle in the same order, and a sphere's touch query agrees.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/sphere_terrain.h"
#include "sim/terrain_hit.h"
#include "sim/tyre_terrain.h"

namespace {

// Rolling humps with sharp one-sample spikes: slopes, ridges and pits of
// every size under a wheel.
HeightField bumpy_field(std::mt19937& rng) {
  HeightField field;
  set_height_field_geometry(field, 4, 1);
  std::uniform_real_distribution<double> spike(-0.4, 0.4);
  field.heights.resize(static_cast<size_t>(field.size) * field.size);
  for (int j = 0; j < field.size; ++j)
    for (int i = 0; i < field.size; ++i)
      field.heights[static_cast<size_t>(j) * field.size + i] =
          static_cast<float>(std::sin(i * 0.7) * std::cos(j * 0.5) + spike(rng));
  return field;
}

// Every triangle of the cells under (x, z) tested in the walk's order, the
// deepest kept (the first on a tie), its normal cleaned as the walk does.
template <typename Test>
TerrainHit plain_walk(const HeightField& field, double x, double z, double reach_x, double reach_z,
                      Test&& test) {
  TerrainHit best;
  CellRange cells = cells_under(field, x, z, reach_x, reach_z);
  if (!cells.valid || cells.i0 >= cells.i1 || cells.j0 >= cells.j1) return best;
  auto visit = [&](int i, int j) {
    CellTriangles cell = cell_triangles(field, i, j);
    for (const TerrainTriangle* t : {&cell.a, &cell.b}) {
      TerrainHit hit = test(*t);
      if (hit.depth > 0 && hit.depth > best.depth) best = hit;
    }
  };
  const int ic =
      std::clamp(static_cast<int>(std::floor(x / field.spacing)), cells.i0, cells.i1 - 1);
  const int jc =
      std::clamp(static_cast<int>(std::floor(z / field.spacing)), cells.j0, cells.j1 - 1);
  visit(ic, jc);
  for (int j = cells.j0; j < cells.j1; ++j)
    for (int i = cells.i0; i < cells.i1; ++i)
      if (i != ic || j != jc) visit(i, j);
  if (best.depth > 0) {
    best.found = true;
    best.normal = clean_terrain_normal(best.normal);
  }
  return best;
}

void expect_same_hit(const TerrainHit& walked, const TerrainHit& plain) {
  ASSERT_EQ(walked.found, plain.found);
  EXPECT_EQ(walked.depth, plain.depth);
  EXPECT_EQ(walked.point.x, plain.point.x);
  EXPECT_EQ(walked.point.y, plain.point.y);
  EXPECT_EQ(walked.point.z, plain.point.z);
  EXPECT_EQ(walked.normal.x, plain.normal.x);
  EXPECT_EQ(walked.normal.y, plain.normal.y);
  EXPECT_EQ(walked.normal.z, plain.normal.z);
}

TEST(TerrainWalk, TyreHitIsThatOfTestingEveryTriangle) {
  std::mt19937 rng(20261213);
  HeightField field = bumpy_field(rng);
  std::uniform_real_distribution<double> unit(0, 1), sym(-1, 1);
  int touching = 0;
  for (int n = 0; n < 3000; ++n) {
    Torus torus;
    torus.core_radius = 0.75 + 0.15 * unit(rng);
    torus.tube_radius = 0.2 + 0.1 * unit(rng);
    // Mostly upright and rolling, some laid over, a few flat on the ground.
    double yaw = 6.283185307179586 * unit(rng);
    double tilt = n % 10 == 0 ? 1.5 * sym(rng) : 0.5 * sym(rng);
    torus.axle = {std::cos(yaw) * std::cos(tilt), std::sin(tilt), std::sin(yaw) * std::cos(tilt)};
    double x = 3 + 10 * unit(rng), z = 3 + 10 * unit(rng);
    // From well clear of the ground to the hub sunk under it.
    double y = height_at(field, x, z) + torus.core_radius + 0.6 - 2.2 * unit(rng);
    torus.centre = {x, y, z};
    SCOPED_TRACE(testing::Message() << "pose " << n);

    Vec3 a = normalized(torus.axle);
    auto extent = [&](double ak) {
      return torus.core_radius * std::sqrt(std::max(1 - ak * ak, 0.0)) + torus.tube_radius +
             clear_margin;
    };
    TerrainHit plain = plain_walk(
        field, x, z, extent(a.x), extent(a.z),
        [&](const TerrainTriangle& t) { return torus_triangle(torus, t.v[0], t.v[1], t.v[2]); });
    TerrainHit walked = torus_terrain(field, torus);
    expect_same_hit(walked, plain);
    touching += plain.found;
  }
  // The poses must exercise the contacts, not only the clear air.
  EXPECT_GT(touching, 1500);
}

TEST(TerrainWalk, SphereHitIsThatOfTestingEveryTriangle) {
  std::mt19937 rng(20261214);
  HeightField field = bumpy_field(rng);
  std::uniform_real_distribution<double> unit(0, 1);
  int touching = 0;
  for (int n = 0; n < 3000; ++n) {
    // Body spheres, and now and then one as big as the rider's reach.
    double r = n % 10 == 0 ? 2 + 2 * unit(rng) : 0.1 + 0.9 * unit(rng);
    double x = 3 + 10 * unit(rng), z = 3 + 10 * unit(rng);
    Vec3 c{x, height_at(field, x, z) + r * (1.3 - 3 * unit(rng)), z};
    SCOPED_TRACE(testing::Message() << "sphere " << n);
    TerrainHit plain = plain_walk(field, x, z, r, r, [&](const TerrainTriangle& t) {
      return sphere_triangle(c, r, t.v[0], t.v[1], t.v[2]);
    });
    expect_same_hit(sphere_terrain_test(field, c, r), plain);
    EXPECT_EQ(sphere_touches_terrain(field, c, r), plain.found);
    touching += plain.found;
  }
  EXPECT_GT(touching, 1500);
}

}  // namespace
