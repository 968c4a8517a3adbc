// Reading B2F.dat, the derived values and the range checks of the run conditions.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

#include "console.h"
#include "run_state.h"
#include "run_conditions_facts.h"

namespace drevik {

constexpr const char* kRunConditionsFileName = "B2F.dat";
constexpr auto kMaxTubeVoltageKv = static_cast<float>(common::kMaxTubeVoltageKv);  // the energy grid ends there
// The most photon histories a run may start: 2^53, the largest count a double holds
// exactly and far beyond any run that could finish (a default run starts 7.85e7).
constexpr double kMaxRunHistories = 9007199254740992.0;

// Reads the eleven lines of B2F.dat; the name line is cut to 30 bytes at a whole
// character of the given set. Throws InputError naming the file, line and value.
RunConditions read_run_conditions(const std::filesystem::path& file, Charset charset);
// The same from a stream; `name` is the file name the messages give.
RunConditions read_run_conditions(std::istream& in, const std::string& name, Charset charset);

// The same from a stream of the eleven lines; name is the file named in errors.
RunConditions read_run_conditions(std::istream& in, const std::string& name, Charset charset);

// Filter thicknesses in cm and the field's photon count.
DerivedValues derive_run_values(const RunConditions& conditions);

// Refuses values that would make the run meaningless or endless: a value that is not
// finite, a voltage, angle, filter or field outside its range (the field at most the
// phantom's 60 cm), a negative fluence, more than kMaxRunHistories histories, a blank
// results name or one holding control bytes. Throws InputError naming the file the
// conditions came from.
void check_run_conditions(const RunConditions& conditions, const std::string& file_name = kRunConditionsFileName);

// The front end's default conditions (150 kV constant potential, Tucker's formula, water,
// a 10 cm field) with the given fluence and results file name.
RunConditions default_run_conditions(float photons_per_cm2 = 1.0e6F, std::string_view results_name = "");

// The name of the results file: the 30-byte field with trailing blanks removed.
std::string results_file_name_text(const RunConditions& conditions);

}  // namespace drevik
