// tavrin-sim's command line and the scripted rider's input file.

#include <gtest/gtest.h>

#include <vector>

#include "rider_script.h"
#include "sim_options.h"

namespace {

// Each case is a command line without the program name, whether parse_sim_options accepts it, and
// the exact error text it must leave when it refuses.
struct OptionCase {
  std::vector<const char*> args;
  bool ok;
  const char* error;  // expected message (ok == false)
};

}  // namespace

// Covers both the "--name value" and "--name=value" forms, range limits, a value missing at the
// end, a value given to a flag, a track name holding path parts, --rider taking one of the 40
// robot slots, and --help accepted without --track.
TEST(SimOptions, TableOfCommandLines) {
  const OptionCase cases[] = {
      {{"--track", "venloop"}, true, ""},
      {{"--track=practice", "--robots=4", "--skill", "expert", "--ticks", "100"}, true, ""},
      {{"--robots", "4"}, false, "--track NAME is needed"},
      {{"--track", "venloop", "--robots", "41"},
       false,
       "Bad arg for --robots: expected a whole number from 0 to 40"},
      {{"--track", "venloop", "--robots"},
       false,
       "Bad arg for --robots: expected a whole number from 0 to 40"},
      {{"--track", "venloop", "--laps", "abc"},
       false,
       "Bad arg for --laps: expected a whole number from 0 to 50"},
      {{"--track", "venloop", "--skill", "pro"},
       false,
       "Bad arg for --skill: expected novice, amateur or expert"},
      {{"--track", "venloop", "--fast"}, false, "bad option '--fast'"},
      {{"--track", "../etc"}, false, "bad track name '../etc'"},
      {{"--track"}, false, "Bad arg for --track: missing value"},
      {{"--track", "venloop", "--rider", "r.txt", "--robots", "40"},
       false,
       "Bad arg for --robots: at most 39 beside the rider"},
      {{"--track", "venloop", "--nolearn=1"}, false, "option --nolearn takes no value"},
      {{"--track", "venloop", "--laps", "0"}, false, "a race needs laps or minutes"},
      {{"--help"}, true, ""},
  };
  for (const OptionCase& c : cases) {
    // argv[0] is the program name, so each case's arguments go after it and argc counts it too.
    std::vector<const char*> argv{"tavrin-sim"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SimOptions options;
    std::string error;
    // Streaming c.args[0] names the failing case; every case has at least one argument, so the
    // index stays in range.
    EXPECT_EQ(parse_sim_options(static_cast<int>(argv.size()), argv.data(), options, error), c.ok)
        << c.args[0];
    // On success the error string is not checked.
    if (!c.ok) {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(SimOptions, ValuesLand) {
  // Fourteen entries, matching the count passed to parse_sim_options below.
  const char* argv[] = {"tavrin-sim",      "--track",   "sxarena", "--robots",  "10",
                        "--skill=amateur", "--minutes", "2",       "--learn",   "3",
                        "--nolearn",       "--trace",   "64",      "--practice"};
  SimOptions o;
  std::string error;
  // ASSERT stops here on a failed parse, so the field checks never read a half-filled SimOptions.
  ASSERT_TRUE(parse_sim_options(14, argv, o, error)) << error;
  EXPECT_EQ(o.track, "sxarena");
  EXPECT_EQ(o.robots, 10);
  // "amateur" lands as 1.
  EXPECT_EQ(o.skill, 1);
  EXPECT_EQ(o.minutes, 2);
  EXPECT_EQ(o.learn, 3);
  // --learn 3 and --nolearn are both kept; neither clears the other.
  EXPECT_TRUE(o.nolearn);
  EXPECT_TRUE(o.practice);
  EXPECT_EQ(o.trace, 64);
}

// Comment lines, blank lines and a CRLF ending are all accepted between "time name=value..."
// lines.
TEST(RiderScript, ValuesHoldUntilChanged) {
  RiderScript script;
  std::string error;
  ASSERT_TRUE(
      parse_rider_script("# warm up\n0 throttle=0.5 clutch=0\n\n1.5 clutch=1 shift=1\r\n"
                         "3 steer=-0.25 front_brake=1\n",
                         script, error))
      << error;
  EXPECT_EQ(script_input(script, 0.5).throttle, 0.5f);
  EXPECT_EQ(script_input(script, 0.5).clutch, 0.0f);
  // The 1.5 s line sets clutch and shift while throttle still holds 0.5 from time 0.
  const RiderInput at2 = script_input(script, 2);
  EXPECT_EQ(at2.clutch, 1.0f);
  EXPECT_EQ(at2.throttle, 0.5f);
  EXPECT_EQ(at2.shift, 1);
  // No line clears shift, yet it reads 0 again once past 1.5 s.
  const RiderInput at4 = script_input(script, 4);
  EXPECT_EQ(at4.shift, 0);  // a shift is one press
  EXPECT_EQ(at4.steer, -0.25f);
  EXPECT_EQ(at4.front_brake, 1.0f);
  EXPECT_EQ(at4.throttle, 0.5f);
}

// Each error starts with the 1-based number of the line at fault.
TEST(RiderScript, BadLinesNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"x throttle=1\n", "1: 'x' is not a time in seconds"},
      {"0 throttle=1\n-1 steer=0\n", "2: '-1' is not a time in seconds"},
      {"2 throttle=1\n1 steer=0\n", "2: time goes back"},
      {"0 gas=1\n", "1: unknown control 'gas'"},
      {"0 throttle\n", "1: 'throttle' is not name=value"},
      {"0 throttle=nan\n", "1: 'throttle=nan' is not name=value"},
      {"0\n", "1: no control after the time"},
  };
  for (const Case& c : cases) {
    // A fresh script and error for each case, so nothing carries over from the one before.
    RiderScript script;
    std::string error;
    EXPECT_FALSE(parse_rider_script(c.text, script, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}
