/*
 * Carries out the expected-value estimator. prepare_expected_setup builds once per run the angular
 * densities, primary fractions and per-source-bin in-counter scores that every ExpectedScorer
 * reads. Per history the scorer adds only scatter: in-counter and shell collisions along flights,
 * and next-event scores at interaction points, with kerma gathered per counter until end_history.
 * add_exact_expectations adds the primary parts once per run, and complete_totals must fill the
 * history sums' total cells.
 */
#include "scoring/expected_scorer.h"

#include <cmath>
#include <vector>

namespace drevik {

namespace {

// Slack of the test that a flight passes near the axis, far above its rounding, so that it
// never drops a flight whose ray meets a depth counter's shell.
constexpr double kAxisMarginCm = 1.0e-6;

}  // namespace

// The angular densities come first because the in-counter kerma table and every in-counter score
// below read them.
std::unique_ptr<ExpectedSetup> prepare_expected_setup(const RunSetup& setup) {
  auto expected = std::make_unique<ExpectedSetup>();
  prepare_angular_densities(setup.material.form_factor, expected->angular);
  expected_primary_fractions(setup.material.interaction, setup.transport_tables, setup.conditions.field_diameter_cm,
                             setup.bin_count, setup.counters, expected->primary);
  const CounterKerma kerma(setup.energy_absorption, setup.conditions.phantom_code);
  prepare_in_counter_kerma(expected->angular, kerma, expected->in_counter_kerma);
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    const float energy_kev = static_cast<float>(bin) * kBinWidthKev;
    // Bins below the energy cutoff keep their value-initialized in-counter score, which
    // add_exact_expectations still reads for them.
    if (energy_kev < kEnergyCutoffKev) continue;
    const InteractionShares shares =
        interaction_shares(setup.material.interaction, setup.transport_tables.interaction, energy_kev);
    in_counter_collision_score(energy_kev, shares, expected->angular,
                               expected->source_in_counter[static_cast<std::size_t>(bin)], &kerma);
  }
  return expected;
}

ExpectedScorer::ExpectedScorer(const RunSetup& setup, const ExpectedSetup& expected)
    : setup_(setup),
      expected_(expected),
      layout_(setup.counters.count(), setup.bin_count),
      kerma_(setup.energy_absorption, setup.conditions.phantom_code),
      history_(layout_),
      history_kerma_(static_cast<std::size_t>(setup.counters.count() + 1), KermaPair{}),
      kerma_counters_(setup.counters.count() + 1) {
  next_event_.counter.assign(static_cast<std::size_t>(setup.counters.count() + 1), {});
}

void ExpectedScorer::add_scatter_score(int counter, const BinScore& score, double scale) {
  if (score.bin <= 0) return;
  const double weight = scale * score.weight;
  add_scatter_count(counter, score.bin, weight);
  // This is a two-entry cache keyed by exact energy: 0 or 1 on a match, -1 on a miss. The initial
  // keys of -1 keV match no real energy.
  int entry = score.energy_kev == kerma_energy_kev_[0] ? 0 : score.energy_kev == kerma_energy_kev_[1] ? 1 : -1;
  if (entry < 0) {
    // On a miss the older entry is overwritten and the other becomes the older one. With energies
    // A, B, C, D in turn, C replaces A and D replaces B.
    entry = kerma_older_;
    kerma_older_ = 1 - kerma_older_;
    // A NaN log_energy marks a score that carries no logarithm, so the overload that takes ln E
    // itself is used.
    kerma_at_energy_[static_cast<std::size_t>(entry)] = std::isnan(score.log_energy)
                                                            ? kerma_.per_flight_ugy(score.energy_kev)
                                                            : kerma_.per_flight_ugy(score.energy_kev, score.log_energy);
    kerma_energy_kev_[static_cast<std::size_t>(entry)] = score.energy_kev;
  }
  const KermaPair& kerma = kerma_at_energy_[static_cast<std::size_t>(entry)];
  add_scatter_kerma(counter, {weight * kerma[0], weight * kerma[1]});
}

void ExpectedScorer::score_counter_along(const Flight& flight, int number, PhiloxUniforms& uniforms) {
  const Counter& counter = setup_.counters.counter(number);
  const double mu = flight.shares.total_per_cm;
  // Collisions inside the counter: the primaries' are added exactly once per run.
  if (flight.kind == kScatter) {
    // Primary flights skip this part, since their in-counter collisions come from
    // primary.in_counter in add_exact_expectations.
    const double p = in_counter_collision_probability(flight.start, flight.direction, mu, counter);
    if (p > 0.0) {
      // The score is rebuilt only when the flight's energy differs from the last one's. The
      // initial -1 keV forces the first build.
      if (flight.energy_kev != in_counter_energy_kev_) {
        in_counter_collision_score(flight.energy_kev, flight.shares, expected_.angular, in_counter_, &kerma_,
                                   &expected_.in_counter_kerma);
        in_counter_energy_kev_ = flight.energy_kev;
      }
      if (in_counter_.coherent.bin > 0)
        add_scatter_count(number, in_counter_.coherent.bin, p * in_counter_.coherent.weight);
      const double incoherent = p * in_counter_.incoherent_share;
      for (int bin = in_counter_.incoherent.lowest_bin; bin <= in_counter_.incoherent.highest_bin; ++bin) {
        add_scatter_count(number, bin, incoherent * in_counter_.incoherent.share[static_cast<std::size_t>(bin)]);
      }
      add_scatter_kerma(number, {p * in_counter_.kerma_ugy[0], p * in_counter_.kerma_ugy[1]});
    }
  }
  // Collisions in the shell around the counter, for every flight; the point's deviate is drawn
  // only for a flight that may collide there.
  const ShellChords chords =
      shell_chords(flight.start, flight.direction, mu, counter, kShellToCounterRadius * counter.radius_cm);
  // The test is written as !(p > 0) so that a NaN probability also returns, and no deviate is
  // drawn.
  if (!(chords.probability > 0.0)) return;
  // Three deviates are drawn in a fixed order (point, u1, u2) from the stream passed in. A change
  // in their order or number shifts every later draw of that stream.
  const Point point = shell_point(chords, flight.start, flight.direction, mu, uniforms.next());
  const double u1 = uniforms.next();
  const double u2 = uniforms.next();
  const std::array<BinScore, 2> scores =
      next_event_score(point, flight.direction, flight.energy_kev, flight.shares, setup_.material.interaction,
                       setup_.transport_tables, expected_.angular, counter, u1, u2);
  for (const BinScore& score : scores) add_scatter_score(number, score, chords.probability);
}

void ExpectedScorer::flight(const Flight& flight) {
  // The depth counters' shells lie within the shell radius of the axis: a flight whose ray
  // stays farther from it scores nothing at any of them.
  if (ray_passes_near_axis(to_vector(flight.start), unit_vector(flight.direction), kShellRadiusCm + kAxisMarginCm)) {
    for (int number = 1; number <= kDepthCount; ++number) score_counter_along(flight, number, uniforms_);
  }
  // Extra counters are not tied to the axis, so each is tried on every flight, drawing from
  // extra_uniforms_.
  for (int number = kDepthCount + 1; number <= setup_.counters.count(); ++number) {
    score_counter_along(flight, number, extra_uniforms_);
  }
}

void ExpectedScorer::collision(const Point& at, const Direction& incoming, float energy_kev,
                               const InteractionShares& shares) {
  // Two deviates are drawn at every collision, whether or not any counter scores, so the stream
  // stays in step.
  const double u1 = uniforms_.next();
  const double u2 = uniforms_.next();
  next_event_scores(at, incoming, energy_kev, shares, setup_.material.interaction, setup_.transport_tables,
                    expected_.angular, setup_.counters, u1, u2, kShellToCounterRadius, next_event_);
  // next_event_scores leaves this point's bin scores per counter, and each is added unscaled.
  for (int number = 1; number <= setup_.counters.count(); ++number) {
    for (const BinScore& score : next_event_.counter[static_cast<std::size_t>(number)])
      add_scatter_score(number, score, 1.0);
  }
}

void ExpectedScorer::complete_totals(ScoreSums& sums) {
  const CellLayout& layout = sums.layout;
  // The indices are copied, so touching total cells inside the loop leaves the list being iterated
  // unchanged.
  const std::vector<int> touched = sums.touched_cells.indices();
  for (const int cell : touched) {
    const CellPlace place = layout.place(cell);
    // Only scatter cells are copied. Each total is assigned the scatter cell's sum and sum of
    // squares, e.g. the scatter sums of counter 2, bin 150 become its total sums for bin 150.
    if (place.part == CellPlace::Part::incident || place.kind != kScatter) continue;
    const int total = place.part == CellPlace::Part::kerma ? layout.kerma_cell(place.counter, place.material, kTotal)
                                                           : layout.counter_cell(place.counter, kTotal, place.bin);
    sums.sum[static_cast<std::size_t>(total)] = sums.sum[static_cast<std::size_t>(cell)];
    sums.sum_squares[static_cast<std::size_t>(total)] = sums.sum_squares[static_cast<std::size_t>(cell)];
    sums.touched_cells.touch(total);
  }
}

void add_exact_expectations(const RunSetup& setup, const ExpectedSetup& expected, RunStatistics& statistics) {
  const CellLayout& layout = statistics.layout;
  auto add = [&statistics](int cell, double amount) { statistics.tally[static_cast<std::size_t>(cell)] += amount; };
  const CounterKerma kerma(setup.energy_absorption, setup.conditions.phantom_code);
  // Kerma of a kind at a counter, into its cells and the counter's moments.
  auto add_kerma = [&](int counter, int kind, const KermaPair& amount) {
    for (int m = 0; m < kKermaMaterialCount; ++m) {
      const double value = amount[static_cast<std::size_t>(m)];
      add(layout.kerma_cell(counter, m, kind), value);
      add(layout.kerma_cell(counter, m, kTotal), value);
      statistics.moment_total[static_cast<std::size_t>(counter)][static_cast<std::size_t>(kerma_moment(m, kind))] +=
          value;
    }
  };
  for (int bin = 1; bin <= setup.bin_count; ++bin) {
    // Everything below scales with the bin's history count, so a bin that started no histories
    // adds nothing.
    const auto histories = static_cast<double>(setup.bin_histories[static_cast<std::size_t>(bin)]);
    if (histories == 0.0) continue;
    const auto b = static_cast<std::size_t>(bin);
    add(CellLayout::incident_cell(bin), histories * expected.primary.incident[b]);
    const InCounterScore& in_counter = expected.source_in_counter[b];
    const KermaPair source_kerma = kerma.per_flight_ugy(bin_energy_kev(bin));
    for (int counter = 1; counter <= setup.counters.count(); ++counter) {
      const auto c = static_cast<std::size_t>(counter);
      const double scale = setup.counters.counter(counter).flight_fluence_scale;
      auto& moments = statistics.moment_total[c];
      // For example, 1e6 histories with a fraction of 2e-4 add 200 primaries to both the primary
      // and the total cells.
      const double primaries = histories * expected.primary.fraction[c][b];
      add(layout.counter_cell(counter, kPrimary, bin), primaries);
      add(layout.counter_cell(counter, kTotal, bin), primaries);
      moments[kMomentPrimary] += primaries;
      moments[kMomentPrimaryKev] += primaries * bin_energy_kev(bin);
      add_kerma(counter, kPrimary, {primaries * source_kerma[0] * scale, primaries * source_kerma[1] * scale});
      const double collisions = histories * expected.primary.in_counter[c][b];
      if (collisions == 0.0) continue;
      add_kerma(counter, kScatter,
                {collisions * in_counter.kerma_ugy[0] * scale, collisions * in_counter.kerma_ugy[1] * scale});
      auto add_scatter = [&](int scatter_bin, double amount) {
        add(layout.counter_cell(counter, kScatter, scatter_bin), amount);
        add(layout.counter_cell(counter, kTotal, scatter_bin), amount);
        moments[kMomentScatter] += amount;
        moments[kMomentScatterKev] += amount * bin_energy_kev(scatter_bin);
      };
      // Coherent bin 0 means there is no coherent score. The incoherent part is spread over bins
      // lowest..highest as in score_counter_along.
      if (in_counter.coherent.bin > 0) add_scatter(in_counter.coherent.bin, collisions * in_counter.coherent.weight);
      for (int out = in_counter.incoherent.lowest_bin; out <= in_counter.incoherent.highest_bin; ++out) {
        add_scatter(
            out, collisions * in_counter.incoherent_share * in_counter.incoherent.share[static_cast<std::size_t>(out)]);
      }
    }
  }
}

}  // namespace drevik
