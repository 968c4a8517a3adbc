// Response libraries in a run: building one (a seeded run of the expected-value estimator
// over every source bin, its sums kept bin by bin), finding one in the user's cache, and
// folding a beam from one into the RunResult a direct run would give.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/run_conditions.h"
#include "physics/material_tables.h"
#include "run/simulate.h"
#include "scoring/response_library.h"
#include "transport/counter_set.h"

namespace drevik {

// The histories a library built without --library-histories starts over all its source bins:
// enough that the default beam's 20 cm scatter peak bin folds to about 1 %.
constexpr std::int64_t kDefaultLibraryHistories = 40'000'000;
// Each source bin gets at least this many, so that any spectrum (a file's too) folds; a
// library asked for fewer histories in all gets an equal share per bin, but never fewer than
// kFewestLibraryBinHistories (enough for a variance per bin).
constexpr std::int64_t kMinimumLibraryBinHistories = 2000;
constexpr std::int64_t kFewestLibraryBinHistories = 100;

// The histories every source bin gets before the rest is spread: kMinimumLibraryBinHistories,
// or an equal share of a smaller `total` down to kFewestLibraryBinHistories.
std::int64_t library_bin_floor(std::int64_t total, int bin_count);

// The geometry a run's transport depends on: its field, phantom (water, or ICRU soft tissue
// for any other code, as the engine reads it) and counters (the depth counters, then the
// extra ones).
LibraryGeometry run_geometry(const RunConditions& conditions, const CounterList& extra_counters = {});
LibraryGeometry run_geometry(const RunSetup& setup);

// The source bins a library for beams up to this many source bins covers: 150 kV, or the
// whole grid for beams above it, so that libraries are shared between beams.
int library_bin_count(int beam_bin_count);

// How a library spreads `total` histories over source bins 1..bin_count: in proportion to
// the envelope (the largest share, bin by bin) of the photons of typical tube spectra up to
// the top energy (Birch and Tucker; constant potential and single-phase; the default
// filtration and the inherent filtration alone; 50 kV up in 10 kV steps), the allocation of
// a stratified estimate that is best for such a beam when every history's spread and cost are
// alike; at least kMinimumLibraryBinHistories in every bin.
std::array<std::int64_t, kEnergyBinCount + 1> library_bin_histories(const AttenuationTable& attenuation, int bin_count,
                                                                    std::int64_t total);

// What a library is built from.
struct LibraryRequest {
  LibraryGeometry geometry;
  int bin_count = 0;
  std::int64_t histories = kDefaultLibraryHistories;
  std::uint64_t seed = 1;
  int threads = 1;
};

// The text everything a library depends on makes (engine version, data checksums, geometry,
// top bin, histories, seed, allocation), whose SHA-256 names its file in the cache.
std::string library_key_text(const LibraryRequest& request,
                             const std::vector<std::pair<std::string, std::string>>& data_checksums);

// The cache folder: $XDG_CACHE_HOME/drevik when that is an absolute path, else ~/.cache/drevik.
std::filesystem::path library_cache_folder();
std::filesystem::path library_cache_file(const LibraryRequest& request,
                                         const std::vector<std::pair<std::string, std::string>>& data_checksums);

// Builds a library (threads and, with an exchange, processes as any seeded run; the numbers
// depend on the seed alone). On a process that does not merge it returns null.
std::unique_ptr<ResponseLibrary> build_library(const LibraryRequest& request, const ProgressCallback& progress = {},
                                               BlockExchange* exchange = nullptr,
                                               const std::atomic<bool>* stop = nullptr);

// The result of the set-up's beam folded from the library, as a direct run of the expected
// estimator gives it (its beam quality and CPU time too). Throws InputError naming
// library_name when the library does not cover the beam's source bins.
std::unique_ptr<RunResult> fold_run(const ResponseLibrary& library, const RunSetup& setup,
                                    const std::string& library_name);

// The summary's lines of a folded run: the library's seed and file, and the estimator.
std::vector<std::string> library_description_lines(const ResponseLibrary& library, const std::string& library_name);

// Why the library cannot serve these conditions (geometry, engine version, data files,
// source bins), or empty.
std::string library_problem(const ResponseLibrary& library, const RunSetup& setup);
// Why the library cannot serve this engine with its data files (whatever the geometry), or empty.
std::string library_problem(const ResponseLibrary& library);

}  // namespace drevik
