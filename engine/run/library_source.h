// Where a run with --library finds its response library: the file named, or the user's cache
// ("auto"); and the library read from there, or built and written there first.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run/console.h"
#include "run/engine_options.h"
#include "run/library_run.h"
#include "run/process_group.h"

namespace drevik {

struct LibraryChoice {
  std::filesystem::path file;
  bool exists = false;
  LibraryRequest request;  // what is built when the file does not exist
};

// The library for a beam of this geometry up to beam_bin_count source bins. With "auto" the
// cache file of the request; where it is missing but the cache holds the whole grid's library
// of the same key, that one.
LibraryChoice choose_library(const EngineOptions& engine_options, const RunOptions& options,
                             const LibraryGeometry& geometry, int beam_bin_count,
                             const std::vector<std::pair<std::string, std::string>>& data_checksums);

// Reads the chosen library, or builds it (saying so on the console when talk is set; the
// progress as a run's) and writes it from the first process; every process takes part in a
// build. Returns the library on the first process, and on the others when on_every_process is
// set (they read the file the first one wrote), else null there. Throws EngineError (InputError
// for a library that cannot be read or was built with another seed than --seed asks for).
std::unique_ptr<ResponseLibrary> obtain_library(const LibraryChoice& choice, const EngineOptions& engine_options,
                                                Console& console, bool talk, const ProgressCallback& progress,
                                                ProcessGroup& group, bool on_every_process = false);

// The name a library is given in messages and in the summary: the file as named, or the
// cache file's path.
std::string library_name(const LibraryChoice& choice);

}  // namespace drevik
