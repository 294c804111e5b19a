// The generator's geometry and physics: the spline, the jump designs, the
// speed profiles of the robot lines, and the stored terrain range.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "centreline.h"
#include "lines.h"
#include "profile.h"
#include "track_build.h"

namespace {

using namespace mkdata;

constexpr double kPi = 3.14159265358979323846;

// The tracks are built once for the whole program; building takes a
// second or two.
const std::vector<BuiltTrack>& tracks() {
  static const std::vector<BuiltTrack> built = [] {
    std::vector<BuiltTrack> v;
    for (const TrackDesc& d : all_tracks()) v.push_back(build_track(d));
    return v;
  }();
  return built;
}

TEST(Centreline, CircleThroughControlPointsHasItsRadiusAndLength) {
  // Twelve points on a circle of radius 100, ridden clockwise on the map
  // (x right, z down), which turns to the rider's right.
  std::vector<ControlPoint> pts;
  for (int k = 0; k < 12; ++k) {
    double a = k * kPi / 6;
    pts.push_back({200 + 100 * std::cos(a), 200 + 100 * std::sin(a), 20, 0, kLoam});
  }
  Centreline line = build_centreline(pts);
  EXPECT_NEAR(line.length, 2 * kPi * 100, 2.0);
  double mean = 0;
  for (const CentrePoint& p : line.points) {
    EXPECT_NEAR(std::hypot(p.x - 200, p.z - 200), 100, 0.5);
    // The spline only approximates a circle; it bends a little more at
    // the control points and less between them.
    EXPECT_NEAR(p.curvature, 0.01, 0.003);
    EXPECT_NEAR(std::hypot(p.tx, p.tz), 1, 1e-9);
    mean += p.curvature / line.points.size();
  }
  EXPECT_NEAR(mean, 0.01, 0.0002);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const CentrePoint& p = line.at(line.control_s[i]);
    EXPECT_NEAR(p.x, pts[i].x, 0.5);
    EXPECT_NEAR(p.z, pts[i].z, 0.5);
  }
}

TEST(Jumps, FacesAreSteepAndDesignedFlightsLandOnTheirTargets) {
  for (const BuiltTrack& t : tracks()) {
    for (const JumpInfo& j : t.profile.jumps) {
      SCOPED_TRACE(t.desc.folder + " jump at " + std::to_string(j.lip_s));
      if (j.kind != FeatureKind::kStepDown && j.kind != FeatureKind::kRhythm) {
        EXPECT_GE(j.face_deg, 25);
        EXPECT_LE(j.face_deg, 35);
      }
      double th = j.face_deg * kPi / 180;
      Flight f = fly(t.profile, j.lip_s, t.profile.height_at(j.lip_s),
                     j.design_speed * std::cos(th), j.design_speed * std::sin(th));
      double target = j.target_s < j.lip_s ? j.target_s + t.line.length : j.target_s;
      EXPECT_NEAR(f.land_s, target, 0.5);
      // Speeds a 250 reaches on a motocross track, and air of a second or so.
      EXPECT_GT(j.design_speed, 15);
      EXPECT_LT(j.design_speed, 75);
      EXPECT_LT(f.time, 2.0);
    }
  }
}

// A bike still turning when it leaves a lip keeps turning in the air and
// lands beside the line it was following: on venloop every jump, from 40 ft
// before its lip to the foot of its landing, sits on a straight. (The
// arena's lanes are too short for that; its jumps bend with the lane.)
TEST(Jumps, VenloopJumpsLieOnStraights) {
  const BuiltTrack& venloop = tracks()[0];
  ASSERT_EQ(venloop.desc.folder, "venloop");
  for (const JumpInfo& j : venloop.profile.jumps) {
    SCOPED_TRACE("jump at " + std::to_string(j.lip_s));
    double sharpest = 0;  // curvature, 1/ft
    for (double s = j.lip_s - 40; s < j.target_s + 15; s += venloop.line.step)
      sharpest = std::max(sharpest, std::fabs(venloop.line.at(s).curvature));
    EXPECT_LT(sharpest, 0.002);  // a radius of 500 ft
  }
}

// Below where a designed flight touches down, the landing levels out
// along a curve: a crease at its foot turns a bike at 40 ft/s up hard
// enough to put its frame on the ground whatever line it rode.
TEST(Jumps, LandingsLevelOutWithoutACrease) {
  for (const BuiltTrack& t : tracks()) {
    for (const JumpInfo& j : t.profile.jumps) {
      if (j.kind == FeatureKind::kRhythm) continue;  // humps a foot high
      SCOPED_TRACE(t.desc.folder + " jump at " + std::to_string(j.lip_s));
      double steepest_turn = 0;  // change of slope over one foot
      for (double s = j.target_s; s < j.target_s + 30; s += 0.5) {
        double before = t.profile.height_at(s) - t.profile.height_at(s - 1);
        double after = t.profile.height_at(s + 1) - t.profile.height_at(s);
        steepest_turn = std::max(steepest_turn, after - before);
      }
      EXPECT_LT(steepest_turn, 0.04);
    }
  }
}

// A gate crossed in the air would find every robot off its line: the bike
// flies its own arc, not the one the line was drawn with. In the last
// seconds before a lip, and through whoops and just out of them, robots
// ride faster than their line, so a gate there would fail them all as too
// fast.
TEST(Gates, NoCheckpointLiesOnAJumpOrItsRunUp) {
  for (const BuiltTrack& t : tracks()) {
    for (const GateSpot& g : t.gates.checkpoints) {
      for (const JumpInfo& j : t.profile.jumps) {
        SCOPED_TRACE(t.desc.folder + " gate at " + std::to_string(g.s) + ", jump at " +
                     std::to_string(j.lip_s));
        double run_up = 1.5 * j.design_speed;
        double into = t.line.wrap(g.s - j.lip_s + run_up);
        EXPECT_GE(into, t.line.wrap(j.target_s - j.lip_s) + run_up + 15);
      }
      for (const auto& [start, end] : t.profile.whoops) {
        SCOPED_TRACE(t.desc.folder + " gate at " + std::to_string(g.s) + ", whoops at " +
                     std::to_string(start));
        EXPECT_GE(t.line.wrap(g.s - start + 40), t.line.wrap(end - start) + 40 + 30);
      }
    }
  }
}

TEST(Lines, EverySkillReachesTheSpeedEachJumpWasBuiltFor) {
  for (const BuiltTrack& t : tracks()) {
    for (int k = 0; k < 3; ++k) {
      std::vector<double> v = centre_lip_speeds(t.line, t.profile, t.surfaces, kSkills[k]);
      for (std::size_t q = 0; q < v.size(); ++q) {
        // Novices may come up a little short and land early on the
        // landing; the others hit the design speed.
        EXPECT_GE(v[q], t.profile.jumps[q].design_speed * (k == 0 ? 0.9 : 0.99))
            << t.desc.folder << " " << kSkills[k].file << " jump " << q;
      }
    }
  }
}

TEST(Lines, SegmentsHoldRidableLinesAndExpertsAreFastest) {
  for (const BuiltTrack& t : tracks()) {
    double lap[3] = {};
    for (int k = 0; k < 3; ++k) {
      auto segs = seed_lines(t.line, t.profile, t.terrain, t.gates, t.surfaces, kSkills[k]);
      const std::size_t g = t.gates.checkpoints.size();
      ASSERT_EQ(segs.size(), 2 * g);
      EXPECT_EQ(segs[0].size(), t.gates.starts.size()) << "one first line per starting position";
      for (std::size_t s = 0; s < segs.size(); ++s) {
        ASSERT_FALSE(segs[s].empty()) << t.desc.folder << " segment " << s;
        EXPECT_LE(segs[s].size(), 45u);
        for (const SeedLine& l : segs[s]) {
          EXPECT_GT(l.rec_single, 0);
          EXPECT_GT(l.rec_double, l.rec_single);
          for (const SeedPoint& p : l.points) {
            EXPECT_LE(std::abs(p.speed), kSkills[k].top_speed + 10);
            EXPECT_LE(std::abs(p.lean), 1.3);
            // The frame rides just above the ground, or flies above it.
            double ground = t.terrain.height_at(p.x, p.z);
            if (p.speed >= 0)
              EXPECT_NEAR(p.y - ground, kFrameHeight, 0.01);
            else
              EXPECT_GT(p.y - ground, kFrameHeight - 1.0);
          }
        }
      }
      for (std::size_t s = g; s < 2 * g; ++s) lap[k] += segs[s][0].rec_single / 128.0;
    }
    EXPECT_GT(lap[0], lap[1]) << t.desc.folder;
    EXPECT_GT(lap[1], lap[2]) << t.desc.folder;
  }
}

// Robots only learn which stored line suits a stretch: where the skill's
// own pace fails too often, the middle of the track at a steadier pace is
// the way out that costs least. A lap of the slowest lines that keep to
// the middle is a little slower than the skill's own lap.
TEST(Lines, LapStretchesOfferTheMiddleAtASteadierPace) {
  // Distance from p to the polyline through the line's samples.
  auto off_line = [](const SeedPoint& p, const SeedLine& l) {
    double best = 1e9;
    for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
      const SeedPoint &a = l.points[i], &b = l.points[i + 1];
      double ex = b.x - a.x, ez = b.z - a.z, ee = ex * ex + ez * ez;
      double u = ee > 0 ? std::clamp(((p.x - a.x) * ex + (p.z - a.z) * ez) / ee, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(a.x + ex * u - p.x, a.z + ez * u - p.z));
    }
    return best;
  };
  for (const BuiltTrack& t : tracks()) {
    const std::size_t g = t.gates.checkpoints.size();
    for (int k = 0; k < 3; ++k) {
      auto segs = seed_lines(t.line, t.profile, t.terrain, t.gates, t.surfaces, kSkills[k]);
      double own = 0, steady = 0;
      for (std::size_t s = g; s < 2 * g; ++s) {
        const SeedLine& centre = segs[s][0];
        int slowest = centre.rec_single;
        for (const SeedLine& l : segs[s]) {
          bool middle = std::all_of(l.points.begin(), l.points.end(),
                                    [&](const SeedPoint& p) { return off_line(p, centre) < 1; });
          if (middle) slowest = std::max(slowest, l.rec_single);
        }
        own += centre.rec_single / 128.0;
        steady += slowest / 128.0;
      }
      EXPECT_GT(steady, own * 1.01) << t.desc.folder << " " << kSkills[k].file;
      EXPECT_LT(steady, own * 1.15) << t.desc.folder << " " << kSkills[k].file;
    }
  }
}

// The inside and outside lines leave the middle of the track between
// gates; where two gates stand close, a kink in that offset would be a
// corner a robot takes at walking pace while the centre line rides on.
TEST(Lines, NoLapLineSlowsToACrawlWhereTheCentreLineKeepsGoing) {
  auto slowest = [](const SeedLine& l) {
    double v = 1e9;
    for (const SeedPoint& p : l.points)
      if (p.speed >= 0) v = std::min(v, p.speed);
    return v;
  };
  for (const BuiltTrack& t : tracks()) {
    for (int k = 0; k < 3; ++k) {
      auto segs = seed_lines(t.line, t.profile, t.terrain, t.gates, t.surfaces, kSkills[k]);
      // The first two stretches start from standing at the gate.
      for (std::size_t s = 2; s < segs.size(); ++s) {
        const double centre = slowest(segs[s][0]);
        for (const SeedLine& l : segs[s])
          EXPECT_GE(slowest(l), 0.5 * centre)
              << t.desc.folder << " " << kSkills[k].file << " segment " << s;
      }
    }
  }
}

// The field leaves the gate in lanes: the first stretch's lines still
// spread across the track where they end, and each has its continuation in
// the second stretch (that every line connects to a next one, the data
// read-back test holds).
TEST(Lines, TheFieldKeepsItsLanesOverTheFirstStretch) {
  for (const BuiltTrack& t : tracks()) {
    SCOPED_TRACE(t.desc.folder);
    auto segs = seed_lines(t.line, t.profile, t.terrain, t.gates, t.surfaces, kSkills[2]);
    ASSERT_GE(segs.size(), 4u);
    const std::size_t n = segs[0].size();
    EXPECT_GT(segs[1].size(), n) << "a continuation per lane, then the lap lines";
    double lo = 1e9, hi = -1e9;
    // Across the track where the first stretch ends, at its gate.
    const CentrePoint& gate = t.line.at(t.gates.checkpoints[0].s);
    for (const SeedLine& l : segs[0]) {
      const SeedPoint& end = l.points.back();
      double across = (end.x - gate.x) * -gate.tz + (end.z - gate.z) * gate.tx;
      lo = std::min(lo, across);
      hi = std::max(hi, across);
    }
    EXPECT_GT(hi - lo, 8) << "the lanes' ends span the track (merged they would meet)";
  }
}

TEST(Lines, AirborneSamplesAreStoredWithNegativeSpeed) {
  const BuiltTrack& venloop = tracks().front();
  auto segs = seed_lines(venloop.line, venloop.profile, venloop.terrain, venloop.gates,
                         venloop.surfaces, kSkills[2]);
  int airborne = 0;
  for (const auto& seg : segs)
    for (const SeedLine& l : seg)
      for (const SeedPoint& p : l.points) airborne += p.speed < 0;
  EXPECT_GT(airborne, 10);
}

TEST(Terrain, StoredRangeUsesTheFull16BitsAndReadsBackAsPrinted) {
  for (const BuiltTrack& t : tracks()) {
    auto [lo, hi] = std::minmax_element(t.terrain.raw.begin(), t.terrain.raw.end());
    EXPECT_LE(*lo, 1) << t.desc.folder;
    EXPECT_GE(*hi, 65534) << t.desc.folder;
    const std::string& hf = t.files[1].second;
    ASSERT_EQ(t.files[1].first, "terrain.hf");
    int shift = 0;
    double spacing = 0, mn = 0, mx = 0;
    ASSERT_EQ(std::sscanf(hf.c_str(), "%d %lf %lf %lf", &shift, &spacing, &mn, &mx), 4);
    EXPECT_EQ(shift, t.desc.shift);
    EXPECT_EQ(mn, t.terrain.min_height);
    EXPECT_EQ(mx, t.terrain.max_height);
  }
}

TEST(Tracks, VenloopIsAFullMotocrossLap) {
  const TrackStats& s = tracks().front().stats;
  EXPECT_GE(s.lap_feet, 0.6 * 5280);
  EXPECT_LE(s.lap_feet, 0.9 * 5280);
  EXPECT_GE(s.jumps, 6);
  EXPECT_GE(s.turns, 6);
  EXPECT_GE(s.berms, 3);
  EXPECT_GE(s.rhythm, 1);
  EXPECT_GE(s.whoops, 1);
  bool sand = false;
  for (Surface x : tracks().front().surfaces) sand |= x == kSand;
  EXPECT_TRUE(sand);
  EXPECT_EQ(tracks()[2].gates.checkpoints.size(), 4u) << "the practice oval has four gates";
}

}  // namespace
