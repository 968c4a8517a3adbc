#include "io/data_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/constants.h"
#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "foundation/program_folders.h"
#include "io/input_file.h"
#include "physics/sampler_acceptance.h"
#include "physics/scattering_rows.h"

#ifndef DREVIK_SOURCE_DATA_DIR
#define DREVIK_SOURCE_DATA_DIR ""
#endif
#ifndef DREVIK_INSTALL_DATA_DIR
#define DREVIK_INSTALL_DATA_DIR ""
#endif

namespace drevik {

namespace {

namespace fs = std::filesystem;

// One fixed-column field of a record: its name for messages, where it lies, its decimals.
struct FieldLayout {
  const char* name;
  std::size_t offset;  // from 0
  std::size_t width;
  int decimals;
};

// MUs_202202.data: F9.3 then five fields of 13 columns with 5 decimals.
constexpr FieldLayout kAttenuationFields[] = {
    {"energy", 0, 9, 3},   {"tungsten", 9, 13, 5},      {"aluminium", 22, 13, 5},
    {"copper", 35, 13, 5}, {"fifth column", 48, 13, 5}, {"sixth column", 61, 13, 5},
};
constexpr int kAttenuationLineCount = kEnergyBinCount;

// Material files: the count (I3), the unused second line (F9.6), the energy records
// (F9.3 then three of 10 columns with 3 decimals) and the scattering rows (F10.3, two of 12.5).
constexpr FieldLayout kCountField = {"record count", 0, 3, 0};
constexpr FieldLayout kSecondLineField = {"second-line value", 0, 9, 6};
constexpr FieldLayout kRecordFields[] = {
    {"energy", 0, 9, 3},
    {"coherent", 9, 10, 3},
    {"incoherent", 19, 10, 3},
    {"photoelectric", 29, 10, 3},
};
constexpr FieldLayout kScatteringFields[] = {
    {"momentum transfer", 0, 10, 3},
    {"coherent cumulative", 10, 12, 5},
    {"incoherent function", 22, 12, 5},
};

constexpr float kMevToKev = 1000.0F;

// What "sane" means for the scattering tables. Only the ratios C(x) / C(last) and
// S(x) / S(last) enter the sampling, so their unit is free; the committed files, made from
// tabulated form factors and incoherent scattering functions (tools/generate_data.py),
// show what real data look like:
//   - the first row is x = 0 with C = 0 and S = 0 (C integrates from 0; S(0) = 0);
//   - C and S never decrease (C is an integral of a square, S rises to the electron count);
//   - the last values are C(10) = 10.94, S(10) = 10 for water (per molecule) and
//     C(10) = 0.5907, S(10) = 0.5497 for tissue (per gram). S(last) is the electron count
//     of the unit (per molecule, or Z/A < 1 mol per gram) and C(last) follows it, so any
//     material lies within a few decades of these. The bounds below leave six decades either
//     way and keep 1024 / C(last) and S / S(last) far from the limits of single precision
//     (a last value of 9e-37 made the sampler's bucket scale infinite);
//   - each sampler accepts at least kMinimumSamplerAcceptance of its tries at every energy
//     a run follows a photon at; the committed files give 8 % (coherent) and 19 %
//     (incoherent binding test) at the 2 keV cut-off, where both samplers accept least,
//     and above 95 % from 100 keV up.
// Sane interaction coefficients of a phantom material. A photon that is hardly absorbed
// diffuses until it leaves, after about (scattering coefficient x 30 cm) flights, so a file
// with scattering coefficients of 1e6 1/cm would make every history take millions of
// flights. The committed files' largest scattering coefficient is 1.37 1/cm (coherent, water,
// 1 keV; a real history takes at most a few dozen flights); 10 1/cm leaves a factor of 7 and
// keeps a history to some hundreds of flights. Photoelectric absorption ends a history; its
// bound (the files' largest is 4075 1/cm at 1 keV) only keeps the sums finite.
constexpr float kMaxScatteringPerCm = 10.0F;
constexpr float kMaxPhotoelectricPerCm = 1.0e6F;
constexpr float kMinimumScatteringScale = 1.0e-6F;
constexpr float kMaximumScatteringScale = 1.0e6F;
// Energies at which the samplers' acceptance is checked (keV), up to the tube voltage;
// the cut-off and the tube voltage itself are always checked.
constexpr float kAcceptanceCheckEnergiesKev[] = {5.0F, 10.0F, 20.0F, 50.0F, 100.0F, 200.0F};

// Sane mass energy-absorption coefficients: the largest tabulated value from 1 keV up is
// 4065 cm2/g (water at 1 keV); the bound leaves a factor of 25 and keeps E x mu_en/rho finite.
constexpr double kMaxEnergyAbsorptionCm2PerG = 1.0e5;
// The energies the table must cover: every source energy (bins 2..600, 1 to 300 keV).
constexpr double kEnergyAbsorptionFirstKev = 1.0;
constexpr double kEnergyAbsorptionLastKev = 300.0;
constexpr const char* kAbsorbingMaterialNames[kAbsorbingMaterialCount] = {"air", "water", "soft_tissue"};

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

// The field's text for a message, unprintable bytes shown as '?'.
std::string shown(std::string_view text) {
  std::string result;
  for (const char c : text) result.push_back(c >= ' ' && c <= '~' ? c : '?');
  return result;
}

std::string field_label(int index, const FieldLayout& field) {
  return "field " + std::to_string(index) + " (" + field.name + ", columns " + std::to_string(field.offset + 1) + "-" +
         std::to_string(field.offset + field.width) + ")";
}

// Opens a data file for reading; throws InputError when it cannot be opened.
std::ifstream open_data_file(const fs::path& path) {
  std::string problem;
  std::ifstream stream = open_regular_input(path, problem);
  if (!problem.empty()) throw InputError(path.string(), 0, "cannot be opened for reading: " + problem);
  return stream;
}

// Reads a data file line by line, numbering the lines for messages.
class DataFile {
 public:
  DataFile(std::istream& stream, std::string name) : name_(std::move(name)), stream_(stream) {}

  // The next line; `what` says what the line was to hold when the file ends before it.
  std::string_view next_line(const std::string& what) {
    ++line_number_;
    const LineRead read = read_bounded_line(stream_, line_);
    if (read == LineRead::end_of_file) {
      throw InputError(name_, line_number_,
                       "missing: the file ends after line " + std::to_string(line_number_ - 1) + ", expected " + what);
    }
    if (read == LineRead::too_long) {
      throw InputError(name_, line_number_,
                       "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes, expected " + what);
    }
    return line_;
  }

  // The next line, or false at the end of the file.
  bool next_line_if_any(std::string_view& line, const std::string& what) {
    if (stream_.peek() == std::char_traits<char>::eof()) return false;
    line = next_line(what);
    return true;
  }

  float real(int index, const FieldLayout& field) const {
    const std::string_view text = fixed_field(line_, field.offset, field.width);
    const std::optional<float> value = read_fixed_real(text, field.decimals);
    if (!value) fail(field_label(index, field) + ": expected a number, found \"" + shown(text) + "\"");
    return *value;
  }

  std::int32_t integer(int index, const FieldLayout& field) const {
    const std::string_view text = fixed_field(line_, field.offset, field.width);
    const std::optional<std::int32_t> value = read_fixed_integer(text);
    if (!value) fail(field_label(index, field) + ": expected an integer, found \"" + shown(text) + "\"");
    return *value;
  }

  [[noreturn]] void fail(const std::string& expected) const { throw InputError(name_, line_number_, expected); }
  [[noreturn]] void fail_at(int line, const std::string& expected) const { throw InputError(name_, line, expected); }
  [[nodiscard]] int line_number() const { return line_number_; }

 private:
  std::string name_;
  std::istream& stream_;
  std::string line_;
  int line_number_ = 0;
};

void require_positive(const DataFile& file, int index, const FieldLayout& field, float value, const char* what) {
  if (!(value > 0.0F))
    file.fail(field_label(index, field) + ": " + what + " must be positive, found " + number_text(value));
}

void require_at_most(const DataFile& file, int index, const FieldLayout& field, float value, float limit) {
  if (!(value <= limit))
    file.fail(field_label(index, field) + ": the coefficient must be at most " + number_text(limit) + " 1/cm, found " +
              number_text(value));
}

void require_scale(const DataFile& file, int index, const FieldLayout& field, float value, const char* what) {
  if (!(value >= kMinimumScatteringScale && value <= kMaximumScatteringScale))
    file.fail(field_label(index, field) + ": " + what + " must lie between " + number_text(kMinimumScatteringScale) +
              " and " + number_text(kMaximumScatteringScale) + ", found " + number_text(value));
}

std::string percent_text(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %%", share * 100.0);
  return text;
}

// The checks of the scattering rows beyond the layout (see the sane values above). The rows
// were read from lines first_line .. first_line + 44, the last of them the current line.
void check_scattering_rows(const DataFile& data, const FormFactorTable& rows, int first_line, float tube_voltage_kv) {
  const auto line_of = [first_line](int row) { return first_line + row - 1; };
  if (rows.momentum_transfer[1] != 0.0F || rows.coherent_cumulative[1] != 0.0F || rows.incoherent_function[1] != 0.0F)
    data.fail_at(line_of(1), "the first scattering row must be x = 0 with C = 0 and S = 0, found x = " +
                                 number_text(rows.momentum_transfer[1]) +
                                 ", C = " + number_text(rows.coherent_cumulative[1]) +
                                 ", S = " + number_text(rows.incoherent_function[1]));
  for (int r = 2; r <= kFormFactorRows; ++r) {
    if (rows.incoherent_function[r] < rows.incoherent_function[r - 1])
      data.fail_at(line_of(r), field_label(3, kScatteringFields[2]) + ": the incoherent function must not decrease, " +
                                   number_text(rows.incoherent_function[r]) + " is below the previous " +
                                   number_text(rows.incoherent_function[r - 1]));
  }
  require_scale(data, 2, kScatteringFields[1], rows.coherent_cumulative[kFormFactorRows], "the last cumulative value");
  require_scale(data, 3, kScatteringFields[2], rows.incoherent_function[kFormFactorRows],
                "the incoherent function at the last row");

  // The samplers' acceptance, lowest at the cut-off, at energies across the run's range.
  std::vector<float> energies = {kEnergyCutoffKev};
  for (const float energy : kAcceptanceCheckEnergiesKev)
    if (energy < tube_voltage_kv) energies.push_back(energy);
  if (tube_voltage_kv > kEnergyCutoffKev) energies.push_back(tube_voltage_kv);
  const std::string rows_text =
      "the scattering rows (lines " + std::to_string(line_of(1)) + "-" + std::to_string(line_of(kFormFactorRows)) + ")";
  for (const float energy : energies) {
    const double incoherent = incoherent_binding_acceptance(rows, energy);
    if (!(incoherent >= kMinimumSamplerAcceptance))
      data.fail(rows_text + " make the binding test of incoherent scattering accept only " + percent_text(incoherent) +
                " of its tries at " + number_text(energy) + " keV (expected at least " +
                percent_text(kMinimumSamplerAcceptance) + "; S(x) stays near 0 over the momentum transfers of " +
                "this energy)");
    const double coherent = coherent_acceptance(rows, energy);
    if (!(coherent >= kMinimumSamplerAcceptance))
      data.fail(rows_text + " make coherent scattering accept only " + percent_text(coherent) + " of its tries at " +
                number_text(energy) + " keV (expected at least " + percent_text(kMinimumSamplerAcceptance) +
                "; the cumulative distribution rises too little below x = " +
                number_text(energy / kPlanckTimesLightKevAngstrom) + " 1/A)");
  }
}

// Folders holding the copy of the data files installed with the engine: the source
// tree's data folder (build tree), the install prefix's, and the one beside the program.
std::vector<fs::path> installed_data_folders() {
  std::vector<fs::path> folders;
  const auto add = [&folders](const fs::path& folder) {
    if (folder.empty()) return;
    const fs::path normal = folder.lexically_normal();
    for (const fs::path& known : folders)
      if (known == normal) return;
    folders.push_back(normal);
  };
  add(DREVIK_SOURCE_DATA_DIR);
  add(DREVIK_INSTALL_DATA_DIR);
  if (const fs::path share = share_folder_beside_program(); !share.empty()) add(share / "drevik");
  return folders;
}

}  // namespace

namespace {

// The blank-separated words of a line (a trailing CR is no part of it).
std::vector<std::string_view> words_of(std::string_view line) {
  line = without_carriage_return(line);
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

std::optional<double> word_number(std::string_view word) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The next line that is neither blank nor a '#' line.
std::vector<std::string_view> next_record(DataFile& data, const std::string& what) {
  for (;;) {
    const std::vector<std::string_view> words = words_of(data.next_line(what));
    if (!words.empty() && words.front().front() != '#') return words;
  }
}

void read_absorption_table(DataFile& data, int m, EnergyAbsorptionTable& table) {
  const std::string name = kAbsorbingMaterialNames[m];
  const std::string heading = "the line \"material " + name + " <count>\"";
  const std::vector<std::string_view> words = next_record(data, heading);
  if (words.size() != 3 || words[0] != "material" || words[1] != name)
    data.fail("expected " + heading + ", found \"" + shown(words.front()) + "...\"");
  const std::optional<double> count = word_number(words[2]);
  if (!count || *count != std::floor(*count) || *count < 2 || *count > kMaxEnergyAbsorptionRecords)
    data.fail("the record count of " + name + " must be a whole number 2 to " +
              std::to_string(kMaxEnergyAbsorptionRecords) + ", found \"" + shown(words[2]) + "\"");
  table.record_count = static_cast<int>(*count);
  const std::string record_text =
      std::to_string(table.record_count) + " lines \"<energy keV> <mu_en/rho cm2/g>\" of " + name;
  for (int k = 1; k <= table.record_count; ++k) {
    const std::vector<std::string_view> fields = next_record(data, record_text);
    const std::optional<double> energy = fields.size() == 2 ? word_number(fields[0]) : std::nullopt;
    const std::optional<double> value = fields.size() == 2 ? word_number(fields[1]) : std::nullopt;
    if (!energy || !value) data.fail("expected " + record_text + ": two numbers");
    const auto i = static_cast<std::size_t>(k);
    table.energy_kev[i] = *energy;
    table.cm2_per_g[i] = *value;
    if (!(*energy > 0.0)) data.fail("the energy must be positive, found " + number_text(*energy));
    if (!(*value > 0.0 && *value <= kMaxEnergyAbsorptionCm2PerG))
      data.fail("mu_en/rho must be positive and at most " + number_text(kMaxEnergyAbsorptionCm2PerG) +
                " cm2/g, found " + number_text(*value));
    if (k == 1) continue;
    const double previous = table.energy_kev[i - 1];
    // An edge repeats its energy once; the ends must rise so that every interval has a width.
    const bool edge = *energy == previous && k > 2 && k < table.record_count && table.energy_kev[i - 2] < previous;
    if (!(*energy > previous || edge))
      data.fail(
          "the energies must rise (an absorption edge may repeat one energy once, not at either end of the "
          "table), " +
          number_text(*energy) + " keV after " + number_text(previous) + " keV");
  }
  if (!(table.energy_kev[1] <= kEnergyAbsorptionFirstKev &&
        table.energy_kev[static_cast<std::size_t>(table.record_count)] >= kEnergyAbsorptionLastKev))
    data.fail("the energies of " + name + " must cover " + number_text(kEnergyAbsorptionFirstKev) + " to " +
              number_text(kEnergyAbsorptionLastKev) + " keV, found " + number_text(table.energy_kev[1]) + " to " +
              number_text(table.energy_kev[static_cast<std::size_t>(table.record_count)]) + " keV");
  prepare_energy_absorption_table(table);
}

}  // namespace

void load_energy_absorption_data(const std::filesystem::path& file, EnergyAbsorptionData& data) {
  std::ifstream stream = open_data_file(file);
  load_energy_absorption_data(stream, file.string(), data);
}

void load_energy_absorption_data(std::istream& in, const std::string& name, EnergyAbsorptionData& data) {
  DataFile file(in, name);
  auto read = std::make_unique<EnergyAbsorptionData>();
  for (int m = 0; m < kAbsorbingMaterialCount; ++m)
    read_absorption_table(file, m, read->material[static_cast<std::size_t>(m)]);
  // Nothing but blank and '#' lines may follow.
  std::string_view line;
  while (file.next_line_if_any(line, "the end of the file")) {
    const std::vector<std::string_view> words = words_of(line);
    if (!words.empty() && words.front().front() != '#')
      file.fail("expected the end of the file after the soft_tissue table, found \"" + shown(words.front()) + "...\"");
  }
  data = *read;
}

const char* material_file_name(int phantom_code) { return phantom_code == 1 ? kWaterFileName : kSoftTissueFileName; }

std::filesystem::path locate_data_file(const std::string& name) {
  std::error_code error;
  if (fs::exists(name, error)) return name;
  const std::vector<fs::path> folders = installed_data_folders();
  for (const fs::path& folder : folders)
    if (fs::exists(folder / name, error)) return folder / name;

  const fs::path working_folder = fs::current_path(error);
  std::string places = "the working folder (" + (error ? std::string(".") : working_folder.string()) + ")";
  for (const fs::path& folder : folders) places += ", " + folder.string();
  throw InputError(name, 0, "missing: the file is in none of the places looked at: " + places);
}

void load_attenuation_table(const std::filesystem::path& file, AttenuationTable& table) {
  std::ifstream stream = open_data_file(file);
  load_attenuation_table(stream, file.string(), table);
}

void load_attenuation_table(std::istream& in, const std::string& name, AttenuationTable& table) {
  DataFile data(in, name);
  AttenuationTable read;
  float previous_energy = 0.0F;
  for (int bin = 1; bin <= kAttenuationLineCount; ++bin) {
    data.next_line("600 lines of attenuation coefficients, one per 0.5 keV bin");
    // Every field must be a number; the row's energy (field 1) and fields 5 and 6 are not kept.
    float values[6];
    for (int index = 1; index <= 6; ++index) values[index - 1] = data.real(index, kAttenuationFields[index - 1]);
    // The line fixes the energy, but lines out of order show a damaged file.
    if (bin > 1 && !(values[0] > previous_energy))
      data.fail(field_label(1, kAttenuationFields[0]) + ": the energies must rise from line to line, " +
                number_text(values[0]) + " does not exceed the previous " + number_text(previous_energy));
    previous_energy = values[0];
    // A negative coefficient would amplify instead of attenuate.
    for (int index = 2; index <= 4; ++index)
      if (!(values[index - 1] >= 0.0F))
        data.fail(field_label(index, kAttenuationFields[index - 1]) + ": the coefficient must not be negative, found " +
                  number_text(values[index - 1]));
    read.tungsten_mu[bin] = values[1];
    read.aluminium_mu[bin] = values[2];
    read.copper_mu[bin] = values[3];
  }
  table = read;
}

void load_material_tables(const std::filesystem::path& file, float tube_voltage_kv, MaterialTables& tables) {
  std::ifstream stream = open_data_file(file);
  load_material_tables(stream, file.string(), tube_voltage_kv, tables);
}

void load_material_tables(std::istream& in, const std::string& name, float tube_voltage_kv, MaterialTables& tables) {
  DataFile data(in, name);
  MaterialTables read;

  data.next_line("the number of energy records");
  const std::int32_t count = data.integer(1, kCountField);
  if (count < 2 || count > kMaxInteractionRecords)
    data.fail("the number of energy records must be 2 to " + std::to_string(kMaxInteractionRecords) + ", found " +
              std::to_string(count));
  read.interaction.record_count = count;

  data.next_line("the second line");
  data.real(1, kSecondLineField);

  const std::string record_text = std::to_string(count) + " energy records";
  for (int k = 1; k <= count; ++k) {
    data.next_line(record_text);
    InteractionRecord& record = read.interaction.records[k];
    const float energy_mev = data.real(1, kRecordFields[0]);
    record.coherent = data.real(2, kRecordFields[1]);
    record.incoherent = data.real(3, kRecordFields[2]);
    record.photoelectric = data.real(4, kRecordFields[3]);
    record.energy_kev = energy_mev * kMevToKev;
    // The transport interpolates log-log and scans upward for the first higher energy.
    if (k == 1) require_positive(data, 1, kRecordFields[0], record.energy_kev, "the energy");
    if (k > 1 && !(record.energy_kev > read.interaction.records[k - 1].energy_kev))
      data.fail(field_label(1, kRecordFields[0]) + ": energies must rise strictly from record to record, " +
                number_text(record.energy_kev) + " keV does not exceed the previous " +
                number_text(read.interaction.records[k - 1].energy_kev) + " keV");
    require_positive(data, 2, kRecordFields[1], record.coherent, "the coefficient");
    require_positive(data, 3, kRecordFields[2], record.incoherent, "the coefficient");
    require_positive(data, 4, kRecordFields[3], record.photoelectric, "the coefficient");
    require_at_most(data, 2, kRecordFields[1], record.coherent, kMaxScatteringPerCm);
    require_at_most(data, 3, kRecordFields[2], record.incoherent, kMaxScatteringPerCm);
    require_at_most(data, 4, kRecordFields[3], record.photoelectric, kMaxPhotoelectricPerCm);
  }
  const float last_energy_kev = read.interaction.records[count].energy_kev;
  if (!(last_energy_kev > tube_voltage_kv))
    data.fail(field_label(1, kRecordFields[0]) + ": the last energy, " + number_text(last_energy_kev) +
              " keV, must be above the tube voltage of " + number_text(tube_voltage_kv) + " kV");

  FormFactorTable& rows = read.form_factor;
  const std::string rows_text = std::to_string(kFormFactorRows) + " scattering rows after the energy records";
  const int first_row_line = data.line_number() + 1;
  for (int r = 1; r <= kFormFactorRows; ++r) {
    data.next_line(rows_text);
    rows.momentum_transfer[r] = data.real(1, kScatteringFields[0]);
    rows.coherent_cumulative[r] = data.real(2, kScatteringFields[1]);
    rows.incoherent_function[r] = data.real(3, kScatteringFields[2]);
    if (r > 1 && !(rows.momentum_transfer[r] > rows.momentum_transfer[r - 1]))
      data.fail(field_label(1, kScatteringFields[0]) + ": the momentum transfer must rise strictly from row to row, " +
                number_text(rows.momentum_transfer[r]) + " does not exceed the previous " +
                number_text(rows.momentum_transfer[r - 1]));
    if (r > 1 && rows.coherent_cumulative[r] < rows.coherent_cumulative[r - 1])
      data.fail(field_label(2, kScatteringFields[1]) + ": the cumulative distribution must not decrease, " +
                number_text(rows.coherent_cumulative[r]) + " is below the previous " +
                number_text(rows.coherent_cumulative[r - 1]));
  }
  // The scans of the scattering samplers stop only at a row above x (x < 10) or above C_max.
  if (!(rows.momentum_transfer[kFormFactorRows] >= kBindingLimitPerAngstrom))
    data.fail(field_label(1, kScatteringFields[0]) + ": the last momentum transfer must be at least 10 1/A, found " +
              number_text(rows.momentum_transfer[kFormFactorRows]));
  require_positive(data, 2, kScatteringFields[1], rows.coherent_cumulative[kFormFactorRows],
                   "the last cumulative value");
  require_positive(data, 3, kScatteringFields[2], rows.incoherent_function[kFormFactorRows],
                   "the incoherent function at the last row");

  rows.incoherent_function_max = rows.incoherent_function[kFormFactorRows];
  rows.coherent_cumulative_total = rows.coherent_cumulative[kFormFactorRows];
  check_scattering_rows(data, rows, first_row_line, tube_voltage_kv);
  tables = read;
}

}  // namespace drevik
