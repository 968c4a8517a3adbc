// Micro-timing of the expected-value scores: CPU time per call of next_event_scores (six
// counters), next_event_score (one counter), in_counter_collision_probability and shell_collision
// (one counter each), in_counter_collision_score (one energy) and prepare_angular_densities, on
// interaction points spread over the central part of the water phantom with isotropic
// directions and 20 to 80 keV.
//
//   expected_scorer_benchmark [calls]     (default 2e6)
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "physics/angular_densities.h"
#include "io/data_files.h"
#include "scoring/expected_scorer.h"
#include "transport/transport_tables.h"

namespace {

// User CPU time in seconds; system time is not counted.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

// One prepared input for the timed calls: a point, a direction, an energy and the two deviates the
// scores take.
struct Case {
  drevik::Point point;
  drevik::Direction direction;
  float energy_kev;
  double u1;
  double u2;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace drevik;
  const int calls = argc > 1 ? std::atoi(argv[1]) : 2000000;
  auto material = std::make_unique<MaterialTables>();
  auto transport = std::make_unique<TransportTables>();
  auto angular = std::make_unique<AngularDensityTables>();
  // The transport tables are built from the material tables, and the angular densities from the
  // form factor, before any timing starts.
  load_material_tables(std::filesystem::path(DREVIK_SOURCE_DATA_DIR) / kWaterFileName, 300.0F, *material);
  prepare_transport_tables(*material, *transport);
  double start = cpu_seconds();
  // prepare_angular_densities is timed over 20 repeats and printed as the mean per call in ms.
  constexpr int kPrepares = 20;
  for (int i = 0; i < kPrepares; ++i) prepare_angular_densities(material->form_factor, *angular);
  std::printf("prepare_angular_densities:      %8.2f ms\n", (cpu_seconds() - start) / kPrepares * 1e3);

  std::mt19937_64 engine(1);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // 4096 cases are made before the timed loops and reused in turn (i % kCases), so that drawing
  // inputs is not part of any timing.
  constexpr int kCases = 4096;
  std::vector<Case> cases(kCases);
  for (Case& c : cases) {
    // r = 5·sqrt(u) spreads points uniformly over the area of a disc of radius 5 cm; depths are
    // uniform from 0.01 to 25.01 cm.
    const double r = 5.0 * std::sqrt(uniform(engine));
    const double a = 2.0 * std::numbers::pi * uniform(engine);
    c.point = {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
               static_cast<float>(25.0 * uniform(engine) + 0.01)};
    // cos_theta uniform in [-1, 1] and phi uniform in [0, 2π) give isotropic directions; sin_theta
    // is taken as the non-negative root.
    const double cos_theta = 2.0 * uniform(engine) - 1.0;
    const double phi = 2.0 * std::numbers::pi * uniform(engine);
    c.direction = {static_cast<float>(cos_theta), static_cast<float>(std::sqrt(1.0 - cos_theta * cos_theta)),
                   static_cast<float>(std::cos(phi)), static_cast<float>(std::sin(phi))};
    c.energy_kev = static_cast<float>(20.0 + 60.0 * uniform(engine));
    c.u1 = uniform(engine);
    c.u2 = uniform(engine);
  }
  // The shares are computed once per case, so the timed loops exclude them, except the loop that
  // times interaction_shares itself.
  std::vector<InteractionShares> shares(kCases);
  for (int i = 0; i < kCases; ++i)
    shares[i] = interaction_shares(material->interaction, transport->interaction, cases[i].energy_kev);

  const CounterGeometry counters;
  NextEventScores scores;
  // Sized count() + 1 so that counters are indexed from 1.
  scores.counter.resize(static_cast<std::size_t>(counters.count() + 1));
  // Every loop adds a result of each call to checksum, which is printed at the end, so the calls
  // cannot be dropped as unused.
  double checksum = 0.0;
  start = cpu_seconds();
  for (int i = 0; i < calls; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i % kCases)];
    next_event_scores(c.point, c.direction, c.energy_kev, shares[static_cast<std::size_t>(i % kCases)],
                      material->interaction, *transport, *angular, counters, c.u1, c.u2, 1.0, scores);
    checksum += scores.counter[6][1].weight;
  }
  double seconds = cpu_seconds() - start;
  std::printf("next_event_scores (six counters): %8.1f ns per call\n", seconds / calls * 1e9);

  start = cpu_seconds();
  for (int i = 0; i < calls; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i % kCases)];
    checksum += interaction_shares(material->interaction, transport->interaction, c.energy_kev).total_per_cm;
  }
  seconds = cpu_seconds() - start;
  std::printf("interaction_shares, for scale: %8.1f ns per call\n", seconds / calls * 1e9);

  start = cpu_seconds();
  for (int i = 0; i < calls; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i % kCases)];
    const auto one = next_event_score(c.point, c.direction, c.energy_kev, shares[static_cast<std::size_t>(i % kCases)],
                                      material->interaction, *transport, *angular,
                                      counters.counter(1 + i % kDepthCount), c.u1, c.u2);
    checksum += one[1].weight;
  }
  seconds = cpu_seconds() - start;
  std::printf("next_event_score (one counter):   %8.1f ns per call\n", seconds / calls * 1e9);

  start = cpu_seconds();
  for (int i = 0; i < calls; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i % kCases)];
    // A fixed attenuation of 0.2 per cm is used here and in the shell loop, rather than each
    // case's own shares.
    checksum += in_counter_collision_probability(c.point, c.direction, 0.2, counters.counter(1 + i % kDepthCount));
  }
  seconds = cpu_seconds() - start;
  std::printf("in_counter_collision_probability: %8.1f ns per call\n", seconds / calls * 1e9);

  start = cpu_seconds();
  for (int i = 0; i < calls; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i % kCases)];
    checksum +=
        shell_collision(c.point, c.direction, 0.2, counters.counter(1 + i % kDepthCount), 1.5, c.u1).probability;
  }
  seconds = cpu_seconds() - start;
  std::printf("shell_collision (1.5 cm):      %8.1f ns per call\n", seconds / calls * 1e9);

  auto in_counter = std::make_unique<InCounterScore>();
  // in_counter_collision_score is timed on a fiftieth of the calls, and the time per call divides
  // by score_calls.
  const int score_calls = calls / 50;
  start = cpu_seconds();
  for (int i = 0; i < score_calls; ++i) {
    const Case& c = cases[static_cast<std::size_t>(i % kCases)];
    in_counter_collision_score(c.energy_kev, shares[static_cast<std::size_t>(i % kCases)], *angular, *in_counter);
    checksum += in_counter->coherent.weight;
  }
  seconds = cpu_seconds() - start;
  std::printf("in_counter_collision_score:       %8.1f ns per call (20-80 keV)\n", seconds / score_calls * 1e9);
  std::printf("checksum %.6e\n", checksum);
  return 0;
}
