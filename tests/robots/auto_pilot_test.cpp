// The auto pilot's handling of a slow bike and of a bike in its way, on
// flat ground with no line store: one tick of auto_pilot on bikes placed
// by hand, read back through the controls it set.

#include "robots/auto_pilot.h"

#include <gtest/gtest.h>

#include <array>

#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/world.h"

namespace {

constexpr std::int32_t kTick = 100 * 128;  // long after the gate drop at tick 0

class AutoPilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    create_world(world_);
    for (int slot = 0; slot < 2; ++slot) {
      bikes_[static_cast<size_t>(slot)] = create_bike(world_, "crf250(2009)", slot, "1");
      start_robot(slot, "tester", true);
    }
  }
  void TearDown() override {
    for (Bike* bike : bikes_) destroy_bike(bike);
    destroy_world(world_);
    for (AutoPilot& pilot : auto_pilots) reset_auto_pilot(pilot);
  }

  // Moves every body of `slot`'s bike `ahead` ft forward (along -z) and
  // sets them all rolling forward at `speed` ft/s on the ground.
  void place(int slot, double ahead, double speed) {
    Bike& bike = *bikes_[static_cast<size_t>(slot)];
    for (dBodyID body : bike.bodies) {
      const dReal* p = dBodyGetPosition(body);
      dBodySetPosition(body, p[0], p[1], p[2] - ahead);
      dBodySetLinearVel(body, 0, 0, -speed);
    }
    bike.front_contact.depth = bike.rear_contact.depth = 0.05f;
  }

  // A straight path 60 ft ahead of slot 0's start at `speed`.
  void give_path(int slot, float speed) {
    AutoPilot& pilot = auto_pilots[static_cast<size_t>(slot)];
    for (int k = 0; k < 12; ++k)
      pilot.path.push_back({0, 0, static_cast<float>(-5.0 * k), speed, 0});
    pilot.path_pos = 1;
    pilot.last_progress = kTick;
  }

  void run_tick(int slot) {
    PilotSession session;
    session.tick = kTick;
    session.bikes = bikes_;
    session.progress = recorders_;
    auto_pilot(session, slot);
  }

  PhysicsWorld world_;
  std::array<Bike*, 2> bikes_{};
  std::array<LineRecorder, 2> recorders_{};
};

// Slow enough to ride upright, a robot also puts a foot down, so that one
// held up behind another does not topple over where it waits.
TEST_F(AutoPilotTest, ARobotBelowWalkingPaceDrivesWithAFootDown) {
  struct Case {
    double speed;
    float dab;
  };
  for (Case c : {Case{3, 1}, Case{7, 1}, Case{12, 0}}) {
    SCOPED_TRACE(c.speed);
    TearDown();
    SetUp();
    place(0, 0, c.speed);
    give_path(0, 30);
    run_tick(0);
    EXPECT_EQ(auto_pilots[0].recovery, 0);
    EXPECT_EQ(bikes_[0]->dab, c.dab);
  }
}

// A robot getting going again keeps behind a bike that rides on slowly in
// its way (it brakes rather than ride into the queue), but a bike standing
// still there is no queue: it drives on.
TEST_F(AutoPilotTest, ARecoveringRobotKeepsBehindABikeThatRidesOnButNotBehindOneThatStands) {
  struct Case {
    double other_speed;
    bool brakes;
  };
  for (Case c : {Case{4, true}, Case{0, false}}) {
    SCOPED_TRACE(c.other_speed);
    TearDown();
    SetUp();
    place(0, 0, 10);
    place(1, 9, c.other_speed);
    give_path(0, 30);
    AutoPilot& pilot = auto_pilots[0];
    pilot.recovery = 3;
    pilot.last_progress = kTick - 5 * 128;  // riding back to the path
    run_tick(0);
    EXPECT_GT(pilot.recovery, 0);  // still getting going
    if (c.brakes) {
      EXPECT_EQ(bikes_[0]->throttle, 0);
      EXPECT_GT(bikes_[0]->rear_brake, 0);
    } else {
      EXPECT_GT(bikes_[0]->throttle, 0);
      EXPECT_EQ(bikes_[0]->rear_brake, 0);
    }
  }
}

// A robot stuck long enough walks its bike back to the path through the
// bikes in its way: dragging a crashed bike along would keep that rider
// sliding (he gets up only once he comes to rest) and lock the two bikes
// together for the rest of the race. Riding back, it meets them as usual.
TEST_F(AutoPilotTest, ARobotWalkingItsBikeBackPassesThroughOtherBikes) {
  struct Case {
    double stuck_seconds;
    bool passes;
  };
  for (Case c : {Case{5, false}, Case{25, true}}) {
    SCOPED_TRACE(c.stuck_seconds);
    TearDown();
    SetUp();
    place(0, -100, 0);  // out of reach of the path
    give_path(0, 30);
    AutoPilot& pilot = auto_pilots[0];
    pilot.recovery = 3;
    pilot.last_progress = kTick - static_cast<std::int32_t>(c.stuck_seconds * 128);
    run_tick(0);
    EXPECT_EQ(bikes_[0]->passes_bikes, c.passes);
  }
}

}  // namespace
