#include "physics/tabulated_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace drevik {

namespace {

constexpr auto kBinWidth = static_cast<double>(kBinWidthKev);

// The integral between a and b of the density that is linear from f0 at e0 to f1 at e1, with
// e0 <= a <= b <= e1: the width times the mean of the density at both ends.
double linear_integral(double e0, double f0, double e1, double f1, double a, double b) {
  const double slope = (f1 - f0) / (e1 - e0);
  return (b - a) * 0.5 * ((f0 + slope * (a - e0)) + (f0 + slope * (b - e0)));
}

}  // namespace

int share_tabulated_spectrum(std::span<const SpectrumPoint> points, BinArray& shares) {
  shares = {};
  std::array<double, kEnergyBinCount + 1> photons{};
  const double top_kev = bin_energy_kev(kEnergyBinCount);
  // The density relative to its largest value, so that no sum can overflow.
  double largest = 0.0;
  for (const SpectrumPoint& point : points) largest = std::max(largest, point.fluence_per_kev);
  if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const SpectrumPoint& p0 = points[k - 1];
    const SpectrumPoint& p1 = points[k];
    if (!(p1.energy_kev > p0.energy_kev) || p0.energy_kev >= top_kev) continue;
    const double end = std::min(p1.energy_kev, top_kev);
    const double f0 = p0.fluence_per_kev / largest;
    const double f1 = p1.fluence_per_kev / largest;
    // The bins the segment crosses, each with the piece of the segment inside it.
    double a = std::max(p0.energy_kev, 0.0);
    for (int bin = static_cast<int>(std::floor(a / kBinWidth)) + 1; a < end && bin <= kEnergyBinCount; ++bin) {
      const double b = std::min(end, bin_energy_kev(bin));
      if (b > a) photons[static_cast<std::size_t>(bin)] += linear_integral(p0.energy_kev, f0, p1.energy_kev, f1, a, b);
      a = std::max(a, b);
    }
  }
  double total = 0.0;
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) total += photons[static_cast<std::size_t>(bin)];
  if (!(total > 0.0) || !std::isfinite(total)) return 0;
  int highest = 0;
  for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
    shares[bin] = static_cast<float>(std::max(photons[static_cast<std::size_t>(bin)], 0.0) / total);
    if (shares[bin] > 0.0F) highest = bin;
  }
  return highest;
}

}  // namespace drevik
