// Adaptive Gauss-Kronrod quadrature of many components at once, against integrals known in
// closed form: smooth ones, one with a kink and one with a jump inside the range.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "foundation/adaptive_quadrature.h"

namespace drevik {
namespace {

TEST(AdaptiveQuadrature, EveryComponentMeetsItsToleranceOnSmoothAndRoughIntegrands) {
  // exp(-mu x) on [0, 3] for mu from 0 to 300, |x - 1.3|, a step at 2.2 and sqrt(x) (its
  // derivative unbounded at 0).
  const std::vector<double> mu = {0.0, 0.5, 3.0, 40.0, 300.0};
  const std::size_t n = mu.size() + 3;
  auto f = [&](double x, std::span<double> values) {
    for (std::size_t k = 0; k < mu.size(); ++k) values[k] = std::exp(-mu[k] * x);
    values[mu.size()] = std::fabs(x - 1.3);
    values[mu.size() + 1] = x < 2.2 ? 1.0 : 0.25;
    values[mu.size() + 2] = std::sqrt(x);
  };
  std::vector<double> result(n, 0.0);
  const QuadratureTolerance tolerance{1e-10, 1e-12, 40};
  integrate_adaptively(f, 0.0, 3.0, tolerance, result);
  std::vector<double> exact;
  for (const double m : mu) exact.push_back(m == 0.0 ? 3.0 : -std::expm1(-3.0 * m) / m);
  exact.push_back(0.5 * 1.3 * 1.3 + 0.5 * 1.7 * 1.7);
  exact.push_back(2.2 + 0.25 * 0.8);
  exact.push_back(2.0 / 3.0 * std::pow(3.0, 1.5));
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_NEAR(result[k], exact[k], 1e-9 * std::fabs(exact[k]) + 1e-11) << "component " << k;
  }
  // The result is added to what it held, and an empty range adds nothing.
  integrate_adaptively(f, 1.0, 1.0, tolerance, result);
  integrate_adaptively(f, 0.0, 3.0, tolerance, result);
  EXPECT_NEAR(result[0], 6.0, 1e-9);
}

}  // namespace
}  // namespace drevik
