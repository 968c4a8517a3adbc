// Transport benchmark: the front end's default conditions through the engine library,
// without console, as the fixed sequence of the interactive run and as a seeded run on 1 and on N
// threads. Prints wall and CPU time, histories per second, CPU time per history and per
// flight, and a checksum of the counters so that runs of different builds can be
// compared for identical results (the seeded runs' checksums agree for any N).
//
//   transport_benchmark [photons_per_cm2 [repeats [threads [counters [estimator]]]]]
//                                          (default 1e5, 1, all cores, 0, counting)
//
// counters: that many extra counters (radius 0.5 cm) besides the six, on a square lattice over
// the plane y = 0 from x = -15 to 15 cm and from the entrance surface to 30 cm deep (a dose map);
// estimator: counting or expected.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "io/run_conditions_file.h"
#include "run/prepare_run.h"
#include "run/simulate.h"

namespace {

// FNV-1a over the bytes of the incident counts and the primary and scatter counters
// (the totals zeroed: they follow from these).
std::uint64_t counter_checksum(drevik::Tallies tallies) {
  for (auto& depth : tallies.counter_tally) depth[drevik::kTotal].fill(0.0);
  std::uint64_t hash = 1469598103934665603ULL;
  auto add = [&hash](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;
  };
  add(tallies.incident_count.data(), sizeof tallies.incident_count);
  add(tallies.counter_tally.data(), sizeof tallies.counter_tally);
  return hash;
}

// count counters on a square lattice over x in [-15, 15] cm and depths [0, 30] cm at y = 0.
drevik::CounterList dose_map(int count) {
  drevik::CounterList counters;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int i = 0; i < count; ++i) {
    const double step = side > 1 ? 30.0 / (side - 1) : 0.0;
    counters.push_back({"m" + std::to_string(i), -15.0 + step * (i % side), 0.0, step * (i / side), 0.5});
  }
  return counters;
}

}  // namespace

int main(int argc, char** argv) {
  const float photons_per_cm2 = argc > 1 ? std::strtof(argv[1], nullptr) : 1.0e5F;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  const int threads = drevik::resolve_thread_count(argc > 3 ? std::atoi(argv[3]) : 0);
  const int counters = argc > 4 ? std::atoi(argv[4]) : 0;
  const bool expected = argc > 5 && std::string(argv[5]) == "expected";
  const auto set_up = std::chrono::steady_clock::now();
  const auto setup = drevik::prepare_run(drevik::default_run_conditions(photons_per_cm2), {}, dose_map(counters));
  std::printf("set-up with %d extra counters: %.3f s\n", counters,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - set_up).count());
  drevik::RunOptions fixed;
  if (expected) fixed.estimator = drevik::Estimator::expected;
  drevik::RunOptions seeded_one = fixed;
  seeded_one.seed = 1;
  drevik::RunOptions seeded_all = seeded_one;
  seeded_all.threads = threads;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    for (const drevik::RunOptions* options : {&fixed, &seeded_one, &seeded_all}) {
      const auto start = std::chrono::steady_clock::now();
      const auto result = drevik::simulate(*setup, *options);
      const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
      const auto histories = static_cast<double>(result->histories);
      const double seconds = result->cpu_seconds;
      std::printf(
          "%-40s histories %lld  flights %lld  wall %.3f s  cpu %.3f s  histories/s %.0f  ns/history %.1f  "
          "ns/flight %.1f  checksum %016llx\n",
          drevik::run_options_text(*options).c_str(), static_cast<long long>(result->histories),
          static_cast<long long>(result->flights), wall.count(), seconds, histories / wall.count(),
          seconds * 1e9 / histories, seconds * 1e9 / static_cast<double>(result->flights),
          static_cast<unsigned long long>(counter_checksum(result->tallies)));
    }
  }
  return 0;
}
