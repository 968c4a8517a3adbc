/*
 * Chooses and obtains a run's response library. choose_library settles the file and its build
 * request: either the file named with --library, or for "auto" the cache file of the request,
 * falling back to the whole grid's library of the same key when the smaller one is missing.
 * obtain_library then reads that file, or first builds the library with every process taking part.
 * The first process writes the file, and with on_every_process the others wait and read it. A
 * library read from disk must match an explicit --seed.
 */
#include "run/library_source.h"

#include <system_error>

#include "foundation/errors.h"
#include "foundation/text_escape.h"
#include "io/library_file.h"
#include "run/messages.h"

namespace drevik {

LibraryChoice choose_library(const EngineOptions& engine_options, const RunOptions& options,
                             const LibraryGeometry& geometry, int beam_bin_count,
                             const std::vector<std::pair<std::string, std::string>>& data_checksums) {
  LibraryChoice choice;
  choice.request.geometry = geometry;
  choice.request.bin_count = library_bin_count(beam_bin_count);
  choice.request.histories = engine_options.library_histories;
  // Without --seed the request uses seed 1, so auto libraries made without a seed share their
  // cache files with those made with --seed 1.
  choice.request.seed = options.seed.value_or(1);
  choice.request.threads = options.threads;
  std::error_code ignored;
  // A named file is used as given. Its request is still filled in, so the library can be built
  // there when the file is missing.
  if (engine_options.library && *engine_options.library != "auto") {
    choice.file = *engine_options.library;
  } else {
    choice.file = library_cache_file(choice.request, data_checksums);
    // Filesystem errors are ignored here and count as a missing file. The fallback applies only
    // when the request is for less than the whole grid.
    if (!std::filesystem::exists(choice.file, ignored) && choice.request.bin_count < kEnergyBinCount) {
      LibraryRequest whole = choice.request;
      whole.bin_count = kEnergyBinCount;
      const std::filesystem::path whole_file = library_cache_file(whole, data_checksums);
      if (std::filesystem::exists(whole_file, ignored)) {
        choice.file = whole_file;
        choice.request = whole;
      }
    }
  }
  // symlink_status counts a link as existing even when its target does not exist, so such a link
  // is not built over.
  choice.exists = std::filesystem::exists(std::filesystem::symlink_status(choice.file, ignored));
  return choice;
}

std::string library_name(const LibraryChoice& choice) { return choice.file.string(); }

std::unique_ptr<ResponseLibrary> obtain_library(const LibraryChoice& choice, const EngineOptions& engine_options,
                                                Console& console, bool talk, const ProgressCallback& progress,
                                                ProcessGroup& group, bool on_every_process) {
  const std::string name = library_name(choice);
  const bool first_process = group.rank() == 0;
  std::unique_ptr<ResponseLibrary> library;
  if (!choice.exists) {
    if (talk) {
      console.line(" ");
      console.line("  " + printed(_("応答ライブラリ %s はまだないので、先に作ります (%lld 履歴, シード %llu)"),
                                  escaped_for_terminal(name).c_str(), static_cast<long long>(choice.request.histories),
                                  static_cast<unsigned long long>(choice.request.seed)));
    }
    // Every process calls the build, since the histories are shared out through the group's block
    // exchange.
    library = build_library(choice.request, progress, group.block_exchange());
    if (first_process) {
      std::error_code error;
      // A bare file name has no parent folder to create.
      if (choice.file.has_parent_path()) std::filesystem::create_directories(choice.file.parent_path(), error);
      if (error) throw WriteError(choice.file.parent_path().string(), "the folder cannot be made: " + error.message());
      write_library_file(choice.file, *library);
      if (talk) console.line("  " + printed(_("応答ライブラリを保存しました: %s"), escaped_for_terminal(name).c_str()));
    }
    // Without on_every_process each process returns what the build gave it, which is null on a
    // process that did not merge.
    if (!on_every_process) return library;
    group.first_failing_rank(false);  // the others wait until the first has written it
    if (first_process) return library;
  } else if (!first_process && !on_every_process) {
    return nullptr;
  }
  library = std::make_unique<ResponseLibrary>(read_library_file(choice.file));
  // Only an explicit --seed is checked; without one, a library built with any seed is accepted.
  if (engine_options.seed && *engine_options.seed != library->provenance.seed) {
    throw InputError(name, 0,
                     "the response library was built with seed " + std::to_string(library->provenance.seed) +
                         ", not the seed " + std::to_string(*engine_options.seed) +
                         " asked for (remove the file to build it again, or leave out --seed)");
  }
  return library;
}

}  // namespace drevik
