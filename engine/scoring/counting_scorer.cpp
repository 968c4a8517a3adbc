#include "scoring/counting_scorer.h"

namespace drevik {

void CountingScorer::count(std::uint32_t met, float energy_kev, int kind) {
  const int bin = tally_bin(energy_kev);
  const KermaPair kerma = kerma_.per_flight_ugy(energy_kev);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    if ((met & (1U << static_cast<unsigned>(depth))) == 0U) continue;
    history_.add(counter_cell(depth, kind, bin), 1.0);
    history_.add(counter_cell(depth, kTotal, bin), 1.0);
    for (int material = 0; material < kKermaMaterialCount; ++material) {
      history_.add(kerma_cell(depth, material, kind), kerma[static_cast<std::size_t>(material)]);
      history_.add(kerma_cell(depth, material, kTotal), kerma[static_cast<std::size_t>(material)]);
    }
  }
}

}  // namespace drevik
