// A spatial index of many counters: a uniform grid of cubic cells over the box around them,
// each cell listing the counters whose sphere (widened by a small margin) reaches into it. A
// flight walks the cells its segment passes through, cell by cell (the 3D digital differential
// analyser of Amanatides and Woo, "A fast voxel traversal algorithm for ray tracing",
// Eurographics 1987), and only the counters listed there are tested: the cost of a flight grows
// with its length in cells, not with the number of counters.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "transport/counter.h"
#include "transport/geometry.h"

namespace drevik {

class CounterGrid {
 public:
  CounterGrid() = default;
  // Lists counters[i] as counter number first_number + i.
  CounterGrid(const std::vector<Counter>& counters, int first_number);

  [[nodiscard]] bool empty() const { return cell_start_.empty(); }

  // Calls visit(number) for every counter listed in a cell that the segment from start to end
  // (for a half-line, the ray from start through end) passes through. A counter listed in
  // several of those cells comes once for each: the caller skips the repeats. Every counter that
  // the segment comes within the radius of comes at least once.
  template <class Visit>
  void walk(const Point& start, const Point& end, bool half_line, Visit&& visit) const;

 private:
  // Clips the segment (or ray) p + t d, t in [0, t_end], to the box: [t_enter, t_exit].
  bool clip(const std::array<double, 3>& p, const std::array<double, 3>& d, double t_end, double& t_enter,
            double& t_exit) const;

  std::array<double, 3> origin_{};  // the box's lowest corner, cm
  double cell_cm_ = 1.0;
  std::array<int, 3> cells_{};             // cells along x, y and z
  std::vector<std::uint32_t> cell_start_;  // counters of cell c: listed[cell_start_[c] .. cell_start_[c + 1])
  std::vector<std::uint32_t> listed_;
};

template <class Visit>
void CounterGrid::walk(const Point& start, const Point& end, bool half_line, Visit&& visit) const {
  if (empty()) return;
  const std::array<double, 3> p = {start.x, start.y, start.z};
  const std::array<double, 3> d = {static_cast<double>(end.x) - p[0], static_cast<double>(end.y) - p[1],
                                   static_cast<double>(end.z) - p[2]};
  double t = 0.0;
  double t_exit = 0.0;
  if (!clip(p, d, half_line ? std::numeric_limits<double>::infinity() : 1.0, t, t_exit)) return;
  std::array<int, 3> cell{};
  std::array<int, 3> step{};
  std::array<double, 3> t_next{};
  std::array<double, 3> t_delta{};
  for (int a = 0; a < 3; ++a) {
    const double at = (p[a] + t * d[a] - origin_[a]) / cell_cm_;
    cell[a] = std::clamp(static_cast<int>(std::floor(at)), 0, cells_[a] - 1);
    if (d[a] > 0.0) {
      step[a] = 1;
      t_next[a] = (origin_[a] + (cell[a] + 1) * cell_cm_ - p[a]) / d[a];
      t_delta[a] = cell_cm_ / d[a];
    } else if (d[a] < 0.0) {
      step[a] = -1;
      t_next[a] = (origin_[a] + cell[a] * cell_cm_ - p[a]) / d[a];
      t_delta[a] = -cell_cm_ / d[a];
    } else {
      t_next[a] = std::numeric_limits<double>::infinity();
      t_delta[a] = 0.0;
    }
  }
  for (;;) {
    const auto c = static_cast<std::size_t>((cell[2] * cells_[1] + cell[1]) * cells_[0] + cell[0]);
    for (std::uint32_t i = cell_start_[c]; i < cell_start_[c + 1]; ++i) visit(static_cast<int>(listed_[i]));
    const int a = t_next[0] < t_next[1] ? (t_next[0] < t_next[2] ? 0 : 2) : (t_next[1] < t_next[2] ? 1 : 2);
    if (step[a] == 0 || t_next[a] > t_exit) return;
    cell[a] += step[a];
    if (cell[a] < 0 || cell[a] >= cells_[a]) return;
    t_next[a] += t_delta[a];
  }
}

}  // namespace drevik
