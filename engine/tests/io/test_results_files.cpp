// The results file: its text line by line, and the write through a temporary file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "beam_file.h"
#include "engine_test_support.h"
#include "file_names.h"
#include "foundation/errors.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "summary_file.h"

namespace drevik {
namespace {

using drevik::testing::has_temporary_file;
using drevik::testing::read_file;
using drevik::testing::ScratchFolder;

// All results-file tests here start from the shared defaults at 1e6 incident photons per cm2, and
// only the results file name varies.
RunConditions default_conditions(const std::string& name = "run1.csv") { return default_run_conditions(1.0e6F, name); }

// Splits on CR LF. A last piece without a terminator gets "<no CR LF>" appended, so a missing
// final line end fails the comparisons. For example, "a\r\nb" gives {"a", "b<no CR LF>"}, while
// "a\r\n" gives just {"a"}.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) {
      lines.push_back(text.substr(begin) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(begin, end - begin));
    // Skips both bytes of the CR LF so the next line starts after the LF.
    begin = end + 2;
  }
  return lines;
}

// std::getline keeps empty fields in the middle but gives none after a trailing comma. So "1,,2"
// has three fields and "1,2," has two, which the count of 20 relies on.
std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream stream(row);
  std::string field;
  while (std::getline(stream, field, ',')) out.push_back(field);
  return out;
}

TEST(ResultsFileText, WritesTheConditionsHeadingsAndOneRowPerBin) {
  auto tallies = std::make_unique<Tallies>();
  // Bin b is written at b × 0.5 keV. Bin 2 therefore appears on the 1.0 keV row (lines[12]), and
  // bin 300 on the 150.0 keV row (lines[310]). Counter 1 fills the 0 cm columns and counter 6
  // fills the 20 cm columns.
  tallies->incident_count[2] = 123.0;
  tallies->counter_tally[1][kPrimary][2] = 40.0;
  tallies->counter_tally[1][kScatter][2] = 2.0;
  tallies->counter_tally[6][kPrimary][300] = 987654321.0;
  tallies->counter_tally[6][kScatter][300] = 1.0;
  // The totals are set by hand to P + S. The loop at the end then checks that the written P+S
  // column is the stored total and that it still equals P + S after formatting.
  tallies->counter_tally[1][kTotal][2] = 42.0;
  tallies->counter_tally[6][kTotal][300] = 987654322.0;
  tallies->counter_tally[3][kPrimary][301] = 5.0;  // above the run's bins: not written
  // Eleven heading lines plus one row for each bin from 1 to 300 at 150 kV make the 311 lines
  // asserted below.
  const std::vector<std::string> lines = crlf_lines(results_file_text(default_conditions(), *tallies));
  const std::vector<std::string> head(lines.begin(), lines.begin() + 11);
  const std::vector<std::string> expected_head = {
      " Constant potential rectification",
      " Tube potential =  150.0 [kV]",
      " Target angle   =   12.0 [deg]",
      " Inherent filtration =  2.500 [mmAl eq.]",
      " Aliminum filter =  2.000 [mm]",
      " Copper filter   =   .200 [mm]",
      " Field diameter  =   10.0 [cm]",
      " Incident photons/cm2  =    1000000.",
      " by Tucker formula",
      " in water phantom",
      " keV,incident,0cm P,0cm S,0cm P+S,2cm P,2cm S,2cm P+S,  5cm P,5cm S,5cm P+S,10cm P,10cm S,10cm P+S,"
      "15cm P,15cm S,15cm P+S,20cm P,20cm S,20cm P+S"};
  EXPECT_EQ(head, expected_head);
  ASSERT_EQ(lines.size(), 311U);
  EXPECT_EQ(lines[11],
            "    .5,        0.,        0.,        0.,        0.,        0.,        0.,        0.,        0.,"
            "        0.,        0.,        0.,        0.,        0.,        0.,        0.,        0.,"
            "        0.,        0.,        0.");
  EXPECT_EQ(lines[12].substr(0, 51), "   1.0,      123.,       40.,        2.,       42.,");
  EXPECT_EQ(lines[310].substr(0, 6), " 150.0");
  // Each row is a six-character energy followed by 19 fields of a comma and ten characters: 6 + 19
  // × 11 = 215. Offset 182 = 215 − 33 therefore starts the last three fields.
  EXPECT_EQ(lines[310].substr(182), ",987654321.,        1.,987654322.");
  for (std::size_t i = 11; i < lines.size(); ++i) {
    // Every row has the same width, even the one holding 987654322., which fills all ten
    // characters of its field.
    ASSERT_EQ(lines[i].size(), 215U) << i;
    const std::vector<std::string> row = fields(lines[i]);
    ASSERT_EQ(row.size(), 20U) << i;
    for (int depth = 0; depth < kDepthCount; ++depth) {
      // Field 0 is the energy and field 1 is the incident count. Each depth then holds P, S and
      // P+S in that order, so depth d starts at 2 + 3d.
      const std::size_t p = 2 + 3 * static_cast<std::size_t>(depth);
      // The parsed doubles are compared exactly, so the written total must not round differently
      // from its parts.
      EXPECT_EQ(std::stod(row[p]) + std::stod(row[p + 1]), std::stod(row[p + 2])) << i;
    }
  }
}

// The row count is trunc(2 × kV): 300 kV gives 600, 150.5 gives 301, 0.7 gives 1. In these cases
// rectification codes 3 and 0 give the single-phase line, and formula code 0 gives the Tucker
// line. Phantom code 0 gives the soft-tissue line.
TEST(ResultsFileText, ChoosesTheVariantLinesAndTheRowCount) {
  auto tallies = std::make_unique<Tallies>();
  const struct {
    int rectification;
    int formula;
    int phantom;
    float kv;
    const char* first;
    const char* ninth;
    const char* tenth;
    std::size_t rows;
    const char* last_energy;
  } cases[] = {
      {2, 1, 2, 300.0F, " Three-phase full-wave rectification 12-peak", " by Birch formula",
       " in ICRU Soft-tissue phantom", 600, " 300.0"},
      {3, 2, 1, 150.5F, " Single-phase full-wave rectification", " by Tucker formula", " in water phantom", 301,
       " 150.5"},
      {0, 0, 0, 0.7F, " Single-phase full-wave rectification", " by Tucker formula", " in ICRU Soft-tissue phantom", 1,
       "    .5"},
  };
  for (const auto& c : cases) {
    RunConditions conditions = default_conditions();
    conditions.rectification_code = c.rectification;
    conditions.formula_code = c.formula;
    conditions.phantom_code = c.phantom;
    conditions.tube_voltage_kv = c.kv;
    const std::vector<std::string> lines = crlf_lines(results_file_text(conditions, *tallies));
    // The count is the 11 heading lines plus the rows. The last row's energy is bins × 0.5 keV,
    // for example 301 × 0.5 = 150.5.
    ASSERT_EQ(lines.size(), 11 + c.rows) << c.kv;
    EXPECT_EQ(lines[0], c.first);
    EXPECT_EQ(lines[8], c.ninth);
    EXPECT_EQ(lines[9], c.tenth);
    EXPECT_EQ(lines.back().substr(0, 6), c.last_energy);
  }
}

// Writes the results file and its _sigma, _summary and _beam companions beside it. The name holds
// a blank to show that names with spaces pass through to all four files.
TEST(WriteRunFiles, WritesTheResultsAndTheirCompanions) {
  const ScratchFolder folder;
  auto result = std::make_unique<RunResult>();
  const RunConditions conditions = default_conditions("run 2.csv");
  result->tallies.counter_tally[4][kPrimary][100] = 7.0;
  // 2.6457513 is about √7. The sigma file writes it with six significant digits as 2.64575, on the
  // 50.0 keV row (bin 100). It lands in the 10 cm primary field, after the incident count and nine
  // fields for three shallower depths.
  result->deviations.counter_tally[4][kPrimary][100] = 2.6457513;
  const auto file = folder.path() / "run 2.csv";
  write_run_files(conditions, file, *result, {"random numbers: fixed sequence", "estimator: counting"});
  EXPECT_EQ(read_file(file), results_file_text(conditions, result->tallies));
  const std::string sigma = read_file(folder.path() / "run 2_sigma.csv");
  EXPECT_EQ(sigma, sigma_file_text(conditions, result->deviations));
  // Unlike the results file, the sigma rows are not padded: zeros are written as a bare 0.
  EXPECT_NE(sigma.find("\r\n  50.0,0,0,0,0,0,0,0,0,0,0,2.64575,0,0,"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "run 2_summary.csv"));
  EXPECT_EQ(read_file(folder.path() / "run 2_beam.csv"), beam_file_text(*result));
  // Every file goes through a temporary file, and none may remain after the write.
  EXPECT_FALSE(has_temporary_file(folder.path()));
}

// The files of the extra counters: their spectra in long form and their summary, which the
// shared reader reads back with the counters' places and the values of their cells.
TEST(WriteRunFiles, TheExtraCountersSpectraAndSummary) {
  const ScratchFolder folder;
  auto result = std::make_unique<RunResult>();
  // Two extra counters, each with a name, position, depth and radius. Their cells are counters 7
  // and 8 of the layout, as the spectra rows below show.
  result->extra_counters = {{"point 1", 3.0, -2.5, 7.0, 0.5}, {"wide", 0.0, 0.0, 30.0, 2.0}};
  result->statistics = RunStatistics(CellLayout(kDepthCount + 2, 240));
  RunStatistics& statistics = result->statistics;
  const auto cell = [&](int counter, int kind, int bin) {
    return static_cast<std::size_t>(statistics.layout.counter_cell(counter, kind, bin));
  };
  // Bin 120 is 60.0 keV, and a variance of 16 gives an sd of 4. For the other counter, bin 61 is
  // 30.5 keV and a variance of 0.25 gives an sd of 0.5.
  statistics.tally[cell(7, kPrimary, 120)] = 40.0;
  statistics.variance[cell(7, kPrimary, 120)] = 16.0;
  statistics.tally[cell(8, kScatter, 61)] = 2.5;  // an expected count
  statistics.variance[cell(8, kScatter, 61)] = 0.25;
  statistics.moment_total[7][kMomentPrimary] = 40.0;
  statistics.moment_covariance[7][kMomentPrimary][kMomentPrimary] = 16.0;
  statistics.moment_total[8][kMomentDoseScatter] = 0.125;
  const RunConditions conditions = default_conditions("c.csv");
  const auto file = folder.path() / "c.csv";
  write_run_files(conditions, file, *result, {"estimator: counting"});
  const std::string spectra = read_file(folder.path() / "c_counters.csv");
  EXPECT_EQ(spectra.substr(0, spectra.find('\n')),
            "counter,x_cm,y_cm,depth_cm,kev,primary,primary_sd,scatter,scatter_sd,total,total_sd");
  // One heading line plus one line per bin for each counter: 1 + 2 × 240. The count follows the
  // layout's 240 bins, not the 300 bins of the 150 kV conditions.
  EXPECT_EQ(std::count(spectra.begin(), spectra.end(), '\n'), 1 + 2 * 240);
  // A whole count is written as 40, and its sd as 4.00000. The expected count 2.5 on the next line
  // is written with nine decimals.
  EXPECT_NE(spectra.find("\npoint 1,3,-2.5,7,60.0,40,4.00000,0,0,0,0\n"), std::string::npos);
  EXPECT_NE(spectra.find("\nwide,0,0,30,30.5,0,0,2.500000000,0.500000,0,0\n"), std::string::npos);
  std::string problem;
  // The summary is read back through the shared parser, which reports its reason in problem when
  // it returns nothing.
  const auto summary =
      common::parse_counters_summary_text(read_file(folder.path() / "c_counters_summary.csv"), &problem);
  ASSERT_TRUE(summary) << problem;
  EXPECT_EQ(summary->comments.front(), "Counter summary of c.csv");
  EXPECT_EQ(summary->comment_value("estimator"), "counting");
  ASSERT_EQ(summary->row_names, (std::vector<std::string>{"point 1", "wide"}));
  EXPECT_EQ(*summary->rows[0][*summary->column_index("y_cm")], -2.5);
  EXPECT_EQ(*summary->rows[1][*summary->column_index("radius_cm")], 2.0);
  EXPECT_EQ(*summary->rows[0][*summary->column_index("primary")], 40.0);
  EXPECT_EQ(*summary->rows[0][*summary->column_index("primary_sd")], 4.0);
  EXPECT_EQ(*summary->rows[1][*summary->column_index("dose_scatter_ugy")], 0.125);
  // The wide counter has no primaries, so its scatter-to-primary ratio is an empty cell, read as
  // an absent value.
  EXPECT_FALSE(summary->rows[1][*summary->column_index("scatter_to_primary")]);  // no primaries
}

// What is read back from the files equals the tables of the run's own texts, number for
// number; companions that are not there are left out.
TEST(ReadRunFiles, ReadsBackWhatWasWritten) {
  const ScratchFolder folder;
  auto result = std::make_unique<RunResult>();
  const RunConditions conditions = default_conditions();
  result->tallies.incident_count[3] = 12.0;
  result->tallies.counter_tally[4][kPrimary][100] = 7.0;
  result->deviations.counter_tally[4][kPrimary][100] = 2.6457513;
  result->histories = 42;
  const std::vector<std::string> lines = {"random numbers: fixed sequence", "estimator: counting"};
  const auto file = folder.path() / "run1.csv";
  write_run_files(conditions, file, *result, lines);
  const RunFileTables read = read_run_files(file);
  // run_file_tables builds in memory the same tables that the files should hold, so each table
  // read back is compared with its source, number for number.
  const RunFileTables made = run_file_tables(conditions, *result, lines, "run1.csv");
  EXPECT_EQ(read.results.condition_lines, made.results.condition_lines);
  EXPECT_EQ(read.results.rows, made.results.rows);
  ASSERT_TRUE(read.sigma && read.summary && made.sigma && made.summary);
  EXPECT_EQ(read.sigma->rows, made.sigma->rows);
  EXPECT_EQ(read.summary->rows, made.summary->rows);
  ASSERT_TRUE(read.beam && made.beam);
  EXPECT_EQ(read.beam->value, made.beam->value);
  EXPECT_EQ(read.summary->comment_value("histories"), "42");
  // Rows start at bin 1, so rows[2] is bin 3, and column 1 is the incident count. rows[99] is bin
  // 100, and column 2 + 3 × 3 is the 10 cm primary field, rounded to the six digits the sigma file
  // keeps.
  EXPECT_EQ(read.results.rows[2][1], 12.0);
  EXPECT_EQ(read.sigma->rows[99][2 + 3 * 3], 2.64575);

  // With the companions gone, reading still succeeds. Each optional table is then empty, and the
  // results alone still give their 300 rows.
  std::filesystem::remove(folder.path() / "run1_sigma.csv");
  std::filesystem::remove(folder.path() / "run1_summary.csv");
  std::filesystem::remove(folder.path() / "run1_beam.csv");
  const RunFileTables alone = read_run_files(file);
  EXPECT_EQ(alone.results.rows.size(), 300U);
  EXPECT_FALSE(alone.sigma);
  EXPECT_FALSE(alone.summary);
  EXPECT_FALSE(alone.beam);
}

TEST(ReadRunFiles, RefusesBadFilesNamingFileAndLine) {
  const ScratchFolder folder;
  const RunConditions conditions = default_conditions();
  // Both texts come from empty tallies, so each case differs from a valid file only by the cut it
  // makes.
  const std::string results = results_file_text(conditions, Tallies{});
  const std::string sigma = sigma_file_text(conditions, Tallies{});
  const struct {
    const char* name;
    std::string results;
    std::string sigma;
    std::string summary;
    const char* message;
  } cases[] = {
      {"missing", "", "", "", "missing.csv: cannot open the results file (missing or unreadable)"},
      {"short", results.substr(0, results.rfind(',')), "", "",
       "short.csv, line 311: expected 20 numbers in the row of bin 300, found 19 and the end of the file"},
      {"rows", results, sigma.substr(0, sigma.find("\r\n 150.0")), "",
       "rows_sigma.csv: expected the 300 rows of rows.csv, found 299"},
      {"summary", results, sigma, "# nothing\n", "summary_summary.csv, line 1: expected the heading line"},
      {"beam", results, "", "", "beam_beam.csv, line 1: expected the heading"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.name) + ".csv";
    // An empty text means the file is not written. For "missing" this leaves no results file at
    // all, and in the other cases it leaves companions absent.
    if (!c.results.empty()) folder.write(name, c.results);
    if (!c.sigma.empty()) folder.write(std::string(c.name) + "_sigma.csv", c.sigma);
    if (!c.summary.empty()) folder.write(std::string(c.name) + "_summary.csv", c.summary);
    if (std::string(c.name) == "beam") folder.write("beam_beam.csv", "quantity\n");
    try {
      read_run_files(folder.path() / name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const InputError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// An earlier run's files are taken as the run of a sweep row only when they are whole and are
// the files of the row's conditions, seed and estimator; anything else is named.
TEST(RunFilesMismatch, TakesOnlyWholeFilesOfTheSameRun) {
  // The seed and estimator lines are what the summary must repeat for an earlier run to count as
  // done. Two cases below change one of them.
  const std::vector<std::string> run_lines = {
      "random numbers: seed 5 (Philox4x32-10 streams, 65536 histories per block)", "estimator: counting"};
  const RunConditions conditions = default_conditions("run1.csv");
  auto result = std::make_unique<RunResult>();
  result->tallies.counter_tally[4][kPrimary][100] = 7.0;
  result->deviations.counter_tally[4][kPrimary][100] = 2.6;
  const struct {
    const char* what;
    const char* file;  // the file changed; empty: none
    std::string (*change)(const std::string& text);
    const char* mismatch;  // empty: taken as done
  } cases[] = {
      {"whole", "", nullptr, ""},
      {"results missing", "run1.csv", nullptr, "run1.csv is missing or unreadable"},
      {"sigma missing", "run1_sigma.csv", nullptr, "run1_sigma.csv is missing or unreadable"},
      {"summary missing", "run1_summary.csv", nullptr, "run1_summary.csv is missing or unreadable"},
      {"beam file missing", "run1_beam.csv", nullptr, "run1_beam.csv is missing"},
      {"results of blank lines", "run1.csv", [](const std::string&) { return std::string(311 * 2, '\n'); },
       "run1.csv states other conditions"},
      {"results of other conditions", "run1.csv",
       [](const std::string& text) { return std::string(text).replace(text.find(" 150.0"), 6, "  80.0"); },
       "run1.csv states other conditions"},
      {"results cut short", "run1.csv", [](const std::string& text) { return text.substr(0, text.size() - 30); },
       "run1.csv is not whole"},
      {"results with a row too many", "run1.csv",
       [](const std::string& text) { return text + text.substr(text.rfind("\r\n", text.size() - 3) + 2); },
       "run1.csv is not whole"},
      {"sigma with a word", "run1_sigma.csv",
       [](const std::string& text) { return std::string(text).replace(text.rfind(",0"), 2, ",x"); },
       "run1_sigma.csv is not whole"},
      {"summary of other conditions", "run1_summary.csv",
       [](const std::string& text) { return std::string(text).replace(text.find("by Tucker"), 9, "by Birch "); },
       "run1_summary.csv states other conditions"},
      {"summary of another seed", "run1_summary.csv",
       [](const std::string& text) { return std::string(text).replace(text.find("seed 5"), 6, "seed 6"); },
       "run1_summary.csv was made another way (random numbers: seed 5 expected)"},
      {"summary of another estimator", "run1_summary.csv",
       [](const std::string& text) {
         // The 19 characters replaced are exactly "estimator: counting", so the rest of the
         // summary stays as written.
         return std::string(text).replace(text.find("estimator: counting"), 19, "estimator: expected");
       },
       "run1_summary.csv was made another way (estimator: counting expected)"},
      {"summary without its rows", "run1_summary.csv",
       [](const std::string& text) { return text.substr(0, text.find("depth_cm")); }, "run1_summary.csv is not whole"},
  };
  // Each case gets its own folder and freshly written files, so no change carries over. "a row too
  // many" appends the last row again: rfind from size − 3 skips the final CR LF and finds the one
  // before the last row.
  for (const auto& c : cases) {
    const ScratchFolder folder;
    const auto results = folder.path() / "run1.csv";
    write_run_files(conditions, results, *result, run_lines);
    // An empty file name leaves every file as written, which is the whole case with no mismatch
    // expected.
    if (*c.file != '\0') {
      const auto file = folder.path() / c.file;
      const std::string text = read_file(file);
      // The file is removed first. Without a change function it stays missing; otherwise it is
      // written back with the changed text.
      std::filesystem::remove(file);
      if (c.change != nullptr) folder.write(c.file, c.change(text));
    }
    // Each message names the first file that does not fit. A missing beam file is reported without
    // "or unreadable", unlike the other three files.
    EXPECT_EQ(run_files_mismatch(conditions, results, run_lines), c.mismatch) << c.what;
  }
}

TEST(BeamFile, LongFormWithTheBackscatterFactorsUncertainty) {
  auto result = std::make_unique<RunResult>();
  // The fields are hvl1 2.5, hvl2 3.75, their ratio, hvl1_cu 0.08, mean energy 42, effective
  // energy 31.5 and a free-in-air kerma of 0.02. The ratio 2.5 / 3.75 is written as 0.666667.
  result->beam = {2.5, 3.75, 2.5 / 3.75, 0.08, 42.0, 31.5, 0.02};
  // Air kerma at the surface counter: 0.025 +- 0.0005 uGy (one depth's moments).
  result->statistics.moment_total[1][kMomentAirKermaPrimary] = 0.02;
  result->statistics.moment_total[1][kMomentAirKermaScatter] = 0.005;
  // The backscatter factor is the surface air kerma (0.02 + 0.005) over the free-in-air 0.02,
  // which is 1.25. Only the scatter variance is set, so its sd is 0.0005 / 0.02 = 0.025. The other
  // rows have an sd of 0.
  result->statistics.moment_covariance[1][kMomentAirKermaScatter][kMomentAirKermaScatter] = 0.0005 * 0.0005;
  const std::string text = beam_file_text(*result);
  EXPECT_EQ(text,
            "quantity,value,sd,unit\nhvl1_al,2.50000,0,mm Al\nhvl2_al,3.75000,0,mm Al\n"
            "homogeneity_coefficient,0.666667,0,1\nhvl1_cu,0.0800000,0,mm Cu\nmean_energy,42.0000,0,keV\n"
            "effective_energy,31.5000,0,keV\nair_kerma_free_in_air,0.0200000,0,uGy\nbackscatter_factor,1.25000,0."
            "0250000,1\n");
  std::string problem;
  const auto read = common::parse_beam_text(text, &problem);
  ASSERT_TRUE(read) << problem;
  // Row 7 is backscatter_factor, the eighth quantity in the file.
  EXPECT_EQ(read->value[7], 1.25);
  // A beam without photons: empty values and no uncertainty.
  result->beam = {};
  // A NaN value is written as empty value and sd fields. With the free-in-air kerma zeroed by {},
  // the backscatter factor is empty too, even though the surface moments above are still set.
  result->beam.hvl1_al_mm = std::nan("");
  const std::string empty = beam_file_text(*result);
  EXPECT_NE(empty.find("\nhvl1_al,,,mm Al\n"), std::string::npos) << empty;
  EXPECT_NE(empty.find("\nbackscatter_factor,,,1\n"), std::string::npos) << empty;
}

TEST(CompanionFile, KeepsTheFolderOfTheResultsFile) {
  // The stem is kept as given, even in upper case, and the suffix with its lower-case .csv
  // replaces the extension. The folder part, including a blank in it, stays.
  EXPECT_EQ(companion_file("dir/RUN1.CSV", common::kSigmaSuffix).string(), "dir/RUN1_sigma.csv");
  EXPECT_EQ(companion_file("/a b/run.csv", common::kSummarySuffix).string(), "/a b/run_summary.csv");
}

TEST(WriteResultsFile, TheEngineUnderAFileSizeLimitReportsTheWriteAndKeepsTheOlderFile) {
  // ulimit -f 32: the 150 kV results file (about 63 kB) does not fit.
  const ScratchFolder folder;
  folder.write("B2F.dat", drevik::testing::default_conditions("run1.csv", "0000000000."));
  folder.write("run1.csv", "older results\r\n");
  rlimit former{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &former), 0);
  rlimit limited = former;
  // RLIMIT_FSIZE is lowered in this process just before the engine starts and restored right
  // after, before any expectation can stop the test. 32 KiB is about half the 150 kV results file.
  limited.rlim_cur = 32 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto run = drevik::testing::run_engine_program(folder.path(), "\n\n");
  setrlimit(RLIMIT_FSIZE, &former);
  // The failed write must end the engine with status 1 and a message naming the file and the EFBIG
  // error text.
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_NE(run.output.find(" *** Error: run1.csv: cannot write the file: " + std::string(std::strerror(EFBIG))),
            std::string::npos)
      << run.output;
  // Because the write goes through a temporary file, the failed write leaves the older results
  // file unchanged and no temporary file behind.
  EXPECT_EQ(read_file(folder.path() / "run1.csv"), "older results\r\n");
  EXPECT_FALSE(has_temporary_file(folder.path()));
}

TEST(WriteResultsFile, TheEngineReportsAnUnwritableNameAndEndsWithStatusOne) {
  const ScratchFolder folder;
  folder.write("B2F.dat", drevik::testing::default_conditions("missing/run1.csv", "0000000001."));
  for (const char* name : {"MUs_202202.data", "water.dat"}) folder.copy_data_file(name);
  const auto run = drevik::testing::run_engine_program(folder.path(), "\n\n");
  EXPECT_EQ(run.exit_status, 1);
  // Refused before the run, with the line that named it.
  EXPECT_NE(run.output.find("B2F.dat, line 11: cannot write missing/run1.csv: the folder missing does not exist"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(has_temporary_file(folder.path()));
  // The name is refused before anything is written, so the engine does not create the folder.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

}  // namespace
}  // namespace drevik
