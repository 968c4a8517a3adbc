// Reading B2F.dat, the range checks of the run conditions, the default conditions and the
// results file's name.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

#include "foundation/charset.h"
#include "foundation/run_conditions.h"
#include "run_conditions_facts.h"

namespace drevik {

constexpr std::string_view kRunConditionsFileName = common::kRunConditionsFileName;
constexpr auto kMaxTubeVoltageKv = static_cast<float>(common::kMaxTubeVoltageKv);  // the energy grid ends there
constexpr double kMaxRunHistories = common::kMaxRunHistories;

// Reads the eleven lines of B2F.dat; the name line is cut to 30 bytes at a whole
// character of the given set. Throws InputError naming the file, line and value.
RunConditions read_run_conditions(const std::filesystem::path& file, Charset charset);
// The same from a stream of the eleven lines; `name` is the file named in errors.
RunConditions read_run_conditions(std::istream& in, const std::string& name, Charset charset);

// Refuses values that would make the run meaningless or endless: a value that is not
// finite, a voltage, angle, filter or field outside its range (the field at most the
// phantom's 60 cm), a negative fluence, more than kMaxRunHistories histories, a blank
// results name or one holding control bytes. Throws InputError naming the file the
// conditions came from.
void check_run_conditions(const RunConditions& conditions,
                          const std::string& file_name = std::string(kRunConditionsFileName));

// The front end's default conditions (150 kV constant potential, Tucker's formula, water,
// a 10 cm field) with the given fluence and results file name.
RunConditions default_run_conditions(float photons_per_cm2 = static_cast<float>(common::kDefaultConditions.photons_per_cm2),
                                     std::string_view results_name = "");

// The name of the results file: the 30-byte field with trailing blanks removed.
std::string results_file_name_text(const RunConditions& conditions);

}  // namespace drevik
