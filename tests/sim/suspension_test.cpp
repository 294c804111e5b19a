// Fork and shock forces from the joints' positions and rates.

#include "sim/suspension.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

class SuspensionTest : public SimTest {};

// Moves the lower fork along the slider axis (negative compresses) and the
// swingarm about its pivot, with no rates.
void pose(Bike& bike, double fork, double swingarm) {
  // Each call starts from the reset bike, since the tests pose one bike several times in a row and
  // only the lower fork and swingarm are moved here.
  reset_bike(bike);
  const BikeModel& m = bike.model;
  Vec3f axis = m.steer_pos - m.fork_lower_pos;
  Vec3f u = axis * (1 / length(axis));
  // Moves the lower fork toward steer_pos by -fork along the unit axis: fork -0.5 moves it 0.5 ft,
  // and fork 0 leaves it at its model position.
  Vec3 p = to_vec3(m.fork_lower_pos + u * static_cast<float>(-fork));
  dBodySetPosition(bike.bodies[body_fork_lower], p.x, p.y, p.z);
  dMatrix3 r;
  // Turns the pivot-to-swingarm offset about the x axis and places the body at pivot plus that
  // offset, so it swings about the pivot at its model distance.
  dRFromAxisAndAngle(r, 1, 0, 0, swingarm);
  Vec3f arm = m.swingarm_pos - m.swingarm_pivot;
  dVector3 turned;
  const dVector3 arm_v = {arm.x, arm.y, arm.z, 0};
  dMultiply0_331(turned, r, arm_v);
  dBodySetPosition(bike.bodies[body_swingarm], m.swingarm_pivot.x + turned[0],
                   m.swingarm_pivot.y + turned[1], m.swingarm_pivot.z + turned[2]);
  // Sets the rotation too, so the hinge angle reads the pose and not just the body's position.
  dBodySetRotation(bike.bodies[body_swingarm], r);
}

TEST_F(SuspensionTest, ForkForceFromSpringPreloadAndAir) {
  Bike& bike = make_bike();
  const SuspensionSettings& s = bike.suspension;
  pose(bike, 0, 0);
  EXPECT_NEAR(dJointGetSliderPosition(bike.joints[joint_fork_slide]), 0, 1e-6);
  EXPECT_NEAR(fork_force(bike), 0, 1e-6);  // whatever the preload
  // 0.01 ft of travel is under 1/32 ft, so the whole force is scaled by 0.01 * 32 = 0.32.
  pose(bike, -0.01, 0);                    // within the first 1/32: faded in
  // Air term: the gap's length 1 + gap over its squeezed length, less 1, times 82.46169.
  double air = 82.46169 * ((1 + s.fork_air_gap) / (1 + s.fork_air_gap - 0.01) - 1);
  EXPECT_NEAR(fork_force(bike), ((s.fork_preload + 0.01) * s.fork_spring + air) * 0.32, 1e-2);
  pose(bike, -0.5, 0);
  air = 82.46169 * ((1 + s.fork_air_gap) / (1 + s.fork_air_gap - 0.5) - 1);
  EXPECT_NEAR(fork_force(bike), (s.fork_preload + 0.5) * s.fork_spring + air, 1e-2);
}

// The step pushes the fork's two bodies apart along the slider and twists
// the swingarm against the frame, with equal and opposite forces and no
// motor rows left for the solver.
TEST_F(SuspensionTest, StepPutsEqualAndOppositeForcesOnTheJointsBodies) {
  Bike& bike = make_bike();
  pose(bike, -0.5, -0.3);
  // Clears the accumulators so the checks below see only what suspension_step adds; nonzero f and
  // t keep them from passing with nothing applied.
  clear_bike_forces(bike);
  const double f = fork_force(bike), t = shock_torque(bike);
  ASSERT_GT(f, 0);
  ASSERT_GT(t, 0);
  suspension_step(bike);

  dVector3 axis;
  dJointGetSliderAxis(bike.joints[joint_fork_slide], axis);
  const dReal* upper = dBodyGetForce(bike.bodies[body_fork_upper]);
  const dReal* lower = dBodyGetForce(bike.bodies[body_fork_lower]);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(upper[k], f * axis[k], 1e-9);
    EXPECT_NEAR(lower[k], -f * axis[k], 1e-9);
  }
  dJointGetHingeAxis(bike.joints[joint_swingarm_pivot], axis);
  const dReal* arm = dBodyGetTorque(bike.bodies[body_swingarm]);
  const dReal* frame = dBodyGetTorque(bike.bodies[body_frame]);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(arm[k], t * axis[k], 1e-9);
    EXPECT_NEAR(frame[k], -t * axis[k], 1e-9);
  }
  // A zero FMax leaves the joints' motors no force, so the suspension acts only through the body
  // forces above.
  EXPECT_EQ(dJointGetSliderParam(bike.joints[joint_fork_slide], dParamFMax), 0);
  EXPECT_EQ(dJointGetHingeParam(bike.joints[joint_swingarm_pivot], dParamFMax), 0);
}

TEST_F(SuspensionTest, AirTermAtFullTravelWithTheSmallestGap) {
  Bike& bike = make_bike();
  set_fork(bike, 1, 1, 0, 0, 1);  // oil 100 %: air gap 0.25 ft
  EXPECT_FLOAT_EQ(bike.suspension.fork_air_gap, 0.25f);
  pose(bike, -1, 0);
  // At 1 ft of travel the spring part is the softest rate 510.696 with no preload, and the air
  // ratio is 1.25 / 0.25 - 1 = 4.
  EXPECT_NEAR(fork_force(bike), 1 * 510.696 + 82.46169 * 4, 0.05);
}

TEST_F(SuspensionTest, ShockTorqueProportionalToTheAngle) {
  Bike& bike = make_bike();
  const SuspensionSettings& s = bike.suspension;
  for (double theta : {-0.1, -0.3, -0.55}) {
    pose(bike, 0, theta);
    ASSERT_NEAR(dJointGetHingeAngle(bike.joints[joint_swingarm_pivot]), theta, 1e-6);
    // The travel a is normalised so -0.55 rad gives 1 and -0.3 rad about 0.545.
    double r = 0.615385;
    double a = -theta / 0.55;
    EXPECT_NEAR(shock_torque(bike), r * (r * a + s.shock_preload) * s.shock_spring, 0.05) << theta;
  }
  pose(bike, 0, 0);
  EXPECT_NEAR(shock_torque(bike), 0, 1e-6);
}

TEST_F(SuspensionTest, SettingsAndDisplays) {
  Bike& bike = make_bike();
  set_fork(bike, 0.5f, 1.5f, 0.25f, 1, 0);
  // The factors scale a base: 0.5 of 60 gives 30 for compression, and 1.5 of 30 gives 45 for
  // rebound.
  EXPECT_FLOAT_EQ(bike.suspension.fork_compression, 30);  // 0 %: half
  EXPECT_FLOAT_EQ(bike.suspension.fork_rebound, 45);      // 100 %: one and a half
  EXPECT_FLOAT_EQ(bike.suspension.fork_spring, 510.696f + (698.848f - 510.696f) * 0.25f);
  set_shock(bike, 9, -1, 2, 0.5f);
  EXPECT_FLOAT_EQ(bike.suspension.shock_compression, 1600);
  EXPECT_FLOAT_EQ(bike.suspension.shock_rebound, 0);
  EXPECT_FLOAT_EQ(bike.suspension.shock_spring, 4031.81f);
  EXPECT_NEAR(fork_force_display(bike.model, 0), 0.380, 5e-4);
  EXPECT_NEAR(fork_preload_display(bike.model, 1), 25.40, 5e-3);
  EXPECT_NEAR(shock_spring_display(bike.model, 1), 6.00, 5e-3);
}

TEST_F(SuspensionTest, SetupPercentagesReachTheBike) {
  Bike& bike = make_bike();
  BikeSetup setup;
  // The fork spring sits midway between its two rates, and the setup below, which does not set it,
  // leaves it there.
  EXPECT_FLOAT_EQ(bike.suspension.fork_spring, (510.696f + 698.848f) / 2);
  setup.fork_compression = 0;
  setup.shock_rebound = 100;
  setup.shock_spring = 100;
  setup.fork_oil = 100;
  apply_bike_setup(bike, setup);
  EXPECT_FLOAT_EQ(bike.suspension.fork_compression, 30);
  // Percentages map to factors from 0.5 at 0 % to 1.5 at 100 %, so 100 % rebound gives 900 and 0 %
  // compression gives 30.
  EXPECT_FLOAT_EQ(bike.suspension.shock_rebound, 900);
  EXPECT_FLOAT_EQ(bike.suspension.shock_spring, 4031.81f);
  EXPECT_FLOAT_EQ(bike.suspension.fork_air_gap, 0.25f);
  EXPECT_FLOAT_EQ(bike.suspension.fork_spring, (510.696f + 698.848f) / 2);
}

}  // namespace
