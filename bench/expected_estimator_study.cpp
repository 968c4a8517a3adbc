// A measuring prototype of the expected-value estimator, not the engine's code path: the
// default conditions (150 kV, water, 10 cm field) through a copy of the analog random walk
// (the engine's generator, samplers and draw order), scored by counting or by the
// expected-value scores, with the scatter's standard uncertainty per depth (stratified by
// source bin), the figure of merit 1 / (relative variance x CPU time), the peak bin's
// uncertainty, and the share of mean and variance from each kind of score. The paired mode
// scores both on the same walks and tests their difference, which must vanish on average.
//
//   expected_estimator_study photons_per_cm2 mode [shell_radius_cm]
//     mode 0: counting (flights through the balls, a flight leaving the phantom as a half-line)
//     mode 1: expected: next-event scores, collisions in the balls by expectation
//     mode 2: as 1, and collisions in a shell around each ball by expectation
//     mode 3: counting and expected (with the shell when a radius is given) on the same walks
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "angular_densities.h"
#include "counters.h"
#include "data_tables.h"
#include "expected_scorer.h"
#include "incident_spectrum.h"
#include "interactions.h"
#include "random.h"
#include "run_conditions.h"
#include "run_state.h"
#include "transport.h"

namespace {

using namespace drevik;

// Returns the process's user CPU time in seconds, the seconds and microseconds fields added, so
// the figures of merit charge only the time the process computed; system time is not counted.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

// Kinds of score, by where the scored collision happens.
enum Part { kInBall, kShell, kNear, kNear2, kNear4, kNear8, kFar, kInBallPrimary, kShellPrimary, kPartCount };
// Display names indexed by Part, so their order must follow the enum: the shares line prints
// kPartNames[part] beside parts[depth][part].
const char* const kPartNames[kPartCount] = {"in-ball", "shell", "NEE<1",        "NEE1-2",    "NEE2-4",
                                            "NEE4-8",  "NEE>8", "in-ball(pri)", "shell(pri)"};
// Sorts a next-event score by the collision point's distance in cm from the counter's centre into
// bands below 1, 1 to 2, 2 to 4, 4 to 8, and 8 or more; for example 3.2 cm gives kNear4, and
// exactly 8.0 gives kFar.
Part part_at_distance(double distance) {
  if (distance < 1.0) return kNear;
  if (distance < 2.0) return kNear2;
  if (distance < 4.0) return kNear4;
  if (distance < 8.0) return kNear8;
  return kFar;
}

// Sums over histories, stratified by source bin.
struct Stratified {
  // Indexed by source bin 0 to kEnergyBinCount; main only fills bins 1 to bin_count, so bin 0
  // stays empty.
  std::vector<double> sum = std::vector<double>(kEnergyBinCount + 1);
  std::vector<double> squares = std::vector<double>(kEnergyBinCount + 1);
  std::vector<double> count = std::vector<double>(kEnergyBinCount + 1);
  // Adds one history's score for its source bin; histories that scored nothing must still be
  // added, with x = 0, so that count and the bin's mean cover every history.
  void add(int bin, double x) {
    sum[bin] += x;
    squares[bin] += x * x;
    count[bin] += 1.0;
  }
  // The estimate as a plain sum of all history scores over all source bins, not divided by the
  // number of histories, so it is a total for the run.
  [[nodiscard]] double total() const {
    double t = 0.0;
    for (const double s : sum) t += s;
    return t;
  }
  // Variance of that total, summed over source bins, each bin's squares - sum²/count around its
  // own mean; the spread between bins does not enter, since each bin's history count is fixed.
  // Bins with fewer than two histories add nothing. For example, scores 1 and 3 in one bin give 10
  // - 16/2 = 2.
  [[nodiscard]] double variance() const {
    double v = 0.0;
    for (std::size_t b = 0; b < sum.size(); ++b) {
      if (count[b] > 1.0) v += squares[b] - sum[b] * sum[b] / count[b];
    }
    return v;
  }
};

// Per energy bin at one depth: per-history sums (not stratified), sparse per history.
struct Spectrum {
  std::vector<double> sum = std::vector<double>(kEnergyBinCount + 1);
  std::vector<double> squares = std::vector<double>(kEnergyBinCount + 1);
  // The running history's score per tally bin, folded into sum and squares and zeroed again by
  // end_history.
  std::vector<double> history = std::vector<double>(kEnergyBinCount + 1);
  std::vector<int> touched;
  // Records the bin in touched when it first gets weight in this history, so end_history visits
  // only the bins that were scored, not every bin.
  void add(int bin, double w) {
    if (history[bin] == 0.0) touched.push_back(bin);
    history[bin] += w;
  }
  // Must run once per history and depth, after the walk: squares then holds the squares of
  // whole-history totals per bin, not of single scores. Each touched bin is reset to zero for the
  // next history.
  void end_history() {
    for (const int b : touched) {
      sum[b] += history[b];
      squares[b] += history[b] * history[b];
      history[b] = 0.0;
    }
    touched.clear();
  }
};

}  // namespace

// Runs every source bin's histories through the walk, collecting per-history scores at each depth,
// then prints the timing line and, for each depth, the statistics of the mode's estimator.
int main(int argc, char** argv) {
  // Defaults are 2e4 photons per cm² and mode 1; the shell radius defaults to 1.5 cm when no third
  // argument is given.
  const float photons_per_cm2 = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 2.0e4F;
  const int mode = argc > 2 ? std::atoi(argv[2]) : 1;
  // The shell is used in mode 2, and in mode 3 only when a radius is given on the command line.
  const bool shell = mode == 2 || (mode == 3 && argc > 3);
  const double shell_radius = argc > 3 ? std::atof(argv[3]) : 1.5;
  const bool counting = mode == 0 || mode == 3;
  // Every mode other than 0 scores by expectation; counting runs only in modes 0 and 3, so mode 3
  // scores both on the same walks.
  const bool expected = mode != 0;

  auto state = std::make_unique<RunState>();
  // The set-up needs this order: the derived values and the attenuation table go into the incident
  // spectrum, the material tables are loaded for the tube voltage, and the transport tables and
  // angular densities are built from the material tables.
  seed_generator(state->generator);
  state->conditions = default_run_conditions(photons_per_cm2);
  state->derived = derive_run_values(state->conditions);
  const std::filesystem::path data = DREVIK_SOURCE_DATA_DIR;
  load_attenuation_table(data / kAttenuationFileName, state->attenuation);
  build_incident_spectrum(state->conditions, state->derived, state->attenuation, state->incident_spectrum);
  load_material_tables(data / kWaterFileName, state->conditions.tube_voltage_kv, state->material);
  prepare_transport_tables(state->material, state->transport_tables);
  auto angular = std::make_unique<AngularDensityTables>();
  prepare_angular_densities(state->material.form_factor, *angular);
  const MaterialTables& material = state->material;
  const TransportTables& tables = state->transport_tables;
  RandomGenerator& generator = state->generator;

  // A separate engine with a fixed seed supplies the scores' deviates, so the walk's draws from
  // generator keep the engine's order and the walks are the same whatever the mode.
  std::mt19937_64 engine(77);  // the scores' own deviates
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  auto in_ball = std::make_unique<InBallScore>();
  // Energy that in_ball currently holds a score for; -1 forces the first computation, and the
  // score is recomputed only when the photon's energy changes.
  float in_ball_energy = -1.0F;
  NextEventScores scores;
  // The next-event scores leave out collisions within this distance of a counter, the region that
  // the in-ball score, or the shell score, already covers by expectation, so that no region is
  // scored twice.
  const double skip_within = shell ? shell_radius : kCounterRadiusCm;

  // All per-depth arrays are indexed 1 to kDepthCount; index 0 is unused.
  std::vector<Stratified> counted(kDepthCount + 1);
  std::vector<Stratified> scored(kDepthCount + 1);
  std::vector<Stratified> difference(kDepthCount + 1);
  std::vector<Stratified> exact_primary_in_ball(kDepthCount + 1);
  std::vector<std::array<Stratified, kPartCount>> parts(kDepthCount + 1);
  std::vector<Spectrum> spectrum(kDepthCount + 1);
  std::int64_t histories = 0;
  std::int64_t flights = 0;
  std::int64_t interactions = 0;
  std::int64_t shell_crossings = 0;

  const int bin_count = bin_count_for_voltage(state->conditions.tube_voltage_kv);
  const float diameter = state->conditions.field_diameter_cm;
  const double start_seconds = cpu_seconds();
  for (int bin = 1; bin <= bin_count; ++bin) {
    // The number of histories for this source bin, from its spectrum value and the field's photon
    // count.
    const std::int64_t n = bin_history_count(state->incident_spectrum[bin], state->derived.field_photon_count);
    for (std::int64_t h = 0; h < n; ++h) {
      ++histories;
      // This history's scores per depth and kind, and its counts per depth; both are
      // value-initialised, so each history starts from zero.
      std::array<std::array<double, kPartCount>, kDepthCount + 1> history{};
      std::array<double, kDepthCount + 1> history_count{};
      // The source, as the transport starts a photon.
      float energy = static_cast<float>(bin) * kBinWidthKev;
      float x = 0.0F;
      float y = 0.0F;
      float rho = 0.0F;
      // Rejection sampling: points uniform over the square of side diameter, repeated until one
      // lies within the inscribed disc; the negated comparison also repeats when rho is NaN.
      do {
        x = (draw_uniform(generator) - 0.5F) * diameter;
        y = (draw_uniform(generator) - 0.5F) * diameter;
        rho = std::sqrt(x * x + y * y);
      } while (!(diameter * 0.5F >= rho));
      Point p{x, y, 0.0F};
      Direction d;
      // Direction from a point source kSourceToSurfaceCm above the field's centre toward the entry
      // point; on the axis (rho = 0) the azimuth components are left as Direction sets them.
      const float distance = std::sqrt(kSourceToSurfaceCm * kSourceToSurfaceCm + rho * rho);
      d.cos_theta = kSourceToSurfaceCm / distance;
      d.sin_theta = rho / distance;
      if (rho != 0.0F) {
        d.cos_phi = x / rho;
        d.sin_phi = y / rho;
      }
      // The first flight is primary; kind becomes kScatter after the first scattering, and
      // counting scores only scattered photons.
      int kind = kPrimary;
      for (;;) {
        if (energy < kEnergyCutoffKev) break;
        const InteractionShares shares = interaction_shares(material.interaction, tables, energy);
        // Before each flight, from the current point and direction: for each depth, the
        // probability that the next collision falls inside the counter's ball, times the score of
        // such a collision.
        if (expected) {
          for (int depth = 1; depth <= kDepthCount; ++depth) {
            const double collision = in_ball_collision_probability(p, d, shares.total_per_cm, kCounterDepthCm[depth]);
            if (collision > 0.0) {
              // The in-ball score depends only on the energy and its shares, so it is computed
              // again only when the energy has changed.
              if (energy != in_ball_energy) {
                in_ball_collision_score(energy, shares, *angular, *in_ball);
                in_ball_energy = energy;
              }
              // An in-ball collision's score: the coherent part in its one bin, plus the
              // incoherent part spread over lowest_bin to highest_bin by share, each weighted by
              // incoherent_share and by the collision probability.
              double total = collision * in_ball->coherent.weight;
              spectrum[depth].add(in_ball->coherent.bin, collision * in_ball->coherent.weight);
              for (int b = in_ball->incoherent.lowest_bin; b <= in_ball->incoherent.highest_bin; ++b) {
                const double w = collision * in_ball->incoherent_share * in_ball->incoherent.share[b];
                total += w;
                spectrum[depth].add(b, w);
              }
              // Primary in-ball scores are kept apart so that their contribution can be taken out
              // of the variance printed for exact primary in-ball collisions.
              history[depth][kind == kPrimary ? kInBallPrimary : kInBall] += total;
            }
            if (!shell) continue;
            // Samples a collision point in the shell around the ball with one deviate; a
            // next-event score from that point, weighted by the shell collision's probability,
            // stands for collisions in the shell.
            const ShellCollision around =
                shell_collision(p, d, shares.total_per_cm, kCounterDepthCm[depth], shell_radius, uniform(engine));
            if (around.probability <= 0.0) continue;
            ++shell_crossings;
            const double u1 = uniform(engine);
            const double u2 = uniform(engine);
            for (const BinScore& s : next_event_score(around.point, d, energy, shares, material.interaction, tables,
                                                      *angular, depth, u1, u2)) {
              // Entries for bin 0 are not scored, here and at interaction points alike.
              if (s.bin == 0) continue;
              history[depth][kind == kPrimary ? kShellPrimary : kShell] += around.probability * s.weight;
              spectrum[depth].add(s.bin, around.probability * s.weight);
            }
          }
        }
        // The flight, as the transport draws it.
        std::int32_t path_value = 0;
        float r2 = 0.0F;
        // Draws the flight as the transport does: path_value and r2 are drawn together and both
        // are redrawn until path_value is positive, so the generator's draw order matches the
        // engine's.
        do {
          path_value = advance_generator(generator);
          r2 = draw_uniform(generator);
        } while (path_value <= 0);
        // The path length is the table's value for path_value divided by the total attenuation per
        // cm.
        const float path = tables.minus_log_deviate[static_cast<std::size_t>(path_value)] / shares.total_per_cm;
        const Point end{p.x + path * d.cos_phi * d.sin_theta, p.y + path * d.sin_theta * d.sin_phi,
                        p.z + path * d.cos_theta};
        ++flights;
        // The flight escapes through the entrance plane, the exit plane at kPhantomThicknessCm, or
        // the lateral surface at kPhantomRadiusCm.
        const bool escapes = end.z <= 0.0F || end.z >= kPhantomThicknessCm ||
                             std::sqrt(end.x * end.x + end.y * end.y) >= kPhantomRadiusCm;
        // Counting: each scattered flight whose segment meets a counter scores 1 there; an
        // escaping flight is extended to 1000 cm so that its straight path outside the phantom
        // counts too.
        if (counting && kind == kScatter) {
          Point far = end;
          if (escapes) {
            constexpr float kHalfLine = 1000.0F;
            far = {p.x + kHalfLine * d.cos_phi * d.sin_theta, p.y + kHalfLine * d.sin_theta * d.sin_phi,
                   p.z + kHalfLine * d.cos_theta};
          }
          for (int depth = 1; depth <= kDepthCount; ++depth) {
            if (!segment_meets_counter(p, far, kCounterDepthCm[depth])) continue;
            history_count[depth] += 1.0;
            // The spectrum takes counts only when nothing is scored by expectation; in mode 3 it
            // holds the expected scores.
            if (!expected) spectrum[depth].add(tally_bin(energy), 1.0);
          }
        }
        // An escape ends the history; otherwise the photon moves to the flight's end, the next
        // interaction point.
        if (escapes) break;
        p = end;
        // At every interaction point, including those that end in absorption, the next-event
        // scores for scattering toward each counter are taken before r2 picks the interaction;
        // each score is filed by the point's distance from that counter's centre.
        if (expected) {
          ++interactions;
          const double u1 = uniform(engine);
          const double u2 = uniform(engine);
          next_event_scores(p, d, energy, shares, material.interaction, tables, *angular, u1, u2, skip_within, scores);
          for (int depth = 1; depth <= kDepthCount; ++depth) {
            const double dz = p.z - kCounterDepthCm[depth];
            const double from_centre = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + dz * dz);
            for (const BinScore& s : scores.depth[depth]) {
              if (s.bin == 0) continue;
              history[depth][part_at_distance(from_centre)] += s.weight;
              spectrum[depth].add(s.bin, s.weight);
            }
          }
        }
        // r2 picks the interaction: below photoelectric_share absorption, below
        // absorbing_or_coherent_share coherent scattering at the same energy, otherwise incoherent
        // scattering with loss of energy.
        if (r2 < shares.photoelectric_share) break;
        ScatteringAngle angle;
        if (r2 < shares.absorbing_or_coherent_share) {
          angle = sample_coherent(energy, material.form_factor, tables, generator);
        } else {
          const IncoherentResult result = sample_incoherent(energy, material.form_factor, tables, generator);
          energy = result.energy_kev;
          angle = result.angle;
        }
        // An incoherent energy loss below the cutoff ends the history before a new direction is
        // drawn.
        if (energy < kEnergyCutoffKev) break;
        const auto azimuth = static_cast<std::size_t>(advance_generator(generator));
        d = rotate_direction(d, angle.cos_theta, angle.sin_theta, tables.cos_azimuth[azimuth],
                             tables.sin_azimuth[azimuth]);
        kind = kScatter;
      }
      // After the history, per depth: each kind into its stratum, the expected total, the total
      // without primary in-ball scores, the count, and count minus expected, whose mean must
      // vanish in mode 3.
      for (int depth = 1; depth <= kDepthCount; ++depth) {
        double total = 0.0;
        for (int part = 0; part < kPartCount; ++part) {
          parts[depth][part].add(bin, history[depth][part]);
          total += history[depth][part];
        }
        scored[depth].add(bin, total);
        exact_primary_in_ball[depth].add(bin, total - history[depth][kInBallPrimary]);
        counted[depth].add(bin, history_count[depth]);
        difference[depth].add(bin, history_count[depth] - total);
        spectrum[depth].end_history();
      }
    }
  }
  // CPU time of the walks only; the set-up before start_seconds is left out.
  const double seconds = cpu_seconds() - start_seconds;
  const double n = static_cast<double>(histories);
  std::printf(
      "mode %d%s: %lld histories, %.3f flights, %.3f interaction points, %.3f shell crossings per history; "
      "CPU %.2f s, %.0f ns per history\n",
      mode, shell ? " with shell" : "", static_cast<long long>(histories), flights / n, interactions / n,
      shell_crossings / n, seconds, seconds / n * 1e9);
  // For each depth: the mode's main estimator, its relative uncertainty sqrt(variance)/mean, and
  // the figure of merit mean²/variance/seconds, which is 1/(relative variance × time).
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const Stratified& main = expected ? scored[depth] : counted[depth];
    const double mean = main.total();
    const double variance = main.variance();
    // The peak is the bin with the largest spectrum sum; on a tie the lowest bin wins.
    int peak = 1;
    for (int b = 1; b <= kEnergyBinCount; ++b) {
      if (spectrum[depth].sum[b] > spectrum[depth].sum[peak]) peak = b;
    }
    const double peak_sum = spectrum[depth].sum[peak];
    // The peak bin's variance is not stratified: it is taken around one mean over all n histories.
    const double peak_variance = spectrum[depth].squares[peak] - peak_sum * peak_sum / n;
    std::printf("%4.1f cm: scatter %.5e, relative uncertainty %.5f, FOM %.4g; peak bin %d: %.4f, FOM %.4g",
                kCounterDepthCm[depth], mean, std::sqrt(variance) / mean, mean * mean / variance / seconds, peak,
                std::sqrt(peak_variance) / peak_sum, peak_sum * peak_sum / peak_variance / seconds);
    // Variance without the primary in-ball scores, printed against the full mean.
    if (expected) {
      const double v = exact_primary_in_ball[depth].variance();
      std::printf("; with exact primary in-ball collisions %.5f, FOM %.4g", std::sqrt(v) / mean,
                  mean * mean / v / seconds);
    }
    if (mode == 3) {
      // The difference's total divided by its standard uncertainty gives how many sd it lies from
      // zero.
      const double sd = std::sqrt(difference[depth].variance());
      std::printf("; counted %.5e, counted - expected %.3e +- %.2e (%.2f sd)", counted[depth].total(),
                  difference[depth].total(), sd, difference[depth].total() / sd);
    }
    std::printf("\n");
    // Each kind's share of the mean and of the variance; covariances between kinds are not
    // included, so the variance shares need not sum to one.
    if (expected) {
      std::printf("        shares of mean / variance:");
      for (int part = 0; part < kPartCount; ++part) {
        std::printf(" %s %.3f/%.3f", kPartNames[part], parts[depth][part].total() / mean,
                    parts[depth][part].variance() / variance);
      }
      std::printf("\n");
    }
  }
  return 0;
}
