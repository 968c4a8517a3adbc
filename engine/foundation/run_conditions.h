// The record of a run's conditions (the eleven values of B2F.dat or of a sweep row, and the
// spectrum file that may take the tube model's place) and the
// values derived from them, as every part of the engine reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/constants.h"
#include "run_conditions_facts.h"

namespace drevik {

constexpr int kResultsNameBytes = common::kResultsNameBytes;

struct RunConditions {
  float tube_voltage_kv = 0.0F;
  float target_angle_deg = 0.0F;
  float inherent_filtration_mm = 0.0F;
  float al_filter_mm = 0.0F;
  float cu_filter_mm = 0.0F;
  float field_diameter_cm = 0.0F;
  float photons_per_cm2 = 0.0F;
  std::int32_t formula_code = 0;        // 1 Birch, anything else Tucker
  std::int32_t rectification_code = 0;  // 1 constant potential, 2 three-phase 12-peak, else single-phase
  std::int32_t phantom_code = 0;        // 1 water, anything else ICRU soft tissue
  // 30 bytes in the console's character set, blank-padded, never ending inside a character.
  std::array<char, kResultsNameBytes> results_file_name{};
  bool results_file_name_cut = false;  // the name line was longer than the field and was cut
  // The file of the spectrum incident on the phantom (io/spectrum_file.h), as given; empty:
  // the tube model of the conditions above. With a file the tube voltage, target angle,
  // filters, formula and rectification are not applied: the run's set-up takes the tube
  // voltage from the spectrum.
  std::string spectrum_file;
};

// Values derived once right after the conditions are read.
struct DerivedValues {
  float inherent_filtration_cm = 0.0F;
  float al_filter_cm = 0.0F;
  float cu_filter_cm = 0.0F;
  float field_photon_count = 0.0F;  // photons over the whole field
};

// Filter thicknesses in cm and the field's photon count.
inline DerivedValues derive_run_values(const RunConditions& conditions) {
  DerivedValues derived;
  derived.inherent_filtration_cm = conditions.inherent_filtration_mm * kCmPerMm;
  derived.al_filter_cm = conditions.al_filter_mm * kCmPerMm;
  derived.cu_filter_cm = conditions.cu_filter_mm * kCmPerMm;
  derived.field_photon_count = common::field_photon_count(conditions.field_diameter_cm, conditions.photons_per_cm2);
  return derived;
}

}  // namespace drevik
