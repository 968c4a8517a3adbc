// The scattering rows of the phantom material (momentum transfer x, the cumulative coherent
// distribution and the incoherent scattering function S(x)): the index into them, the one
// row search and the one interpolation between rows, shared by the samplers, their angular
// densities and the check of their acceptance.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "foundation/table_search.h"
#include "physics/material_tables.h"

namespace drevik {

// No binding correction above this momentum transfer: S(x) / S_max is taken as 1 there.
constexpr float kBindingLimitPerAngstrom = 10.0F;

constexpr int kMomentumIndexPerAngstrom = 64;                            // buckets of the momentum-transfer index
constexpr int kMomentumIndexCount = 10 * kMomentumIndexPerAngstrom + 1;  // x from 0 to 10 1/A
constexpr int kCumulativeIndexCount = 1024 + 1;                          // buckets of the coherent cumulative, 0..C_max

// Where the row searches start, filled once before the photon loop.
struct ScatteringIndex {
  // momentum_row[b]: the first row k >= 2 with momentum_transfer(k) > b / 64 1/A.
  std::array<std::uint8_t, kMomentumIndexCount> momentum_row{};
  // cumulative_row[b]: the first row k >= 2 with coherent_cumulative(k) > b / 1024 x C_max.
  std::array<std::uint8_t, kCumulativeIndexCount> cumulative_row{};
  float cumulative_index_scale = 0.0F;  // 1024 / C_max
};

void prepare_scattering_index(const FormFactorTable& form_factor, ScatteringIndex& index);

// The first row k >= 2 whose value in the column exceeds v, or the last row for a column that
// does not reach v, searched from a guess.
template <class Column, class Real>
int first_row_above(const Column& column, Real v, int guess) {
  return first_index_above([&column](int k) { return column[static_cast<std::size_t>(k)]; }, v, guess,
                           kFormFactorRows);
}

// The search's starting row for a momentum transfer x (1/A), from the index of momentum rows.
template <class Real>
int momentum_row_guess(const std::array<std::uint8_t, kMomentumIndexCount>& momentum_row, Real x) {
  const Real scaled = x * static_cast<Real>(kMomentumIndexPerAngstrom);
  const int bucket = scaled < static_cast<Real>(kMomentumIndexCount - 1)
                         ? static_cast<int>(std::max(static_cast<Real>(0), scaled))
                         : kMomentumIndexCount - 1;
  return momentum_row[static_cast<std::size_t>(bucket)];
}

// A tabulated column between rows k - 1 and k, linear in x: (y_k - y_k-1) / (x_k - x_k-1)
// (x - x_k-1) + y_k-1, in the precision Real. The incoherent scattering function S(x) is used
// between its rows exactly so, by the sampler (in single precision), by its angular density and
// by the check of its acceptance (in double).
template <class Real, class Column, class OtherColumn>
Real interpolate_between_rows(const Column& xs, const OtherColumn& ys, int k, Real x) {
  const auto x0 = static_cast<Real>(xs[static_cast<std::size_t>(k - 1)]);
  const auto y0 = static_cast<Real>(ys[static_cast<std::size_t>(k - 1)]);
  return (static_cast<Real>(ys[static_cast<std::size_t>(k)]) - y0) /
             (static_cast<Real>(xs[static_cast<std::size_t>(k)]) - x0) * (x - x0) +
         y0;
}

}  // namespace drevik
