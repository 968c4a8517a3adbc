// Transport benchmark: the front end's default conditions through the engine library,
// without console. Prints histories per second and CPU time per history and per
// flight, and a checksum of the counters so that runs of different builds can be
// compared for identical results.
//
//   transport_benchmark [photons_per_cm2 [repeats [seed]]]     (default 1e5, 1, the fixed sequence)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "run.h"
#include "run_conditions.h"
#include "run_setup.h"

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
  drevik::RunOptions options;
  if (argc > 3) options.seed = std::strtoull(argv[3], nullptr, 10);
  const auto setup = drevik::prepare_run(drevik::default_run_conditions(photons_per_cm2));
  for (int repeat = 0; repeat < repeats; ++repeat) {
    const auto result = drevik::simulate(*setup, options);
    const auto histories = static_cast<double>(result->histories);
    const double seconds = result->cpu_seconds;
    std::printf(
        "%s  histories %lld  flights %lld  cpu %.3f s  histories/s %.0f  ns/history %.1f  ns/flight %.1f  "
        "checksum %016llx\n",
        drevik::run_options_text(options).c_str(), static_cast<long long>(result->histories),
        static_cast<long long>(result->flights), seconds, histories / seconds, seconds * 1e9 / histories,
        seconds * 1e9 / static_cast<double>(result->flights),
        static_cast<unsigned long long>(counter_checksum(result->tallies)));
  }
  return 0;
}
