// Response libraries on disc: one HDF5 file per library (readable with any HDF5 reader, such
// as h5py), with what the numbers depend on beside them: the engine version, the SHA-256 of
// the data files, the geometry (field, phantom, counters), the histories per source bin and
// the seed. The layout:
//   /                      attributes format ("drevik response library"), format_version,
//                          engine_version, seed, build_cpu_seconds
//   /geometry              attributes field_diameter_cm, phantom_code; datasets counter_x_cm[k],
//                          counter_y_cm[k], counter_depth_cm[k], counter_radius_cm[k] (counters
//                          1..k of the run: the depth counters, then the extra ones)
//   /data_files            one string attribute per data file: the SHA-256 of its bytes
//   /source_bins           datasets energy_kev[n] (the bins' labels), histories[n]
//   /response              datasets mean[n][cells], variance[n][cells] (per history; the cells
//                          of score_cells.h for k counters and n bins), moment_mean[n][k][8],
//                          moment_covariance[n][k][8][8]
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "scoring/response_library.h"

namespace drevik {

// The SHA-256 of a file's bytes, in lower-case hex. Throws InputError when it cannot be read.
std::string file_sha256(const std::filesystem::path& file);

// The SHA-256 of text, in lower-case hex.
std::string text_sha256(const std::string& text);

// The data files a run reads (kDataFileNames where locate_data_file finds them), each with
// the SHA-256 of its bytes.
std::vector<std::pair<std::string, std::string>> data_file_checksums();

// Writes the library whole or not at all (a temporary file renamed into place). Throws
// WriteError.
void write_library_file(const std::filesystem::path& file, const ResponseLibrary& library);

// Reads a library file; throws InputError naming the file and what is wrong with it (not a
// regular file, not HDF5, not a library, a table of the wrong shape, a value out of range).
ResponseLibrary read_library_file(const std::filesystem::path& file);

// Why the library cannot serve a run of this geometry, engine version and data files, or
// empty when it can.
std::string library_mismatch(const ResponseLibrary& library, const LibraryGeometry& geometry,
                             const std::string& engine_version,
                             const std::vector<std::pair<std::string, std::string>>& data_checksums);

}  // namespace drevik
