// The scores of the expected-value estimator of the counter tallies. Instead of counting
// the flights that happen to pass through a counter counter, every history scores the
// expected number of its flights through each counter, which has the same mean and far less
// noise (expected-value or "next-event" estimation: Kalos, Nucl. Sci. Eng. 16 (1963) 111;
// Spanier and Gelbard, Monte Carlo Principles and Neutron Transport Problems (1969),
// ch. 4; Lux and Koblinger, Monte Carlo Particle Transport Methods (1991), ch. 6).
//
// - Primaries: the probability that a source photon's first flight meets a counter is an
//   integral over the field disc, computed here without random numbers.
// - Scatter: at each interaction point, before the interaction is chosen, the probability
//   that the next flight meets each counter, per outgoing energy bin (next_event_scores).
// - Collisions inside a counter, whose next flight always counts: every flight scores the
//   probability of colliding inside the counter times the (position-independent) score of
//   such a collision (in_counter_collision_probability, in_counter_collision_score); the
//   next-event score then skips the counter that contains the interaction point.
// - Optionally the same for a shell around each counter (shell_collision).
//
// A flight meets a counter when its segment comes within the counter's radius of the centre; a
// flight that leaves the phantom continues as a half-line. So a flight from p in
// direction v reaches the counter with probability exp(-mu t), t the path inside the
// phantom from p to the counter's surface. Arithmetic in double; nothing allocates.
//
// How the pieces make one estimator (the random walk itself stays analog; no flight is
// counted):
// - per source bin b with n histories: primary[d][b] += n fraction[d][b] and the incident
//   count += n incident[b]; with exact primary collisions also, per counter, n in_counter[d][b]
//   times in_counter_collision_score at b x 0.5 keV, as scatter;
// - per flight, before its free path (scattered flights only when the primaries' share is
//   exact): per counter, in_counter_collision_probability x in_counter_collision_score at the
//   flight's energy (keep the score of the last energy: it costs about 2 us); with the
//   shell, also shell_collision's probability x next_event_score at its point (three
//   deviates, drawn only when the flight may collide in the shell; a flight that passes no
//   depth counter's shell costs one test against the axis);
// - per interaction point (the flight ended inside the phantom), before the interaction is
//   chosen: next_event_scores with skip_within_cm = kCounterRadiusCm, or the shell radius
//   (two deviates; where the coherent forward peak points into a counter's cone, the coherent
//   score takes its direction from a mixture that follows the peak, see expected_scores.cpp).
// All of these are scatter counts. Deviates from a stream of their own keep the walk
// identical to the counting estimator's.
//
// Kerma goes with the same weights: every score adds weight x k(E') (counter_kerma.h) at its
// own outgoing energy E' (the coherent E, or the Compton energy of the drawn direction), the
// primaries weight x k at their source energy, and the in-counter collisions, whose incoherent
// part the bins only share out, the integral of k over the exact outgoing energies
// (InCounterScore::kerma_ugy).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/philox_streams.h"
#include "physics/angular_densities.h"
#include "scoring/expected_scores.h"
#include "scoring/primary_expectation.h"
#include "scoring/statistics.h"
#include "transport/flight.h"
#include "transport/run_setup.h"

namespace drevik {

// ---- The estimator in the run ----------------------------------------------------------

// The shell around each depth counter inside which collisions are scored along the flights.
constexpr double kShellRadiusCm = kShellToCounterRadius * kCounterRadiusCm;

// What the estimator reads besides the run set-up: the angular densities, the primary
// fractions and the in-counter score of every source energy.
struct ExpectedSetup {
  AngularDensityTables angular;
  PrimaryFractions primary;
  std::array<InCounterScore, kEnergyBinCount + 1> source_in_counter{};
  InCounterKermaTable in_counter_kerma;
};
std::unique_ptr<ExpectedSetup> prepare_expected_setup(const RunSetup& setup);

// The expected-value scorer of one worker. Primaries and the collisions of primaries in a
// counter are exact and added once per run (add_exact_expectations); per history it scores
// the next-event scores of the interaction points, the in-counter collisions of scattered
// flights and the shell collisions of every flight, all as scatter. The shells of the extra
// counters draw their points from a stream of their own, so that adding counters leaves the
// depth counters' numbers as they are.
class ExpectedScorer {
 public:
  ExpectedScorer(const RunSetup& setup, const ExpectedSetup& expected);

  // The estimator's own streams of a block (or of a fixed-sequence run, block 0 of seed 0).
  void begin_block(std::uint64_t seed, std::uint64_t block) {
    uniforms_.reset(seed, block);
    extra_uniforms_.reset(seed, block | kExtraCounterStreams);
  }

  void source(int /*bin*/, bool /*near_axis*/) {}
  void flight(const Flight& flight);
  void collision(const Point& at, const Direction& incoming, float energy_kev, const InteractionShares& shares);
  void end_history(ScoreSums& sums) {
    // The history's scatter kerma, gathered per counter, into its cells.
    for (const int counter : kerma_counters_.indices()) {
      KermaPair& kerma = history_kerma_[static_cast<std::size_t>(counter)];
      for (int m = 0; m < kKermaMaterialCount; ++m) {
        history_.add(layout_.kerma_cell(counter, m, kScatter), kerma[static_cast<std::size_t>(m)]);
      }
      kerma = {};
    }
    kerma_counters_.clear();
    history_.end_history(sums);
  }

  // A history scores scatter only (the primaries are exact), so its total cells would repeat its
  // scatter cells amount for amount: they are left out history by history, and the sums of
  // histories get them here, copies of the scatter cells' sums (the same numbers the
  // history-by-history additions would give). Call it on sums before they are used.
  static void complete_totals(ScoreSums& sums);

 private:
  // The extra counters' streams: block b's is stream b | 2^62 of the estimator's streams, which
  // the blocks' own never reach.
  static constexpr std::uint64_t kExtraCounterStreams = std::uint64_t{1} << 62U;

  // A scatter count of weight in a bin, without its kerma.
  void add_scatter_count(int counter, int bin, double weight) {
    history_.add(layout_.counter_cell(counter, kScatter, bin), weight);
  }
  // Kerma of a flight through a depth counter, scaled to the counter.
  void add_scatter_kerma(int counter, const KermaPair& kerma_ugy) {
    const double scale = setup_.counters.counter(counter).flight_fluence_scale;
    KermaPair& kerma = history_kerma_[static_cast<std::size_t>(counter)];
    kerma[0] += kerma_ugy[0] * scale;
    kerma[1] += kerma_ugy[1] * scale;
    kerma_counters_.touch(counter);
  }
  // A next-event score times scale: its count, and its kerma at its own energy.
  void add_scatter_score(int counter, const BinScore& score, double scale);
  // The collisions in the counter and in its shell along one flight.
  void score_counter_along(const Flight& flight, int counter, PhiloxUniforms& uniforms);

  const RunSetup& setup_;
  const ExpectedSetup& expected_;
  CellLayout layout_;
  CounterKerma kerma_;
  // The kerma of the last two energies looked up (an interaction point's coherent scores share
  // its energy, its incoherent ones each have their own), the older one replaced first.
  std::array<float, 2> kerma_energy_kev_ = {-1.0F, -1.0F};
  std::array<KermaPair, 2> kerma_at_energy_{};
  int kerma_older_ = 0;
  HistoryScore history_;
  std::vector<KermaPair> history_kerma_;  // scatter kerma of the history so far, per counter
  TouchedList kerma_counters_;
  PhiloxUniforms uniforms_;
  PhiloxUniforms extra_uniforms_;
  float in_counter_energy_kev_ = -1.0F;
  InCounterScore in_counter_;
  NextEventScores next_event_;
};

// Adds the exact expectations of the run to the statistics: the incident counts, the
// primaries and the scatter of the primaries' collisions inside the counters, each bin's
// histories times its fractions (no variance).
void add_exact_expectations(const RunSetup& setup, const ExpectedSetup& expected, RunStatistics& statistics);

}  // namespace drevik
