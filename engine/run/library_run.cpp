/*
 * Builds, keys, checks and folds response libraries. The build is a seeded expected-estimator run
 * over every source bin, with its histories spread by the envelope of typical tube spectra. Each
 * bin's sums are stored as the run finishes it, and the exact parts are added per history
 * afterwards. The key text made from everything the numbers depend on is hashed into a cache file
 * name under the user's cache folder. A run that can use a library skips transport:
 * library_problem checks engine, data, geometry and bin coverage, and fold_run turns the library
 * into the RunResult a direct run would give.
 */
#include "run/library_run.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/errors.h"
#include "io/library_file.h"
#include "io/run_conditions_file.h"
#include "physics/incident_spectrum.h"
#include "run/prepare_run.h"
#include "scoring/expected_scorer.h"

namespace drevik {

namespace {

// The typical beams whose envelope spreads a library's histories (library_bin_histories).
constexpr float kLowestTypicalVoltageKv = 50.0F;
// With the 50 kV start, the typical beams run 50, 60, 70 kV and so on, up to the last step that
// does not pass the library's top energy.
constexpr float kTypicalVoltageStepKv = 10.0F;
// A library for beams up to this tube voltage serves most diagnostic beams at half the cost
// of the whole grid.
constexpr float kSmallLibraryVoltageKv = 150.0F;

// Counts only the calling thread's CPU time, so fold_run's cpu_seconds covers the fold done on
// this thread.
double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string engine_version() { return DREVIK_ENGINE_VERSION; }

// Nine significant digits are enough to write any float exactly, so equal geometries give equal
// key text and the same cache file; for example 0.5 prints as "0.5" and 20 as "20".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

namespace {

LibraryGeometry geometry_of(const RunConditions& conditions, const CounterGeometry& counters) {
  LibraryGeometry geometry;
  geometry.field_diameter_cm = static_cast<double>(conditions.field_diameter_cm);
  // Any phantom code other than water becomes ICRU soft tissue, so only these two phantoms ever
  // reach a library's geometry and its key.
  geometry.phantom_code = conditions.phantom_code == static_cast<int>(common::PhantomCode::water)
                              ? static_cast<int>(common::PhantomCode::water)
                              : static_cast<int>(common::PhantomCode::icru_soft_tissue);
  geometry.counters = library_counters(counters);
  return geometry;
}

// The extra counters (after the depth counters) of a library's counter set.
CounterList extra_counters_of(const LibraryGeometry& geometry) {
  CounterList extra;
  // The depth counters come first in the counter set, so only indices from kDepthCount on are
  // passed to prepare_run as extra counters.
  for (std::size_t i = kDepthCount; i < geometry.counters.size(); ++i) {
    const LibraryCounter& c = geometry.counters[i];
    // Names are made from the position in the whole set and count from one; for example, with six
    // depth counters the first extra counter is "counter 7".
    extra.push_back({"counter " + std::to_string(i + 1), c.x_cm, c.y_cm, c.depth_cm, c.radius_cm});
  }
  return extra;
}

}  // namespace

LibraryGeometry run_geometry(const RunConditions& conditions, const CounterList& extra_counters) {
  return geometry_of(conditions, CounterGeometry(extra_counters));
}

LibraryGeometry run_geometry(const RunSetup& setup) { return geometry_of(setup.conditions, setup.counters); }

int library_bin_count(int beam_bin_count) {
  const int small = bin_count_for_voltage(kSmallLibraryVoltageKv);
  // Beams that fit under 150 kV share the smaller library; any beam above it takes the whole grid,
  // so at most two bin counts occur in cache keys.
  return beam_bin_count <= small ? small : kEnergyBinCount;
}

std::int64_t library_bin_floor(std::int64_t total, int bin_count) {
  // A zero or negative bin count would divide by zero below; it gets the full minimum instead.
  if (bin_count <= 0) return kMinimumLibraryBinHistories;
  // For example, 40,000,000 histories over 150 bins give 266,666 per bin, clamped down to 2000;
  // 100,000 give 666; 1000 give 6, raised to 100.
  return std::clamp<std::int64_t>(total / bin_count, kFewestLibraryBinHistories, kMinimumLibraryBinHistories);
}

std::array<std::int64_t, kEnergyBinCount + 1> library_bin_histories(const AttenuationTable& attenuation, int bin_count,
                                                                    std::int64_t total) {
  std::array<double, kEnergyBinCount + 1> envelope{};
  // The typical beams go no higher than the library's top bin energy, so no beam has photons above
  // the bins being spread.
  const float top_kv = static_cast<float>(bin_energy_kev(bin_count));
  RunConditions beam = default_run_conditions();
  // The 0.01 margin lets a top energy that is an exact multiple of the step survive float
  // rounding. When the top is below 50 kV, no beam is built, the envelope stays zero, and each bin
  // gets the floor alone.
  for (float kv = kLowestTypicalVoltageKv; kv <= top_kv + 0.01F; kv += kTypicalVoltageStepKv) {
    for (const auto formula : {common::FormulaCode::birch, common::FormulaCode::tucker}) {
      for (const auto rectification :
           {common::RectificationCode::constant_potential, common::RectificationCode::single_phase}) {
        for (const bool added_filters : {true, false}) {
          // The same beam is reused; every field that differs between beams is set on each pass,
          // and the others keep their default values.
          beam.tube_voltage_kv = std::min(kv, top_kv);
          beam.formula_code = static_cast<int>(formula);
          beam.rectification_code = static_cast<int>(rectification);
          // Each voltage gives 2 formulas × 2 rectifications × 2 filtrations = 8 beams, the second
          // filtration being the inherent one alone.
          beam.al_filter_mm = added_filters ? static_cast<float>(common::kDefaultConditions.al_filter_mm) : 0.0F;
          beam.cu_filter_mm = added_filters ? static_cast<float>(common::kDefaultConditions.cu_filter_mm) : 0.0F;
          BinArray shares{};
          build_incident_spectrum(beam, derive_run_values(beam), attenuation, shares);
          // The envelope keeps, for each bin, the largest share any typical beam gives it, so a
          // bin that matters to any of them is weighted by its worst case.
          for (int bin = 1; bin <= bin_count; ++bin)
            envelope[static_cast<std::size_t>(bin)] = std::max(
                envelope[static_cast<std::size_t>(bin)], static_cast<double>(shares[static_cast<std::size_t>(bin)]));
        }
      }
    }
  }
  double envelope_sum = 0.0;
  for (int bin = 1; bin <= bin_count; ++bin) envelope_sum += envelope[static_cast<std::size_t>(bin)];
  const std::int64_t floor = library_bin_floor(total, bin_count);
  // Only what is left after every bin's floor is spread. When the floors already exceed total (for
  // example 150 bins × 100 > 1000), nothing is spread and the sum is larger than total.
  const std::int64_t shared = std::max<std::int64_t>(0, total - floor * bin_count);
  std::array<std::int64_t, kEnergyBinCount + 1> histories{};
  for (int bin = 1; bin <= bin_count; ++bin) {
    const double share = envelope_sum > 0.0 ? envelope[static_cast<std::size_t>(bin)] / envelope_sum : 0.0;
    // Truncating each bin's part can leave up to bin_count − 1 of the spread histories unassigned,
    // so the sum can fall short of total by that many.
    histories[static_cast<std::size_t>(bin)] = floor + static_cast<std::int64_t>(share * static_cast<double>(shared));
  }
  return histories;
}

std::string library_key_text(const LibraryRequest& request,
                             const std::vector<std::pair<std::string, std::string>>& data_checksums) {
  // Every part of the key text changes the hash, and so the file name: a new engine version, other
  // data files, geometry, top bin, histories or seed each make a different cache file.
  std::string key = "drevik response library\nengine " + engine_version() + "\n";
  for (const auto& [name, checksum] : data_checksums) key += "data " + name + " " + checksum + "\n";
  key += "field_diameter_cm " + number(request.geometry.field_diameter_cm) + "\n";
  key += "phantom " + std::to_string(request.geometry.phantom_code) + "\n";
  for (const LibraryCounter& counter : request.geometry.counters) {
    key += "counter " + number(counter.x_cm) + " " + number(counter.y_cm) + " " + number(counter.depth_cm) + " " +
           number(counter.radius_cm) + "\n";
  }
  key += "source bins " + std::to_string(request.bin_count) + "\n";
  // The per-bin floor is written into the key as well, so a different allocation rule gives a
  // different key too.
  key += "histories " + std::to_string(request.histories) + " at least " +
         std::to_string(library_bin_floor(request.histories, request.bin_count)) + " per bin\n";
  key += "seed " + std::to_string(request.seed) + "\n";
  return key;
}

std::filesystem::path library_cache_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative XDG_CACHE_HOME is ignored, and the folder falls back to the home directory.
  if (cache != nullptr && cache[0] == '/') return std::filesystem::path(cache) / "drevik";
  const char* home = std::getenv("HOME");
  // Without HOME, or with it empty, the cache becomes .cache/drevik under the working folder.
  return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".cache" / "drevik";
}

std::filesystem::path library_cache_file(const LibraryRequest& request,
                                         const std::vector<std::pair<std::string, std::string>>& data_checksums) {
  const std::string hash = text_sha256(library_key_text(request, data_checksums));
  // Only the first 16 characters of the digest text name the file.
  return library_cache_folder() / ("library-" + hash.substr(0, 16) + ".h5");
}

std::unique_ptr<ResponseLibrary> build_library(const LibraryRequest& request, const ProgressCallback& progress,
                                               BlockExchange* exchange, const std::atomic<bool>* stop) {
  RunConditions conditions = default_run_conditions();
  // The tube voltage is set to the top bin's energy so the set-up's beam reaches every bin the
  // request asks for.
  conditions.tube_voltage_kv = static_cast<float>(bin_energy_kev(request.bin_count));
  conditions.field_diameter_cm = static_cast<float>(request.geometry.field_diameter_cm);
  conditions.phantom_code = request.geometry.phantom_code;
  const std::unique_ptr<RunSetup> setup = prepare_run(conditions, {}, extra_counters_of(request.geometry));
  // The set-up's own beam allocation is replaced by the envelope allocation, so the run's
  // histories do not depend on the default beam's spectrum.
  setup->bin_histories = library_bin_histories(setup->attenuation, setup->bin_count, request.histories);
  // The total is recounted from the bins, because floors and truncation can make it differ from
  // request.histories.
  setup->total_histories = 0;
  for (const std::int64_t n : setup->bin_histories) setup->total_histories += n;

  auto library = std::make_unique<ResponseLibrary>();
  library->geometry = run_geometry(*setup);
  library->resize(setup->bin_count);
  library->provenance.engine_version = engine_version();
  library->provenance.data_checksums = data_file_checksums();
  library->provenance.seed = request.seed;
  RunOptions options;
  options.seed = request.seed;
  options.threads = request.threads;
  options.estimator = Estimator::expected;
  options.stop = stop;
  // Each bin's sums go into the library as the run finishes that bin; the lambda holds a reference
  // to library, which lives past simulate.
  options.source_bin_done = [&library](int bin, const ScoreSums& sums) { set_library_bin(*library, bin, sums); };
  const std::unique_ptr<RunResult> run = simulate(*setup, options, progress, exchange);
  // On a process that does not merge, the run's sums were handed to another process, so it returns
  // null before the exact parts are computed.
  if (exchange != nullptr && !exchange->merges()) return nullptr;
  // The exact parts, per history of each bin: the set-up's beam reduced to one history there.
  const std::unique_ptr<ExpectedSetup> expected = prepare_expected_setup(*setup);
  // A copy is needed because the loop below overwrites the set-up's bin histories for each bin.
  const auto histories = setup->bin_histories;
  for (int bin = 1; bin <= setup->bin_count; ++bin) {
    if (histories[static_cast<std::size_t>(bin)] <= 0) continue;
    setup->bin_histories.fill(0);
    // With one history in this bin only, add_exact_expectations yields the exact part per history
    // of that bin alone.
    setup->bin_histories[static_cast<std::size_t>(bin)] = 1;
    auto exact = std::make_unique<RunStatistics>(library->layout());
    add_exact_expectations(*setup, *expected, *exact);
    add_library_exact(*library, bin, *exact);
  }
  // Only the transport run's CPU time is recorded; the exact parts are not counted.
  library->provenance.build_cpu_seconds = run->cpu_seconds;
  return library;
}

std::string library_problem(const ResponseLibrary& library, const RunSetup& setup) {
  std::string problem = library_mismatch(library, run_geometry(setup), engine_version(), data_file_checksums());
  if (!problem.empty()) return problem;
  // uncovered_bin returns 0 when every bin the beam uses is covered.
  const int bin = uncovered_bin(library, setup.bin_histories);
  if (bin == 0) return "";
  // A bin above the library's bin count means the beam runs past its top energy; any other
  // uncovered bin lies inside the grid but has no histories.
  if (bin > library.bin_count)
    return "covers source energies up to " + number(library.top_energy_kev()) + " keV, the beam reaches " +
           number(bin_energy_kev(setup.bin_count)) + " keV";
  return "has no histories in the source bin of " + number(bin_energy_kev(bin)) + " keV, which the beam uses";
}

std::string library_problem(const ResponseLibrary& library) {
  // Compared against the library's own geometry, so only the engine version and data checksums can
  // make a problem here.
  return library_mismatch(library, library.geometry, engine_version(), data_file_checksums());
}

std::unique_ptr<RunResult> fold_run(const ResponseLibrary& library, const RunSetup& setup,
                                    const std::string& library_name) {
  // The clock starts before the coverage check, so the reported CPU time covers the whole fold.
  const double cpu_start = thread_cpu_seconds();
  const std::string problem = library_problem(library, setup);
  if (!problem.empty()) throw InputError(library_name, 0, "the response library " + problem);
  auto result = std::make_unique<RunResult>();
  // The layout follows the set-up's counters and bins, not the library's bin count, so the result
  // matches a direct run of this beam.
  result->statistics = RunStatistics(CellLayout(setup.counters.count(), setup.bin_count));
  result->extra_counters = setup.counters.extra();
  fold_library(library, setup.bin_histories, result->statistics);
  result->histories = result->statistics.histories;
  tallies_from_cells(result->statistics.layout, result->statistics.tally, result->tallies);
  standard_deviations_from_variances(result->statistics.layout, result->statistics.variance, result->deviations);
  result->beam = setup_beam_quality(setup);
  result->cpu_seconds = thread_cpu_seconds() - cpu_start;
  return result;
}

std::vector<std::string> library_description_lines(const ResponseLibrary& library, const std::string& library_name) {
  std::int64_t histories = 0;
  // Total histories over all the library's source bins, for the description line.
  for (const std::int64_t n : library.histories) histories += n;
  RunOptions options;
  options.estimator = Estimator::expected;
  // Only the estimator is set, so that line of run_description_lines is the expected estimator's,
  // as a direct run with it would print.
  std::vector<std::string> lines = {
      "random numbers: folded from a response library, seed " + std::to_string(library.provenance.seed) +
          " (Philox4x32-10 streams, " + std::to_string(kHistoriesPerBlock) + " histories per block)",
      run_description_lines(options)[1],
      "response library: " + library_name + " (" + std::to_string(histories) + " histories over source bins up to " +
          number(library.top_energy_kev()) + " keV, engine " + library.provenance.engine_version + ")"};
  return lines;
}

}  // namespace drevik
