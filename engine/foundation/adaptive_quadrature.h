// Adaptive Gauss-Kronrod quadrature of a function with many components (the same integrand at
// many parameters, such as an attenuation at every energy of a run): the 15-point Kronrod rule
// with its embedded 7-point Gauss rule on each interval, the difference of the two as the
// error estimate, and intervals halved until every component meets its tolerance
// (Piessens, de Doncker-Kapenga, Ueberhuber and Kahaner, QUADPACK, Springer 1983: QK15, with
// the recursive bisection of an adaptive Simpson scheme in place of its interval heap). All
// components share the nodes, so a costly common part of the integrand is computed once per
// node.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace drevik {

struct QuadratureTolerance {
  double relative = 1e-9;  // of each component's integral over an interval
  double absolute = 0.0;   // over the whole range, shared out over the intervals by width
  int max_depth = 30;      // bisections of the range at most; an interval there is accepted
};

namespace gauss_kronrod {

// Abscissae of the 15-point Kronrod rule on [-1, 1] (the positive ones and 0); those of
// index 1, 3 and 5 and the centre are the 7-point Gauss rule's.
inline constexpr std::array<double, 8> kNodes = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
inline constexpr std::array<double, 8> kKronrodWeights = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204, 0.104790010322250183839876322541518,
    0.140653259715525918745189590510238, 0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
// The Gauss weights of kNodes[1], [3], [5] and of the centre.
inline constexpr std::array<double, 4> kGaussWeights = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780, 0.381830050505118944950369775488975,
    0.417959183673469387755102040816327};

// Adds the integral of f over [a, b] to result; width_share is (b - a) over the whole range.
template <class Function>
void integrate_interval(Function& f, double a, double b, double width_share, const QuadratureTolerance& tolerance,
                        int depth, std::span<double> result) {
  const std::size_t n = result.size();
  std::vector<double> kronrod(n, 0.0);
  std::vector<double> gauss(n, 0.0);
  std::vector<double> values(n, 0.0);
  const double half = 0.5 * (b - a);
  const double middle = 0.5 * (a + b);
  auto add_node = [&](double x, double kronrod_weight, double gauss_weight) {
    f(x, std::span<double>(values));
    for (std::size_t k = 0; k < n; ++k) {
      kronrod[k] += kronrod_weight * values[k];
      gauss[k] += gauss_weight * values[k];
    }
  };
  add_node(middle, kKronrodWeights[7], kGaussWeights[3]);
  for (int i = 0; i < 7; ++i) {
    const double gauss_weight = i % 2 == 1 ? kGaussWeights[static_cast<std::size_t>(i / 2)] : 0.0;
    const double offset = half * kNodes[static_cast<std::size_t>(i)];
    add_node(middle - offset, kKronrodWeights[static_cast<std::size_t>(i)], gauss_weight);
    add_node(middle + offset, kKronrodWeights[static_cast<std::size_t>(i)], gauss_weight);
  }
  bool accepted = depth >= tolerance.max_depth;
  if (!accepted) {
    accepted = true;
    for (std::size_t k = 0; k < n && accepted; ++k) {
      const double error = std::fabs(kronrod[k] - gauss[k]) * std::fabs(half);
      const double allowed =
          std::max(tolerance.relative * std::fabs(kronrod[k] * half), tolerance.absolute * width_share);
      accepted = error <= allowed;
    }
  }
  if (accepted) {
    for (std::size_t k = 0; k < n; ++k) result[k] += kronrod[k] * half;
    return;
  }
  integrate_interval(f, a, middle, 0.5 * width_share, tolerance, depth + 1, result);
  integrate_interval(f, middle, b, 0.5 * width_share, tolerance, depth + 1, result);
}

}  // namespace gauss_kronrod

// Adds the integral over [a, b] of f, with result.size() components, to result: f(x, values)
// writes the components at x into values.
template <class Function>
void integrate_adaptively(Function&& f, double a, double b, const QuadratureTolerance& tolerance,
                          std::span<double> result) {
  if (!(b > a)) return;
  gauss_kronrod::integrate_interval(f, a, b, 1.0, tolerance, 0, result);
}

}  // namespace drevik
