// Counter sets: the checks of a counter and of a set, and the depth-dose and profile shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "transport/counter_set.h"

namespace drevik {
namespace {

// The good cases sit on the limits: a centre 30 cm off the axis, a sphere reaching past the back
// face and one reaching above the surface, so only the centre is checked against the phantom.
TEST(CounterProblem, RefusesWhatNoRunCanScore) {
  const struct {
    const char* what;
    CounterSphere counter;
    const char* found;  // a part of the problem; empty for a good counter
  } cases[] = {
      {"on the axis", {"a", 0.0, 0.0, 10.0, 0.5}, ""},
      {"on the entrance surface, at the edge", {"a", 30.0, 0.0, 0.0, 0.5}, ""},
      {"on the back face", {"a", 0.0, -3.0, 30.0, 2.0}, ""},
      {"partly above the surface", {"a", 3.0, 4.0, 0.2, 0.5}, ""},
      {"empty name", {"", 0.0, 0.0, 10.0, 0.5}, "empty"},
      {"comma in the name", {"a,b", 0.0, 0.0, 10.0, 0.5}, "commas"},
      {"line break in the name", {"a\nb", 0.0, 0.0, 10.0, 0.5}, "control"},
      {"long name", {std::string(65, 'n'), 0.0, 0.0, 10.0, 0.5}, "at most 64"},
      {"above the surface", {"a", 0.0, 0.0, -0.1, 0.5}, "depth_cm from 0"},
      {"below the back face", {"a", 0.0, 0.0, 30.5, 0.5}, "depth_cm from 0"},
      {"beyond the side", {"a", 25.0, 17.0, 10.0, 0.5}, "within 30 cm"},
      {"no radius", {"a", 0.0, 0.0, 10.0, 0.0}, "radius_cm above 0"},
      {"huge radius", {"a", 0.0, 0.0, 10.0, 6.0}, "radius_cm above 0"},
      {"not a number", {"a", std::nan(""), 0.0, 10.0, 0.5}, "finite"},
  };
  // An empty expected fragment demands an exact empty message; otherwise the fragment need only
  // appear somewhere in it.
  for (const auto& c : cases) {
    const std::string problem = counter_problem(c.counter);
    if (std::string(c.found).empty()) {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_NE(problem.find(c.found), std::string::npos) << c.what << ": " << problem;
    }
  }
  // The two "a" counters differ in position, so names alone must be distinct; renaming the third
  // clears the problem.
  CounterList twice = {{"a", 0.0, 0.0, 1.0, 0.5}, {"b", 0.0, 0.0, 2.0, 0.5}, {"a", 1.0, 0.0, 3.0, 0.5}};
  EXPECT_NE(counter_list_problem(twice).find("\"a\" twice"), std::string::npos);
  twice[2].name = "c";
  EXPECT_EQ(counter_list_problem(twice), "");
  // One counter over kMaxExtraCounters must give the "at most" message, although all these
  // counters share the name "x".
  EXPECT_NE(counter_list_problem(CounterList(kMaxExtraCounters + 1, {"x", 0.0, 0.0, 1.0, 0.5})).find("at most"),
            std::string::npos);
}

TEST(CounterShortcuts, ADepthDoseCurveAndAProfileReachTheirEndsWithoutDrift) {
  const CounterList depth_dose = depth_dose_counters(0.5);
  // 30 / 0.5 + 1 = 61: both ends are included.
  ASSERT_EQ(depth_dose.size(), 61U);
  EXPECT_EQ(depth_dose.front().name, "z0");
  // Index 21 is 21 x 0.5 = 10.5 cm.
  EXPECT_EQ(depth_dose[21].name, "z10.5");
  EXPECT_EQ(depth_dose.back().depth_cm, 30.0);
  const CounterList tenths = depth_dose_counters(0.1);
  // 30 / 0.1 + 1 = 301, exact although 0.1 is not exact in binary.
  ASSERT_EQ(tenths.size(), 301U);
  EXPECT_EQ(tenths[3].depth_cm, 0.3);  // 3 x 0.1 is 0.30000000000000004
  // The name carries the rounded depth, not the long decimal.
  EXPECT_EQ(tenths[3].name, "z0.3");
  // Steps of 7 cm give 0, 7, 14, 21, 28: the last counter stops short of 30 cm.
  EXPECT_EQ(depth_dose_counters(7.0).back().depth_cm, 28.0);
  // At 10 cm depth, 2.5 cm steps along x from 0 to 30 give 13 counters.
  const CounterList profile = profile_counters(10.0, 2.5);
  ASSERT_EQ(profile.size(), 13U);
  EXPECT_EQ(profile[3].name, "z10_x7.5");
  EXPECT_EQ(profile[3].x_cm, 7.5);
  EXPECT_EQ(profile[3].y_cm, 0.0);
  EXPECT_EQ(profile.back().x_cm, 30.0);
  for (const CounterSphere& counter : profile) EXPECT_EQ(counter_problem(counter), "") << counter.name;
  EXPECT_EQ(counter_list_problem(depth_dose), "");
  // A zero step gives no counters rather than a division by zero.
  EXPECT_EQ(counters_along(30.0, 0.0), 0U);
  // A tiny step reports a count past the limit instead of capping it.
  EXPECT_GT(counters_along(30.0, 1e-9), kMaxExtraCounters);
}

}  // namespace
}  // namespace drevik
