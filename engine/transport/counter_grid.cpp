#include "transport/counter_grid.h"

namespace drevik {

namespace {

// A counter is listed in every cell within this distance of its sphere, far above the rounding
// of the walk's cell boundaries, so that a walk stepping through a corner in the wrong order
// still comes upon it.
constexpr double kListingMarginCm = 1.0e-3;
// Cells are at least as wide as the largest sphere, and no more than about this many.
constexpr double kMostCells = 1 << 18;

}  // namespace

CounterGrid::CounterGrid(const std::vector<Counter>& counters, int first_number) {
  if (counters.empty()) return;
  std::array<double, 3> low;
  std::array<double, 3> high;
  low.fill(std::numeric_limits<double>::infinity());
  high.fill(-std::numeric_limits<double>::infinity());
  double largest_radius = 0.0;
  for (const Counter& counter : counters) {
    const std::array<double, 3> centre = {counter.centre.x, counter.centre.y, counter.centre.z};
    const double reach = counter.radius_cm + kListingMarginCm;
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], centre[a] - reach);
      high[a] = std::max(high[a], centre[a] + reach);
    }
    largest_radius = std::max(largest_radius, static_cast<double>(counter.radius_cm));
  }
  const double volume = (high[0] - low[0]) * (high[1] - low[1]) * (high[2] - low[2]);
  cell_cm_ = std::max(2.0 * largest_radius, std::cbrt(volume / kMostCells));
  for (int a = 0; a < 3; ++a) {
    cells_[a] = std::max(1, static_cast<int>(std::ceil((high[a] - low[a]) / cell_cm_)));
    origin_[a] = low[a];
  }
  // Each counter's range of cells, then the lists in cell order (counting sort).
  const auto cell_count = static_cast<std::size_t>(cells_[0]) * cells_[1] * cells_[2];
  cell_start_.assign(cell_count + 1, 0U);
  struct CellRange {
    std::array<int, 3> first;
    std::array<int, 3> last;
  };
  std::vector<CellRange> ranges(counters.size());
  for (std::size_t i = 0; i < counters.size(); ++i) {
    const Counter& counter = counters[i];
    const std::array<double, 3> centre = {counter.centre.x, counter.centre.y, counter.centre.z};
    const double reach = counter.radius_cm + kListingMarginCm;
    for (int a = 0; a < 3; ++a) {
      ranges[i].first[a] =
          std::clamp(static_cast<int>(std::floor((centre[a] - reach - origin_[a]) / cell_cm_)), 0, cells_[a] - 1);
      ranges[i].last[a] =
          std::clamp(static_cast<int>(std::floor((centre[a] + reach - origin_[a]) / cell_cm_)), 0, cells_[a] - 1);
    }
  }
  auto for_each_cell = [this](const CellRange& range, auto&& action) {
    for (int z = range.first[2]; z <= range.last[2]; ++z)
      for (int y = range.first[1]; y <= range.last[1]; ++y)
        for (int x = range.first[0]; x <= range.last[0]; ++x)
          action(static_cast<std::size_t>((z * cells_[1] + y) * cells_[0] + x));
  };
  for (const CellRange& range : ranges) for_each_cell(range, [this](std::size_t c) { ++cell_start_[c + 1]; });
  for (std::size_t c = 0; c < cell_count; ++c) cell_start_[c + 1] += cell_start_[c];
  listed_.resize(cell_start_[cell_count]);
  std::vector<std::uint32_t> filled(cell_start_.begin(), cell_start_.end() - 1);
  for (std::size_t i = 0; i < counters.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(first_number) + static_cast<std::uint32_t>(i);
    for_each_cell(ranges[i], [&](std::size_t c) { listed_[filled[c]++] = number; });
  }
}

bool CounterGrid::clip(const std::array<double, 3>& p, const std::array<double, 3>& d, double t_end, double& t_enter,
                       double& t_exit) const {
  t_enter = 0.0;
  t_exit = t_end;
  for (int a = 0; a < 3; ++a) {
    const double low = origin_[a];
    const double high = origin_[a] + cells_[a] * cell_cm_;
    if (d[a] == 0.0) {
      if (p[a] < low || p[a] > high) return false;
      continue;
    }
    double t0 = (low - p[a]) / d[a];
    double t1 = (high - p[a]) / d[a];
    if (t0 > t1) std::swap(t0, t1);
    t_enter = std::max(t_enter, t0);
    t_exit = std::min(t_exit, t1);
  }
  return t_enter <= t_exit;
}

}  // namespace drevik
