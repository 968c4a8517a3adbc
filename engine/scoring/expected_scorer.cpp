#include "scoring/expected_scorer.h"

#include <cmath>

namespace drevik {

namespace {

// Slack of the test that a flight passes near the axis, far above its rounding, so that it
// never drops a flight whose ray meets a shell.
constexpr double kAxisMarginCm = 1.0e-6;

}  // namespace

std::unique_ptr<ExpectedSetup> prepare_expected_setup(const RunSetup& setup) {
  auto expected = std::make_unique<ExpectedSetup>();
  prepare_angular_densities(setup.material.form_factor, expected->angular);
  expected_primary_fractions(setup.material.interaction, setup.transport_tables, setup.conditions.field_diameter_cm,
                             setup.bin_count, expected->primary);
  const CounterKerma kerma(setup.energy_absorption, setup.conditions.phantom_code);
  prepare_in_counter_kerma(expected->angular, kerma, expected->in_counter_kerma);
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const float energy_kev = static_cast<float>(bin) * kBinWidthKev;
    if (energy_kev < kEnergyCutoffKev) continue;
    const InteractionShares shares =
        interaction_shares(setup.material.interaction, setup.transport_tables.interaction, energy_kev);
    in_counter_collision_score(energy_kev, shares, expected->angular,
                               expected->source_in_counter[static_cast<std::size_t>(bin)], &kerma);
  }
  return expected;
}

void ExpectedScorer::add_scatter_score(int depth, const BinScore& score, double scale) {
  if (score.bin <= 0) return;
  const double weight = scale * score.weight;
  add_scatter_count(depth, score.bin, weight);
  int entry = score.energy_kev == kerma_energy_kev_[0] ? 0 : score.energy_kev == kerma_energy_kev_[1] ? 1 : -1;
  if (entry < 0) {
    entry = kerma_older_;
    kerma_older_ = 1 - kerma_older_;
    kerma_at_energy_[static_cast<std::size_t>(entry)] = std::isnan(score.log_energy)
                                                            ? kerma_.per_flight_ugy(score.energy_kev)
                                                            : kerma_.per_flight_ugy(score.energy_kev, score.log_energy);
    kerma_energy_kev_[static_cast<std::size_t>(entry)] = score.energy_kev;
  }
  const KermaPair& kerma = kerma_at_energy_[static_cast<std::size_t>(entry)];
  add_scatter_kerma(depth, {weight * kerma[0], weight * kerma[1]});
}

void ExpectedScorer::flight(const Flight& flight) {
  const Vector3 start = to_vector(flight.start);
  const Vector3 direction = unit_vector(flight.direction);
  // Every counter's shell lies within the shell radius of the axis.
  if (!ray_passes_near_axis(start, direction, kShellRadiusCm + kAxisMarginCm)) return;
  const double mu = flight.shares.total_per_cm;
  const double phantom_exit_cm = phantom_exit_distance(start, direction);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const RayNearCounter ray =
        ray_near_counter(start, direction, phantom_exit_cm, kCounterDepthCm[depth], kShellRadiusCm);
    if (!ray.shell.meets) continue;  // nor, inside the shell, the counter
    // Collisions inside the counter: the primaries' are added exactly once per run.
    if (flight.kind == kScatter) {
      const double p = in_counter_collision_probability(ray, mu);
      if (p > 0.0) {
        if (flight.energy_kev != in_counter_energy_kev_) {
          in_counter_collision_score(flight.energy_kev, flight.shares, expected_.angular, in_counter_, &kerma_,
                                     &expected_.in_counter_kerma);
          in_counter_energy_kev_ = flight.energy_kev;
        }
        if (in_counter_.coherent.bin > 0)
          add_scatter_count(depth, in_counter_.coherent.bin, p * in_counter_.coherent.weight);
        const double incoherent = p * in_counter_.incoherent_share;
        for (int bin = in_counter_.incoherent.lowest_bin; bin <= in_counter_.incoherent.highest_bin; ++bin) {
          add_scatter_count(depth, bin, incoherent * in_counter_.incoherent.share[static_cast<std::size_t>(bin)]);
        }
        add_scatter_kerma(depth, {p * in_counter_.kerma_ugy[0], p * in_counter_.kerma_ugy[1]});
      }
    }
    // Collisions in the shell around the counter, for every flight; the point's deviate is
    // drawn only for a flight that may collide there.
    const ShellCrossing shell = shell_crossing(ray, mu);
    if (!(shell.probability > 0.0)) continue;
    const Point point = shell_collision_point(shell, start, direction, mu, uniforms_.next());
    const double u1 = uniforms_.next();
    const double u2 = uniforms_.next();
    const std::array<BinScore, 2> scores =
        next_event_score(point, flight.direction, flight.energy_kev, flight.shares, setup_.material.interaction,
                         setup_.transport_tables, expected_.angular, depth, u1, u2);
    for (const BinScore& score : scores) add_scatter_score(depth, score, shell.probability);
  }
}

void ExpectedScorer::collision(const Point& at, const Direction& incoming, float energy_kev,
                               const InteractionShares& shares) {
  const double u1 = uniforms_.next();
  const double u2 = uniforms_.next();
  next_event_scores(at, incoming, energy_kev, shares, setup_.material.interaction, setup_.transport_tables,
                    expected_.angular, u1, u2, kShellRadiusCm, next_event_);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    for (const BinScore& score : next_event_.depth[static_cast<std::size_t>(depth)])
      add_scatter_score(depth, score, 1.0);
  }
}

void ExpectedScorer::complete_totals(ScoreSums& sums) {
  auto copy = [&sums](int from, int to) {
    sums.sum[static_cast<std::size_t>(to)] = sums.sum[static_cast<std::size_t>(from)];
    sums.sum_squares[static_cast<std::size_t>(to)] = sums.sum_squares[static_cast<std::size_t>(from)];
  };
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    for (int bin = 1; bin <= kEnergyBinCount; ++bin)
      copy(counter_cell(depth, kScatter, bin), counter_cell(depth, kTotal, bin));
    for (int m = 0; m < kKermaMaterialCount; ++m) copy(kerma_cell(depth, m, kScatter), kerma_cell(depth, m, kTotal));
  }
}

void add_exact_expectations(const RunSetup& setup, const ExpectedSetup& expected, RunStatistics& statistics) {
  auto add = [&statistics](int cell, double amount) { statistics.tally[static_cast<std::size_t>(cell)] += amount; };
  const CounterKerma kerma(setup.energy_absorption, setup.conditions.phantom_code);
  // Kerma of a kind at a depth, into its cells and the depth's moments.
  auto add_kerma = [&](int depth, int kind, const KermaPair& amount) {
    for (int m = 0; m < kKermaMaterialCount; ++m) {
      const double value = amount[static_cast<std::size_t>(m)];
      add(kerma_cell(depth, m, kind), value);
      add(kerma_cell(depth, m, kTotal), value);
      statistics.moment_total[static_cast<std::size_t>(depth)][static_cast<std::size_t>(kerma_moment(m, kind))] +=
          value;
    }
  };
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const auto histories = static_cast<double>(setup.bin_histories[static_cast<std::size_t>(bin)]);
    if (histories == 0.0) continue;
    const auto b = static_cast<std::size_t>(bin);
    add(incident_cell(bin), histories * expected.primary.incident[b]);
    const InCounterScore& in_counter = expected.source_in_counter[b];
    const KermaPair source_kerma = kerma.per_flight_ugy(bin_energy_kev(bin));
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      const auto d = static_cast<std::size_t>(depth);
      auto& moments = statistics.moment_total[d];
      const double primaries = histories * expected.primary.fraction[d][b];
      add(counter_cell(depth, kPrimary, bin), primaries);
      add(counter_cell(depth, kTotal, bin), primaries);
      moments[kMomentPrimary] += primaries;
      moments[kMomentPrimaryKev] += primaries * bin_energy_kev(bin);
      add_kerma(depth, kPrimary, {primaries * source_kerma[0], primaries * source_kerma[1]});
      const double collisions = histories * expected.primary.in_counter[d][b];
      if (collisions == 0.0) continue;
      add_kerma(depth, kScatter, {collisions * in_counter.kerma_ugy[0], collisions * in_counter.kerma_ugy[1]});
      auto add_scatter = [&](int scatter_bin, double amount) {
        add(counter_cell(depth, kScatter, scatter_bin), amount);
        add(counter_cell(depth, kTotal, scatter_bin), amount);
        moments[kMomentScatter] += amount;
        moments[kMomentScatterKev] += amount * bin_energy_kev(scatter_bin);
      };
      if (in_counter.coherent.bin > 0) add_scatter(in_counter.coherent.bin, collisions * in_counter.coherent.weight);
      for (int out = in_counter.incoherent.lowest_bin; out <= in_counter.incoherent.highest_bin; ++out) {
        add_scatter(
            out, collisions * in_counter.incoherent_share * in_counter.incoherent.share[static_cast<std::size_t>(out)]);
      }
    }
  }
}

}  // namespace drevik
