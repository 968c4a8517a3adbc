#include "physics/sampler_acceptance.h"

#include <algorithm>

#include "foundation/constants.h"
#include "physics/klein_nishina.h"
#include "physics/scattering_rows.h"

namespace drevik {

namespace {

// Intervals of Simpson's rule over sin(theta/2) in 0..1 (even).
constexpr int kSimpsonIntervals = 2048;

// S(x) / S_max, linear between rows, for x ascending from call to call (the search starts
// at the row of the last call).
class BindingRatio {
 public:
  explicit BindingRatio(const FormFactorTable& table) : table_(table) {}
  double at(double x) {
    if (!(x < static_cast<double>(kBindingLimitPerAngstrom))) return 1.0;
    row_ = first_row_above(table_.momentum_transfer, x, row_);
    return interpolate_between_rows(table_.momentum_transfer, table_.incoherent_function, row_, x) /
           static_cast<double>(table_.incoherent_function_max);
  }

 private:
  const FormFactorTable& table_;
  int row_ = 2;
};

}  // namespace

double incoherent_binding_acceptance(const FormFactorTable& table, double energy_kev) {
  // With s = sin(theta/2): cos = 1 - 2 s^2, d(cos) = 4 s ds.
  const double x_per_s = energy_kev / kPlanckTimesLightKevAngstrom;
  const double compton_ratio = energy_kev / kElectronRestEnergyKev;
  BindingRatio ratio(table);
  double accepted = 0.0;
  double all = 0.0;
  for (int i = 0; i <= kSimpsonIntervals; ++i) {
    const double s = static_cast<double>(i) / kSimpsonIntervals;
    const double weight = (i == 0 || i == kSimpsonIntervals) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    const double density = klein_nishina_factor(compton_ratio, s) * 4.0 * s * weight;
    all += density;
    accepted += density * ratio.at(s * x_per_s);
  }
  return accepted / all;
}

double coherent_acceptance(const FormFactorTable& table, double energy_kev) {
  // Up to x_top = E / 12.4 (sin(theta/2) = 1). With u = x / x_top the Thomson factor is
  // (1 + (1 - 2 u^2)^2) / 2 = 1 - 2 u^2 + 2 u^4, whose integral over x is G below.
  const double x_top = energy_kev / kPlanckTimesLightKevAngstrom;
  const auto integral = [x_top](double x) {
    const double u = x / x_top;
    return x_top * (u - 2.0 / 3.0 * u * u * u + 2.0 / 5.0 * u * u * u * u * u);
  };
  const auto& xs = table.momentum_transfer;
  const auto& c = table.coherent_cumulative;
  double accepted = 0.0;
  for (int k = 2; k <= kFormFactorRows && static_cast<double>(xs[k - 1]) < x_top; ++k) {
    const double x0 = xs[k - 1];
    const double x1 = std::min(static_cast<double>(xs[k]), x_top);
    const double slope = (static_cast<double>(c[k]) - c[k - 1]) / (static_cast<double>(xs[k]) - x0);
    accepted += slope * (integral(x1) - integral(x0));
  }
  return accepted / static_cast<double>(table.coherent_cumulative_total);
}

}  // namespace drevik
