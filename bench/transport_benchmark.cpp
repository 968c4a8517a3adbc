// Transport benchmark: the front end's default conditions through the engine library,
// without console, as the fixed sequence of the interactive run and as a seeded run on 1 and on N
// threads. Prints wall and CPU time, histories per second, CPU time per history and per
// flight, and a checksum of the counters so that runs of different builds can be
// compared for identical results (the seeded runs' checksums agree for any N).
//
//   transport_benchmark [photons_per_cm2 [repeats [threads]]]     (default 1e5, 1, all cores)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "run/simulate.h"
#include "io/run_conditions_file.h"
#include "run/prepare_run.h"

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

}  // namespace

int main(int argc, char** argv) {
  const float photons_per_cm2 = argc > 1 ? std::strtof(argv[1], nullptr) : 1.0e5F;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  const int threads = drevik::resolve_thread_count(argc > 3 ? std::atoi(argv[3]) : 0);
  const auto setup = drevik::prepare_run(drevik::default_run_conditions(photons_per_cm2));
  drevik::RunOptions fixed;
  drevik::RunOptions seeded_one;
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
