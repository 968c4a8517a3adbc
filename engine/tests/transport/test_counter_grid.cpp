// The grid of many counters: a walk along a flight comes upon every counter the flight meets,
// whatever the flight (segments and half-lines, along the axes, through cell corners, starting
// outside the grid), checked against testing every counter.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "transport/counter_geometry.h"

namespace drevik {
namespace {

// The counters met, by testing every one, and by walking the grid.
std::set<int> met_by_testing_all(const std::vector<Counter>& counters, const Point& start, const Point& end,
                                 bool half_line) {
  std::set<int> met;
  for (std::size_t i = 0; i < counters.size(); ++i) {
    if (segment_meets_sphere(start, end, counters[i].centre, counters[i].radius_squared_cm2, half_line)) {
      met.insert(static_cast<int>(i) + 1);
    }
  }
  return met;
}

std::set<int> met_by_walking(const CounterGrid& grid, const std::vector<Counter>& counters, const Point& start,
                             const Point& end, bool half_line) {
  std::set<int> met;
  grid.walk(start, end, half_line, [&](int number) {
    const Counter& counter = counters[static_cast<std::size_t>(number - 1)];
    if (segment_meets_sphere(start, end, counter.centre, counter.radius_squared_cm2, half_line)) met.insert(number);
  });
  return met;
}

TEST(CounterGrid, AWalkComesUponEveryCounterAFlightMeets) {
  std::mt19937_64 engine(17);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // Counters on a lattice (so that flights along it pass through cell corners) and scattered
  // ones of several sizes.
  std::vector<Counter> counters;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) counters.push_back(make_counter(i - 4.0, j - 4.0, 10.0 + i, 0.5));
  for (int i = 0; i < 600; ++i) {
    counters.push_back(make_counter(40.0 * uniform(engine) - 20.0, 40.0 * uniform(engine) - 20.0,
                                    30.0 * uniform(engine), 0.05 + 1.5 * uniform(engine)));
  }
  const CounterGrid grid(counters, 1);
  auto lattice = [&] { return static_cast<float>(std::floor(uniform(engine) * 50.0) * 0.5 - 12.5); };
  auto anywhere = [&] { return static_cast<float>(50.0 * uniform(engine) - 25.0); };
  int flights_meeting = 0;
  for (int i = 0; i < 60000; ++i) {
    Point start{anywhere(), anywhere(), anywhere() + 15.0F};
    Point end{anywhere(), anywhere(), anywhere() + 15.0F};
    switch (i % 4) {
      case 0:  // along an axis, on the lattice
        start = {lattice(), lattice(), lattice() + 12.5F};
        end = start;
        (i % 3 == 0 ? end.x : i % 3 == 1 ? end.y : end.z) += lattice();
        break;
      case 1:  // short flights
        end = {start.x + 3.0F * (anywhere() / 25.0F), start.y + 3.0F * (anywhere() / 25.0F), start.z + 1.0F};
        break;
      case 2:  // diagonals through lattice points
        start = {lattice(), lattice(), lattice() + 12.5F};
        end = {start.x + 2.0F, start.y + 2.0F, start.z - 2.0F};
        break;
      default:
        break;
    }
    if (i % 50 == 0) end = start;  // no length at all
    const bool half_line = i % 5 == 0;
    const std::set<int> expected = met_by_testing_all(counters, start, end, half_line);
    ASSERT_EQ(met_by_walking(grid, counters, start, end, half_line), expected)
        << "flight " << i << " from (" << start.x << ", " << start.y << ", " << start.z << ") to (" << end.x << ", "
        << end.y << ", " << end.z << ")" << (half_line ? " and beyond" : "");
    if (!expected.empty()) ++flights_meeting;
  }
  std::printf("%d of 60000 flights meet a counter\n", flights_meeting);
  EXPECT_GT(flights_meeting, 10000);  // the test sees many meetings, not only misses
}

TEST(CounterGrid, AFlightFarFromEveryCounterVisitsNone) {
  const std::vector<Counter> counters = {make_counter(0.0, 0.0, 10.0, 0.5), make_counter(5.0, 0.0, 10.0, 0.5)};
  const CounterGrid grid(counters, 7);
  int visits = 0;
  grid.walk({20.0F, 20.0F, 1.0F}, {25.0F, 20.0F, 29.0F}, true, [&](int) { ++visits; });
  EXPECT_EQ(visits, 0);
  std::set<int> numbers;
  grid.walk({-1.0F, 0.0F, 10.0F}, {6.0F, 0.0F, 10.0F}, false, [&](int number) { numbers.insert(number); });
  EXPECT_EQ(numbers, (std::set<int>{7, 8}));
  EXPECT_TRUE(CounterGrid().empty());
}

}  // namespace
}  // namespace drevik
