// The data-file loaders: the committed data against reference values, the layouts'
// edge cases, files that break the requirements, and where the files are looked up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "foundation/fixed_fields.h"
#include "io/data_files.h"

namespace drevik {
namespace {

namespace fs = std::filesystem;
using drevik::testing::default_conditions;
using drevik::testing::run_engine_program;
using drevik::testing::ScratchFolder;

using Lines = std::vector<std::string>;

// Appends `end` after every line, including the last, so a file built this way always ends with a
// line end. An empty list gives an empty text.
std::string joined(const Lines& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Formats into a 256-byte buffer; snprintf would cut off anything longer, while the fixed-width
// layouts used here are far shorter.
template <typename... Values>
std::string formatted(const char* format, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A valid attenuation file: bin i holds i, i + 0.25 and 1000 + i in the three kept columns.
Lines attenuation_lines() {
  Lines lines;
  // Six fields, one of width 9 and five of width 13, so tungsten, aluminium and copper fill
  // columns 10-22, 23-35 and 36-48. For example, bin 3 reads as 1.5, 3, 3.25, 1003, 4 and 5.
  for (int i = 1; i <= kEnergyBinCount; ++i)
    lines.push_back(formatted("%9.3f%13.5E%13.5E%13.5E%13.5E%13.5E", i * 0.5, 1.0 * i, i + 0.25, 1000.0 + i, 4.0, 5.0));
  return lines;
}

// A valid material file of `count` records from 1 keV to 500 keV, coefficients k / 4, k / 8 and
// 3k; row r has x = (r - 1) * 10 / 44, C = 2x and S = 3x.
Lines material_lines(int count = 3) {
  Lines lines = {formatted("%3d", count), " 1.000000"};
  for (int k = 1; k <= count; ++k) {
    // Energies are spaced geometrically from 0.001 MeV at k = 1 to 0.001 * 500 = 0.5 MeV at k =
    // count. With count 3, record 2 sits at about 22.36 keV. A count below 2 would divide by zero.
    const double energy_mev = 0.001 * std::pow(500.0, (k - 1.0) / (count - 1.0));
    lines.push_back(formatted("%9.7f%10.3E%10.3E%10.3E", energy_mev, 0.25 * k, 0.125 * k, 3.0 * k));
  }
  for (int r = 1; r <= kFormFactorRows; ++r) {
    // x runs from 0 at row 1 to 10 at the last row. With 45 rows the step is 10 / 44 = 0.22727,
    // which the edge-case test reads back.
    const double x = (r - 1) * 10.0 / (kFormFactorRows - 1);
    lines.push_back(formatted("%10.5f%12.5E%12.5E", x, 2.0 * x, 3.0 * x));
  }
  return lines;
}

// DREVIK_SOURCE_DATA_DIR is a macro naming the folder that holds the committed data files.
fs::path committed(const char* name) { return fs::path(DREVIK_SOURCE_DATA_DIR) / name; }

// Total linear coefficient at `energy_kev` as the transport forms it: each coefficient
// interpolated log-log between the first record above the energy (scan from record 2)
// and the one before it.
double interpolated_total(const InteractionTable& table, double energy_kev) {
  // Starting at k = 2 makes record 1 the lower end for any energy up to record 2. Nothing bounds
  // k, so the energy must lie below the last record's energy.
  int k = 2;
  while (table.records[k].energy_kev <= energy_kev) ++k;
  const InteractionRecord& low = table.records[k - 1];
  const InteractionRecord& high = table.records[k];
  // t is the fraction of the way between the two records in log energy. For example, 25 keV
  // between 20 and 30 keV gives t = ln 1.25 / ln 1.5 ≈ 0.55.
  const double t =
      (std::log(energy_kev) - std::log(low.energy_kev)) / (std::log(high.energy_kev) - std::log(low.energy_kev));
  // This is linear interpolation of the logarithm, equal to a^(1 - t) * b^t, so both coefficients
  // must be positive.
  const auto at = [t](double a, double b) { return std::exp(std::log(a) + (std::log(b) - std::log(a)) * t); };
  return at(low.coherent, high.coherent) + at(low.incoherent, high.incoherent) +
         at(low.photoelectric, high.photoelectric);
}

// --- The committed data files -------------------------------------------------------------

// NIST XCOM total attenuation coefficients with coherent scattering, cm2/g.
struct Reference {
  double energy_kev;
  double mass_attenuation;
};

// The table holds linear coefficients in 1/cm, so dividing by each metal's density in g/cm3 gives
// cm2/g, which must match the reference within 1 %.
TEST(CommittedData, AttenuationTableAgreesWithXcom) {
  AttenuationTable table;
  load_attenuation_table(committed(kAttenuationFileName), table);
  const struct {
    const char* metal;
    const BinArray* mu;
    double density;
    std::vector<Reference> references;
  } metals[] = {
      {"tungsten",
       &table.tungsten_mu,
       19.3,
       {{20, 65.73}, {30, 22.73}, {50, 5.949}, {60, 3.713}, {80, 7.810}, {100, 4.438}, {150, 1.581}, {300, 0.3238}}},
      {"aluminium",
       &table.aluminium_mu,
       2.699,
       {{10, 26.23}, {20, 3.441}, {30, 1.128}, {50, 0.3681}, {100, 0.1704}, {200, 0.1223}, {300, 0.1042}}},
      {"copper",
       &table.copper_mu,
       8.96,
       {{10, 215.9}, {20, 33.79}, {30, 10.92}, {50, 2.613}, {100, 0.4584}, {200, 0.1559}, {300, 0.1119}}},
  };
  for (const auto& metal : metals) {
    for (const Reference& reference : metal.references) {
      // Bins are half a keV wide and counted from 1, so energy E falls in bin 2E. For example, 20
      // keV is bin 40 and 300 keV is bin 600, the last bin.
      const int bin = static_cast<int>(reference.energy_kev * 2.0);
      EXPECT_NEAR((*metal.mu)[bin] / metal.density, reference.mass_attenuation, 0.01 * reference.mass_attenuation)
          << metal.metal << " at " << reference.energy_kev << " keV";
    }
  }
  // The tungsten K edge (69.525 keV) lies between bins 139 and 140.
  EXPECT_GT(table.tungsten_mu[140], 4.0F * table.tungsten_mu[139]);
}

TEST(CommittedData, WaterAgreesWithXcomThroughTheInterpolation) {
  MaterialTables water;
  // 300.0F is the tube voltage in kV, and the loader requires the last record's energy to lie
  // above it.
  load_material_tables(committed(kWaterFileName), 300.0F, water);
  const Reference references[] = {{20, 0.8096}, {50, 0.2269}, {100, 0.1707}, {150, 0.1505}, {30, 0.3756}, {80, 0.1837}};
  // The totals come from the same log-log interpolation as the transport, so a wrong record or
  // coefficient between two references would show up here.
  for (const Reference& reference : references) {
    EXPECT_NEAR(interpolated_total(water.interaction, reference.energy_kev), reference.mass_attenuation,
                0.01 * reference.mass_attenuation)
        << reference.energy_kev << " keV";
  }
}

TEST(CommittedData, MaterialFilesMeetTheRequirementsOfTheTransport) {
  for (const char* name : {kWaterFileName, kSoftTissueFileName}) {
    SCOPED_TRACE(name);
    MaterialTables tables;
    ASSERT_NO_THROW(load_material_tables(committed(name), 300.0F, tables));
    const InteractionTable& interaction = tables.interaction;
    // Records are indexed from 1 to record_count, so these two checks pin the first record at 1
    // keV and the last at 500 keV.
    EXPECT_FLOAT_EQ(interaction.records[1].energy_kev, 1.0F);
    EXPECT_FLOAT_EQ(interaction.records[interaction.record_count].energy_kev, 500.0F);
    const FormFactorTable& rows = tables.form_factor;
    EXPECT_EQ(rows.momentum_transfer[1], 0.0F);
    EXPECT_EQ(rows.coherent_cumulative[1], 0.0F);
    EXPECT_EQ(rows.momentum_transfer[kFormFactorRows], 10.0F);
    // The loader keeps the last row's cumulative value and incoherent function as separate totals,
    // and they must equal row kFormFactorRows itself.
    EXPECT_EQ(rows.coherent_cumulative_total, rows.coherent_cumulative[kFormFactorRows]);
    EXPECT_EQ(rows.incoherent_function_max, rows.incoherent_function[kFormFactorRows]);
    // Coherent scattering at 2 keV (x at most 0.161 1/A) still has several rows to work with.
    int rows_below = 0;
    for (int r = 1; r <= kFormFactorRows; ++r) rows_below += rows.momentum_transfer[r] < 2.0F / 12.4F ? 1 : 0;
    // At least 15 rows must lie below the bound named in the comment above.
    EXPECT_GE(rows_below, 15);
  }
  MaterialTables water;
  MaterialTables tissue;
  load_material_tables(committed(kWaterFileName), 300.0F, water);
  load_material_tables(committed(kSoftTissueFileName), 300.0F, tissue);
  // These counts are fixed properties of the committed files, so editing either file means
  // updating them.
  EXPECT_EQ(water.interaction.record_count, 29);
  EXPECT_EQ(tissue.interaction.record_count, 39);
  EXPECT_NEAR(water.form_factor.incoherent_function_max, 10.0F, 1e-4F);  // electrons of H2O
  // Soft tissue, 1.06 g/cm3, attenuates slightly more than water at 60 keV.
  const double ratio = interpolated_total(tissue.interaction, 60.0) / interpolated_total(water.interaction, 60.0);
  EXPECT_GT(ratio, 1.03);
  EXPECT_LT(ratio, 1.09);
}

// --- Layouts and their edge cases ---------------------------------------------------------

class DataTables : public ::testing::Test {
 protected:
  // Writes the text into the fixture's scratch folder and returns the full path, so a test can
  // write and load in one expression.
  fs::path write(const std::string& name, const std::string& text) const {
    folder_.write(name, text);
    return folder_.path() / name;
  }
  ScratchFolder folder_;
};

// The loader takes the energy from the line's position, not from its first field, and reads the
// three coefficients by fixed columns.
TEST_F(DataTables, AttenuationLinesAreBinsWhateverTheirFirstField) {
  Lines lines = attenuation_lines();
  lines[0] = "  -99.000" + lines[0].substr(9);  // any number: the row number fixes the energy
  lines[1] = "         " + lines[1].substr(9);  // blank is 0, a number too
  lines[2] = lines[2].substr(0, 48);            // short line: fields 5 and 6 read as blanks
  lines[3] += "  trailing text";                // text after the last field
  lines.push_back("lines after the 600th are not read");
  // The same lines must give the same table whether they end in LF or CR LF.
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    AttenuationTable table;
    load_attenuation_table(write(kAttenuationFileName, joined(lines, end)), table);
    // Bins 1 to 4 cover the four edited lines. Bin 3's short line still holds the copper columns
    // 36-48 within its 48 characters, and bin 600 is the last line read.
    for (int bin : {1, 2, 3, 4, 250, 600}) {
      // In attenuation_lines, bin i holds i, i + 0.25 and 1000 + i in its three kept columns.
      EXPECT_EQ(table.tungsten_mu[bin], static_cast<float>(bin)) << bin;
      EXPECT_EQ(table.aluminium_mu[bin], bin + 0.25F) << bin;
      EXPECT_EQ(table.copper_mu[bin], 1000.0F + bin) << bin;
    }
  }
}

TEST_F(DataTables, MaterialFileEdgeCases) {
  Lines lines = material_lines(12);
  ASSERT_EQ(lines[0], " 12");  // a blank followed by 12: records on lines 3 to 14
  lines[3] = lines[3].substr(0, 9) + "      1234" + lines[3].substr(19);  // record 2, no point: 1.234
  lines[11] = "1.000E-01" + lines[11].substr(9);                          // record 10, energy in exponent form
  lines[13] += "trailing text";                                           // after the last field of record 12
  // Neither the prose line nor the "999" after the last scattering row is read; the loader stops
  // at row 45.
  lines.push_back("lines after the last scattering row are not read");
  lines.push_back("999");
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    MaterialTables tables;
    // A tube voltage of 150 kV lies below the 500 keV last record, so the file passes the energy
    // check.
    load_material_tables(write(kWaterFileName, joined(lines, end)), 150.0F, tables);
    const InteractionTable& interaction = tables.interaction;
    EXPECT_EQ(interaction.record_count, 12);
    EXPECT_FLOAT_EQ(interaction.records[1].energy_kev, 1.0F);
    // The pointless field "      1234" in record 2 is read as 1.234.
    EXPECT_EQ(interaction.records[2].coherent, 1.234F);
    // Record 10 gives 1.000E-01 MeV = 100 keV, read from exponent form.
    EXPECT_EQ(interaction.records[10].energy_kev, 100.0F);
    // Record 12 holds photoelectric 3 * 12 = 36.
    EXPECT_EQ(interaction.records[12].photoelectric, 36.0F);
    EXPECT_FLOAT_EQ(interaction.records[12].energy_kev, 500.0F);
    // The 45 scattering rows are lines 15 to 59.
    const FormFactorTable& rows = tables.form_factor;
    EXPECT_EQ(rows.momentum_transfer[1], 0.0F);
    // 10 / 44 printed with five decimals is 0.22727, and the loader stores exactly the float of
    // that text.
    EXPECT_EQ(rows.momentum_transfer[2], 0.22727F);
    EXPECT_EQ(rows.momentum_transfer[45], 10.0F);
    // The last row has x = 10, so C = 2x = 20 and S = 3x = 30, and these become the two totals.
    EXPECT_EQ(rows.coherent_cumulative_total, 20.0F);
    EXPECT_EQ(rows.incoherent_function_max, 30.0F);
  }
}

// Code 1 alone selects water.dat; every other code tried, including 0 and negatives, selects
// ICRUSoft.dat.
TEST(MaterialFileName, WaterForCodeOneSoftTissueOtherwise) {
  EXPECT_STREQ(material_file_name(1), "water.dat");
  for (int code : {2, 0, 3, -1, 11}) EXPECT_STREQ(material_file_name(code), "ICRUSoft.dat") << code;
}

// --- Files that break the layout or the requirements ----------------------------------------

// The loader's error names the file and the line and says what was expected.
void expect_input_error(const std::function<void()>& load, const fs::path& file, int line,
                        const std::string& fragment) {
  try {
    load();
    // Reaching this line means load returned normally. An exception of another type is not caught
    // here, so gtest reports it as a failure.
    ADD_FAILURE() << "no error; expected line " << line << ": " << fragment;
  } catch (const InputError& error) {
    // The file is compared in the string form of the path the test passed in.
    EXPECT_EQ(error.file(), file.string());
    EXPECT_EQ(error.line(), line) << error.what();
    EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos) << error.what();
  }
}

// A committed or valid file changed so that it breaks a rule, and where and how the loader must say so.
struct BadFileCase {
  const char* what;
  // Edits the lines of a fresh valid file in place before the file is written.
  std::function<void(Lines&)> change;
  int line;
  const char* fragment;
};

TEST_F(DataTables, BadAttenuationFiles) {
  const BadFileCase cases[] = {
      {"599 lines", [](Lines& l) { l.pop_back(); }, 600, "missing: the file ends after line 599"},
      {"empty file", [](Lines& l) { l.clear(); }, 1, "missing"},
      {"field 3 not a number", [](Lines& l) { l[16].replace(22, 13, "    abc      "); }, 17,
       "field 3 (aluminium, columns 23-35): expected a number, found \"    abc      \""},
      {"unused field 6 not a number", [](Lines& l) { l[599].replace(70, 1, "x"); }, 600, "field 6 (sixth column"},
      {"energy field not a number", [](Lines& l) { l[0].replace(0, 9, "    0,500"); }, 1, "field 1 (energy"},
      {"tab in a field", [](Lines& l) { l[9].replace(9, 1, "\t"); }, 10, "field 2 (tungsten"},
      {"no line ends", [](Lines& l) { l[2] += std::string(kMaxLineBytes, ' '); }, 3,
       "the line is longer than 65536 bytes, expected 600 lines"},
      // Coefficients that would amplify, and lines out of order.
      {"negative aluminium", [](Lines& l) { l[99].replace(22, 13, formatted("%13.5E", -0.5)); }, 100,
       "field 3 (aluminium, columns 23-35): the coefficient must not be negative, found -0.5"},
      {"negative copper", [](Lines& l) { l[299].replace(35, 13, formatted("%13.5E", -2.0)); }, 300,
       "field 4 (copper, columns 36-48): the coefficient must not be negative, found -2"},
      {"negative tungsten", [](Lines& l) { l[0].replace(9, 13, formatted("%13.5E", -1e-5)); }, 1,
       "field 2 (tungsten, columns 10-22): the coefficient must not be negative, found -1e-05"},
      {"two lines swapped", [](Lines& l) { std::swap(l[10], l[11]); }, 12,
       "field 1 (energy, columns 1-9): the energies must rise from line to line, 5.5 does not exceed the previous 6"},
      {"energy repeated", [](Lines& l) { l[599].replace(0, 9, l[598].substr(0, 9)); }, 600, "299.5 does not exceed"},
  };
  // Each case starts from an unchanged attenuation_lines() and writes it with LF line ends under
  // the real file name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines = attenuation_lines();
    c.change(lines);
    const fs::path file = write(kAttenuationFileName, joined(lines));
    AttenuationTable table;
    expect_input_error([&] { load_attenuation_table(file, table); }, file, c.line, c.fragment);
  }
}

TEST_F(DataTables, BadMaterialFiles) {
  // Three records (lines 3 to 5) from 1 to 500 keV, scattering rows on lines 6 to 50.
  const auto record = [](double mev, double coherent, double incoherent, double photoelectric) {
    // Formats a record in the material layout of widths 9, 10, 10 and 10, with the energy in MeV.
    return formatted("%9.7f%10.3E%10.3E%10.3E", mev, coherent, incoherent, photoelectric);
  };
  // Formats a scattering row of widths 10, 12 and 12 as x, C and S.
  const auto row = [](double x, double c, double s) { return formatted("%10.5f%12.5E%12.5E", x, c, s); };
  const struct {
    const char* what;
    std::function<void(Lines&)> change;
    // Every case uses 150 kV, so a last energy of 150 keV or below is refused while the default
    // 500 keV passes.
    float tube_voltage_kv;
    int line;
    const char* fragment;
  } cases[] = {
      {"count 1", [](Lines& l) { l[0] = "  1"; }, 150.0F, 1, "must be 2 to 40, found 1"},
      {"count 41", [](Lines& l) { l[0] = " 41"; }, 150.0F, 1, "must be 2 to 40, found 41"},
      {"count blank", [](Lines& l) { l[0] = ""; }, 150.0F, 1, "must be 2 to 40, found 0"},
      {"count not a number", [](Lines& l) { l[0] = " 3."; }, 150.0F, 1, "field 1 (record count, columns 1-3)"},
      {"second line not a number", [](Lines& l) { l[1] = "density"; }, 150.0F, 2, "field 1 (second-line value"},
      {"first energy zero", [&](Lines& l) { l[2] = record(0.0, 1, 1, 1); }, 150.0F, 3, "the energy must be positive"},
      {"energies repeat", [&](Lines& l) { l[3] = record(0.001, 1, 1, 1); }, 150.0F, 4, "rise strictly"},
      {"energies fall", [&](Lines& l) { l[4] = record(0.0005, 1, 1, 1); }, 150.0F, 5, "rise strictly"},
      {"last energy equal to the tube voltage", [&](Lines& l) { l[4] = record(0.15, 1, 1, 1); }, 150.0F, 5,
       "the last energy, 150 keV, must be above the tube voltage of 150 kV"},
      {"coherent zero", [&](Lines& l) { l[3] = record(0.02, 0, 1, 1); }, 150.0F, 4,
       "field 2 (coherent, columns 10-19)"},
      {"incoherent negative", [&](Lines& l) { l[3] = record(0.02, 1, -1, 1); }, 150.0F, 4,
       "field 3 (incoherent, columns 20-29): the coefficient must be positive, found -1"},
      {"photoelectric blank", [](Lines& l) { l[4] = l[4].substr(0, 29); }, 150.0F, 5, "field 4 (photoelectric"},
      {"coherent 1e6 per cm", [&](Lines& l) { l[3] = record(0.02, 1e6, 1, 1); }, 150.0F, 4,
       "field 2 (coherent, columns 10-19): the coefficient must be at most 10 1/cm, found 1000000"},
      {"incoherent 10.1 per cm", [&](Lines& l) { l[2] = record(0.001, 1, 10.1, 1); }, 150.0F, 3,
       "field 3 (incoherent, columns 20-29): the coefficient must be at most 10 1/cm, found 10.1"},
      {"photoelectric 2e6 per cm", [&](Lines& l) { l[2] = record(0.001, 1, 1, 2e6); }, 150.0F, 3,
       "field 4 (photoelectric, columns 30-39): the coefficient must be at most 1000000 1/cm, found 2000000"},
      {"coefficient not a number", [](Lines& l) { l[2].replace(12, 1, "x"); }, 150.0F, 3, "expected a number"},
      {"ends after the records", [](Lines& l) { l.resize(5); }, 150.0F, 6, "expected 45 scattering rows"},
      {"ends among the rows", [](Lines& l) { l.resize(30); }, 150.0F, 31, "missing: the file ends after line 30"},
      {"ends among the records", [](Lines& l) { l.resize(3); }, 150.0F, 4, "expected 3 energy records"},
      {"momentum transfer repeats", [&](Lines& l) { l[14] = l[13]; }, 150.0F, 15, "must rise strictly from row to row"},
      {"momentum transfer below 10", [&](Lines& l) { l[49] = row(9.9, 20, 30); }, 150.0F, 50, "at least 10 1/A"},
      {"cumulative falls", [&](Lines& l) { l[24] = row(19 * 10.0 / 44, 0.5, 1); }, 150.0F, 25, "must not decrease"},
      {"cumulative all zero",
       [&](Lines& l) {
         for (int r = 1; r <= kFormFactorRows; ++r) l[4 + r] = row((r - 1) * 10.0 / 44, 0, 1);
       },
       150.0F, 50, "the last cumulative value must be positive"},
      {"incoherent function zero at row 45", [&](Lines& l) { l[49] = row(10, 20, 0); }, 150.0F, 50,
       "the incoherent function at the last row must be positive"},
      {"row field not a number", [](Lines& l) { l[20].replace(12, 1, "#"); }, 150.0F, 21,
       "field 2 (coherent cumulative, columns 11-22)"},
      // The shape and scale of the scattering tables (row r is line 5 + r).
      {"first row not at x = 0", [&](Lines& l) { l[5] = row(0.1, 0, 0); }, 150.0F, 6,
       "the first scattering row must be x = 0 with C = 0 and S = 0, found x = 0.1, C = 0, S = 0"},
      {"S negative in every row but the last",
       [&](Lines& l) {
         for (int r = 1; r < kFormFactorRows; ++r) l[4 + r] = row((r - 1) * 10.0 / 44, 2.0 * (r - 1) * 10.0 / 44, -1);
       },
       150.0F, 6, "found x = 0, C = 0, S = -1"},
      {"S negative from the second row",
       [&](Lines& l) {
         for (int r = 2; r < kFormFactorRows; ++r) l[4 + r] = row((r - 1) * 10.0 / 44, 2.0 * (r - 1) * 10.0 / 44, -1);
       },
       150.0F, 7,
       "field 3 (incoherent function, columns 23-34): the incoherent function must not decrease, -1 is below the "
       "previous 0"},
      {"S falls at row 20", [&](Lines& l) { l[24] = row(19 * 10.0 / 44, 2.0 * 19 * 10.0 / 44, 0.1); }, 150.0F, 25,
       "0.1 is below the previous 12.27"},
      {"last cumulative value 9e-37",
       [&](Lines& l) {
         // C stays 0 up to row 44 and then rises to 9e-37 at row 45. That shape passes, but the
         // total is below the 1e-06 lower bound.
         for (int r = 1; r < kFormFactorRows; ++r) l[4 + r] = row((r - 1) * 10.0 / 44, 0, 3.0 * (r - 1) * 10.0 / 44);
         l[49] = row(10, 9e-37, 30);
       },
       150.0F, 50, "the last cumulative value must lie between 1e-06 and 1000000, found 9e-37"},
      {"last cumulative value 1e7", [&](Lines& l) { l[49] = row(10, 1e7, 30); }, 150.0F, 50,
       "the last cumulative value must lie between 1e-06 and 1000000, found 1e+07"},
      {"incoherent function 3e-7 at row 45",
       [&](Lines& l) {
         // S is scaled by 3e-8, so the last row holds 3e-8 * 10 = 3e-7, below the 1e-06 bound. C
         // keeps the values from material_lines.
         for (int r = 2; r <= kFormFactorRows; ++r)
           l[4 + r] = row((r - 1) * 10.0 / 44, 2.0 * (r - 1) * 10.0 / 44, 3e-8 * (r - 1) * 10.0 / 44);
       },
       150.0F, 50, "the incoherent function at the last row must lie between 1e-06 and 1000000, found 3e-07"},
      // Shapes that pass and still leave a sampler (nearly) nothing to accept.
      {"S zero in every row but the last",
       [&](Lines& l) {
         // S is 0 until the last row, where it reaches 30. The shape checks pass, but the
         // incoherent binding test at 2 keV then accepts no tries.
         for (int r = 1; r < kFormFactorRows; ++r) l[4 + r] = row((r - 1) * 10.0 / 44, 2.0 * (r - 1) * 10.0 / 44, 0);
       },
       150.0F, 50,
       "the scattering rows (lines 6-50) make the binding test of incoherent scattering accept only 0 % of its tries "
       "at 2 keV (expected at least 1 %"},
      {"C zero in every row but the last",
       [&](Lines& l) {
         // C is 0 until it reaches 20 at x = 10. The cumulative distribution therefore rises
         // nowhere below the 2 keV bound, and coherent scattering accepts no tries.
         for (int r = 1; r < kFormFactorRows; ++r) l[4 + r] = row((r - 1) * 10.0 / 44, 0, 3.0 * (r - 1) * 10.0 / 44);
       },
       150.0F, 50,
       "the scattering rows (lines 6-50) make coherent scattering accept only 0 % of its tries at 2 keV (expected at "
       "least 1 %; the cumulative distribution rises too little below x = 0.1612903 1/A)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines = material_lines(3);
    c.change(lines);
    // These files are written with CR LF line ends and under the soft-tissue name, unlike the
    // attenuation cases.
    const fs::path file = write(kSoftTissueFileName, joined(lines, "\r\n"));
    MaterialTables tables;
    expect_input_error([&] { load_material_tables(file, c.tube_voltage_kv, tables); }, file, c.line, c.fragment);
  }
  // The same file serves any tube voltage below its last energy.
  MaterialTables tables;
  Lines lines = material_lines(3);
  // Record 3 at 0.3000001 MeV, just over 300 keV, passes with a 300 kV tube because the last
  // energy need only exceed the voltage.
  lines[4] = record(0.3000001, 1, 1, 1);
  EXPECT_NO_THROW(load_material_tables(write(kWaterFileName, joined(lines)), 300.0F, tables));
}

TEST_F(DataTables, MissingFiles) {
  AttenuationTable attenuation;
  MaterialTables material;
  const fs::path absent = folder_.path() / kAttenuationFileName;
  expect_input_error([&] { load_attenuation_table(absent, attenuation); }, absent, 0, "cannot be opened");
  expect_input_error([&] { load_material_tables(folder_.path(), 150.0F, material); }, folder_.path(), 0,
                     "cannot be opened");
}

// The lines of the committed mu_en.dat: its 5 comment lines, then air (line 6, records 7-28),
// water (line 29, records 30-49) and soft tissue (line 50, records 51-83).
Lines energy_absorption_lines() {
  // getline drops each '\n', so joined has to add the line ends back.
  std::ifstream in(committed(kEnergyAbsorptionFileName));
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(DataTables, EnergyAbsorptionFileLayoutAndBadFiles) {
  // The committed file reads, also with CR LF line ends, blank and '#' lines between records.
  Lines good = energy_absorption_lines();
  // 83 lines are 5 comments, 3 material headings and 22 + 20 + 33 records.
  ASSERT_EQ(good.size(), 83U);
  // The second insert at index 28 goes in front of the first, so the blank line comes before "#
  // water follows", and both precede the water heading.
  good.insert(good.begin() + 28, "# water follows");
  good.insert(good.begin() + 28, "");
  EnergyAbsorptionData data;
  // The text ends with CR LF, then an extra LF blank line and a '#' comment, all of which the
  // loader accepts after the last table.
  load_energy_absorption_data(write(kEnergyAbsorptionFileName, joined(good, "\r\n") + "\r\n\n# end\n"), data);
  EXPECT_EQ(data.of(AbsorbingMaterial::air).record_count, 22);
  EXPECT_EQ(data.of(AbsorbingMaterial::water).record_count, 20);
  EXPECT_EQ(data.of(AbsorbingMaterial::soft_tissue).record_count, 33);
  const BadFileCase cases[] = {
      {"empty file", [](Lines& l) { l.clear(); }, 1,
       "missing: the file ends after line 0, expected the line \"material air"},
      {"ends in the water table", [](Lines& l) { l.resize(40); }, 41,
       "missing: the file ends after line 40, expected 20 lines"},
      {"materials out of order", [](Lines& l) { l[5] = "material water 22"; }, 6,
       "expected the line \"material air <count>\""},
      {"count not whole", [](Lines& l) { l[28] = "material water 2.5"; }, 29, "whole number 2 to 64, found \"2.5\""},
      {"count too large", [](Lines& l) { l[28] = "material water 65"; }, 29, "whole number 2 to 64"},
      {"one number on a record", [](Lines& l) { l[10] = "   4.00000"; }, 11, "two numbers"},
      {"not a number", [](Lines& l) { l[10] = "   4.00000 7.6x"; }, 11, "two numbers"},
      {"zero coefficient", [](Lines& l) { l[30] = "   1.50000 0"; }, 31,
       "must be positive and at most 100000 cm2/g, found 0"},
      {"coefficient too large", [](Lines& l) { l[30] = "   1.50000 2e5"; }, 31, "found 200000"},
      {"infinite coefficient", [](Lines& l) { l[30] = "   1.50000 1e999"; }, 31, "two numbers"},
      {"negative energy", [](Lines& l) { l[6] = "  -1.00000 3.599E+03"; }, 7, "the energy must be positive"},
      {"energies fall", [](Lines& l) { std::swap(l[12], l[13]); }, 14, "the energies must rise"},
      {"an energy three times", [](Lines& l) { l[12] = "   3.20290 1.500E+02"; }, 13, "the energies must rise"},
      {"an edge at the end", [](Lines& l) { l[27] = "   200.00000 2.872E-02"; }, 28, "not at either end"},
      {"not up to 300 keV", [](Lines& l) { l[27] = "   250.00000 2.872E-02"; }, 28,
       "must cover 1 to 300 keV, found 1 to 250 keV"},
      {"not down to 1 keV", [](Lines& l) { l[6] = "   1.20000 3.599E+03"; }, 28, "found 1.2 to 300 keV"},
      {"something after the tables", [](Lines& l) { l.push_back("material bone 2"); }, 84,
       "expected the end of the file"},
  };
  // Each case starts from the unchanged committed lines and loads into the `data` already filled
  // by the valid load above.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines = energy_absorption_lines();
    c.change(lines);
    const fs::path file = write(kEnergyAbsorptionFileName, joined(lines));
    expect_input_error([&] { load_energy_absorption_data(file, data); }, file, c.line, c.fragment);
  }
  const fs::path absent = folder_.path() / "absent.dat";
  expect_input_error([&] { load_energy_absorption_data(absent, data); }, absent, 0, "cannot be opened");
}

// Runs `body` with the working folder changed to `folder`.
void in_folder(const fs::path& folder, const std::function<void()>& body) {
  // The previous working folder is restored whether body returns or throws, and the catch rethrows
  // after restoring it.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  try {
    body();
  } catch (...) {
    fs::current_path(previous);
    throw;
  }
  fs::current_path(previous);
}

TEST_F(DataTables, DataFilesAreLookedUpInTheWorkingFolderFirst) {
  folder_.write(kWaterFileName, joined(material_lines(3)));
  in_folder(folder_.path(), [] {
    // A file present in the working folder comes back as the bare relative name.
    EXPECT_EQ(locate_data_file(kWaterFileName), fs::path(kWaterFileName));
    // Not in the working folder: the copy that comes with the engine.
    EXPECT_EQ(locate_data_file(kSoftTissueFileName), committed(kSoftTissueFileName).lexically_normal());
    try {
      locate_data_file("attenuation_absent.data");
      ADD_FAILURE() << "no error for a file that is nowhere";
    } catch (const InputError& error) {
      const std::string message = error.what();
      EXPECT_EQ(error.file(), "attenuation_absent.data");
      // The message for a file found nowhere names both places searched: the current working
      // folder and the engine's data folder in lexically normal form.
      EXPECT_NE(message.find("the working folder (" + fs::current_path().string() + ")"), std::string::npos) << message;
      EXPECT_NE(message.find(fs::path(DREVIK_SOURCE_DATA_DIR).lexically_normal().string()), std::string::npos)
          << message;
    }
  });
}

// --- The engine stops where a data file fails -------------------------------------------

const char* const kPromptLine = "  ---  Enter キーを押すと計算が開始されます  ---";

// The pattern matches " --- " followed by spaces, a count, "/" and a total, such as " ---  3 /
// 10".
bool has_progress_line(const std::string& output) {
  static const std::regex progress(" --- +[0-9]+ / *[0-9]+");
  return std::regex_search(output, progress);
}

// Two Enter presses are fed on standard input. The prompt must appear before the error, so the
// attenuation table is read only after the first Enter.
TEST(DataTablesInTheEngine, BadAttenuationFileStopsTheRunAfterTheFirstEnter) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions());
  Lines lines = attenuation_lines();
  lines[16].replace(22, 13, "    abc      ");
  folder.write(kAttenuationFileName, joined(lines, "\r\n"));
  const auto run = run_engine_program(folder.path(), "\n\n");
  EXPECT_EQ(run.exit_status, 1);
  const std::size_t prompt = run.output.find(kPromptLine);
  const std::size_t error = run.output.find("MUs_202202.data, line 17: field 3 (aluminium");
  ASSERT_NE(prompt, std::string::npos) << run.output;
  ASSERT_NE(error, std::string::npos) << run.output;
  EXPECT_LT(prompt, error);
  EXPECT_FALSE(has_progress_line(run.output)) << run.output;
  // A failing run must leave no result file behind.
  EXPECT_FALSE(fs::exists(folder.path() / "run1.csv"));
}

// Each material file is checked against the samplers while it loads, so the run stops before any
// progress line.
TEST(DataTablesInTheEngine, ScatteringRowsTheSamplersCannotUseStopTheRunBeforeAnyProgressLine) {
  // A cumulative that is 0 in every row but the last: coherent scattering would draw only
  // x >= 8.4 1/A and loop for ever below about 104 keV.
  Lines lines = material_lines(3);
  // Rows 1 to 44 get C = 0, and row 45 keeps the C = 20 from material_lines.
  for (int r = 1; r < kFormFactorRows; ++r) {
    const double x = (r - 1) * 10.0 / 44;
    lines[4 + r] = formatted("%10.5f%12.5E%12.5E", x, 0.0, 3.0 * x);
  }
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions());
  folder.write(kWaterFileName, joined(lines, "\r\n"));
  const auto run = run_engine_program(folder.path(), "\n\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(
      run.output.find("water.dat, line 50: the scattering rows (lines 6-50) make coherent scattering accept only"),
      std::string::npos)
      << run.output;
  EXPECT_FALSE(has_progress_line(run.output)) << run.output;
  EXPECT_FALSE(fs::exists(folder.path() / "run1.csv"));
}

TEST(DataTablesInTheEngine, BadMaterialFileStopsTheRunBeforeAnyProgressLine) {
  // Phantom code 2 reads ICRUSoft.dat; the attenuation table comes from the engine's own copy.
  std::string conditions = default_conditions();
  const std::string codes = "\r\n02\r\n01\r\n01\r\n";
  ASSERT_NE(conditions.find(codes), std::string::npos);
  // The third code changes from 01 to 02, and the test asserts that the default conditions contain
  // this sequence so the replacement cannot silently miss.
  conditions.replace(conditions.find(codes), codes.size(), "\r\n02\r\n01\r\n02\r\n");
  Lines lines = material_lines(3);
  lines[4] = formatted("%9.7f%10.3E%10.3E%10.3E", 0.1, 1.0, 1.0, 1.0);  // 100 keV, below 150 kV
  // For water.dat, the default conditions already select it, so the same bad lines are checked
  // under both names.
  for (const char* name : {kSoftTissueFileName, kWaterFileName}) {
    SCOPED_TRACE(name);
    const ScratchFolder folder;
    folder.write("B2F.dat", std::string(name) == kSoftTissueFileName ? conditions : default_conditions());
    folder.write(name, joined(lines));
    const auto run = run_engine_program(folder.path(), "\n\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.output.find(std::string(name) + ", line 5: field 1 (energy, columns 1-9): the last energy, 100 keV"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(has_progress_line(run.output)) << run.output;
    EXPECT_FALSE(fs::exists(folder.path() / "run1.csv"));
  }
}

}  // namespace
}  // namespace drevik
