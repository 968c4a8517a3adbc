/*
 * Builds the start rows for the row searches: the first row above each momentum transfer 0..10 1/A
 * in steps of 1/64, and above each coherent-cumulative value 0..C_max in 1024 equal steps.
 */
#include "physics/scattering_rows.h"

namespace drevik {

void prepare_scattering_index(const FormFactorTable& form_factor, ScatteringIndex& index) {
  for (int b = 0; b < kMomentumIndexCount; ++b) {
    const float x = static_cast<float>(b) / static_cast<float>(kMomentumIndexPerAngstrom);
    index.momentum_row[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(first_row_above(form_factor.momentum_transfer, x, 2));
  }
  const float buckets = static_cast<float>(kCumulativeIndexCount - 1);
  // A caller maps a cumulative value y to bucket y x scale; for example, y = C_max / 2 lands in
  // bucket 512.
  index.cumulative_index_scale = buckets / form_factor.coherent_cumulative_total;
  for (int b = 0; b < kCumulativeIndexCount; ++b) {
    const float y = static_cast<float>(b) / buckets * form_factor.coherent_cumulative_total;
    // Rows stop at 45, so each fits the uint8_t.
    index.cumulative_row[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(first_row_above(form_factor.coherent_cumulative, y, 2));
  }
}

}  // namespace drevik
