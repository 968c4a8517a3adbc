// Gauss-Legendre quadrature on an interval: an N-point rule integrates polynomials of
// degree 2N - 1 exactly (Abramowitz and Stegun, Handbook of Mathematical Functions,
// 25.4.29). The nodes are the roots of the Legendre polynomial P_N, found by Newton's
// method from the estimate cos(pi (i + 3/4) / (N + 1/2)); the weights are
// 2 / ((1 - x^2) P_N'(x)^2) (Press et al., Numerical Recipes, 3rd ed., section 4.6).
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace drevik {

template <int N>
struct GaussLegendreRule {
  std::array<double, N> node{};    // on [-1, 1]
  std::array<double, N> weight{};  // summing to 2
};

template <int N>
GaussLegendreRule<N> make_gauss_legendre_rule() {
  static_assert(N >= 1);
  GaussLegendreRule<N> rule;
  for (int i = 0; i < (N + 1) / 2; ++i) {
    double x = std::cos(std::numbers::pi * (i + 0.75) / (N + 0.5));
    double derivative = 0.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      // P_N(x) and P_{N-1}(x) by the three-term recurrence.
      double p = 1.0;
      double previous = 0.0;
      for (int n = 1; n <= N; ++n) {
        const double older = previous;
        previous = p;
        p = ((2.0 * n - 1.0) * x * previous - (n - 1.0) * older) / n;
      }
      derivative = N * (x * p - previous) / (x * x - 1.0);
      const double step = p / derivative;
      x -= step;
      if (std::fabs(step) <= 1e-16) break;
    }
    const double weight = 2.0 / ((1.0 - x * x) * derivative * derivative);
    rule.node[static_cast<std::size_t>(i)] = -x;
    rule.node[static_cast<std::size_t>(N - 1 - i)] = x;
    rule.weight[static_cast<std::size_t>(i)] = weight;
    rule.weight[static_cast<std::size_t>(N - 1 - i)] = weight;
  }
  if constexpr (N % 2 == 1) rule.node[N / 2] = 0.0;
  return rule;
}

// The rule, computed once.
template <int N>
const GaussLegendreRule<N>& gauss_legendre_rule() {
  static const GaussLegendreRule<N> rule = make_gauss_legendre_rule<N>();
  return rule;
}

// The integral of f over [a, b] by the N-point rule.
template <int N, typename Function>
double integrate_gauss_legendre(const Function& f, double a, double b) {
  const GaussLegendreRule<N>& rule = gauss_legendre_rule<N>();
  const double half = 0.5 * (b - a);
  const double middle = 0.5 * (a + b);
  double sum = 0.0;
  for (int i = 0; i < N; ++i) sum += rule.weight[i] * f(middle + half * rule.node[i]);
  return sum * half;
}

}  // namespace drevik
