// Spectra folded from a response library as fast as conditions are typed: the library and the
// attenuation table are read once; each fold builds the tube model's spectrum and folds it
// (a few milliseconds), without the rest of a run's set-up.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/run_conditions.h"
#include "physics/material_tables.h"
#include "scoring/response_library.h"
#include "scoring/run_result.h"

namespace drevik {

// The cache file a library for this field and phantom would have when `Drevik --library auto`
// built it with its defaults (seed 1, the default histories), reaching up to tube_voltage_kv:
// the smaller library's, else the whole grid's; empty when neither exists.
std::filesystem::path cached_library_file(float field_diameter_cm, int phantom_code, float tube_voltage_kv);

struct LiveSpectra {
  int bin_count = 0;  // bins 1..bin_count hold the beam's spectra
  Tallies counts;
  Tallies deviations;
};

class LiveFold {
 public:
  // Reads the library and the attenuation table; throws InputError when the library cannot be
  // read or was made by another engine version or from other data files.
  explicit LiveFold(const std::filesystem::path& library_file);

  [[nodiscard]] const ResponseLibrary& library() const { return *library_; }
  // Why the library cannot fold the tube model of these conditions, or empty.
  [[nodiscard]] std::string problem(const RunConditions& conditions) const;
  // The counts and uncertainties of the tube model of the conditions, folded (problem() empty).
  [[nodiscard]] LiveSpectra fold(const RunConditions& conditions) const;

 private:
  std::unique_ptr<ResponseLibrary> library_;
  std::unique_ptr<AttenuationTable> attenuation_;
};

}  // namespace drevik
