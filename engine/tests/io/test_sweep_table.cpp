// Sweep tables: the heading, the rows, and the names the rows may have together.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "foundation/errors.h"
#include "io/run_conditions_file.h"
#include "io/sweep_table.h"

namespace drevik {
namespace {

using drevik::testing::ScratchFolder;

// The eleven required columns in the order the values follow, with results_name last. The optional
// columns seed and spectrum_file are appended by single tests.
const std::string kHeading =
    "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
    "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name";
// Values for the first ten columns, to which each row appends its results name. The codes are
// valid choices: formula 2 (Tucker), rectification 1 (constant potential) and phantom 1 (water).
const std::string kValues = "150,12,2.5,2,0.2,10,100,2,1,1";

// A table whose heading cannot be used, or that is no file to read, is refused whole.
TEST(SweepTable, RefusesTablesItCannotRead) {
  const struct {
    const char* what;
    std::string text;  // empty: see `make`
    const char* message;
  } cases[] = {
      {"empty", "", "t.csv, line 1: expected the heading row, found an empty file"},
      {"a column twice", kHeading + ",al_filter_mm\n",
       "t.csv, line 1: the column \"al_filter_mm\" appears twice in the heading (columns 4 and 12)"},
      {"an unknown column", kHeading + ",colour\n", "t.csv, line 1: unknown column \"colour\""},
      {"a missing column", kHeading.substr(0, kHeading.rfind(',')) + "\n",
       "t.csv, line 1: expected a heading with the column results_name"},
      {"a heading line beyond the bound", std::string(70000, 'x'), "t.csv, line 1: found a line longer than 65536"},
      {"a row line beyond the bound", kHeading + "\n" + kValues + ",a.csv\n" + std::string(70000, '1'),
       "t.csv, line 3: found a line longer than 65536"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh folder, so no file from one case is seen by another.
    const ScratchFolder folder;
    folder.write("t.csv", c.text);
    try {
      read_sweep_table(folder.path() / "t.csv", Charset::Utf8);
      ADD_FAILURE() << c.what << ": read";
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
  // These names are refused when the table is opened, each with its own reason: missing, not a
  // regular file, or a folder.
  const ScratchFolder folder;
  mkfifo((folder.path() / "fifo.csv").c_str(), 0644);
  std::filesystem::create_directory(folder.path() / "folder.csv");
  for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
           {"missing.csv", "missing.csv: cannot open the sweep table (missing or unreadable)"},
           {"fifo.csv", "fifo.csv: cannot open the sweep table (not a regular file"},
           {"folder.csv", "folder.csv: cannot open the sweep table (a folder, not a file)"}}) {
    try {
      read_sweep_table(folder.path() / name, Charset::Utf8);
      ADD_FAILURE() << name << ": read";
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

// Rows: what a spreadsheet writes is taken; codes outside the offered sets and seeds outside
// 0 .. 2^64 - 1 are refused with the column.
TEST(SweepTable, ReadsRowsAndNamesTheColumnOfABadValue) {
  // Unlike heading faults, a bad value does not throw. The row is still returned, with its fault
  // held in SweepRow::error naming the line and the column.
  const struct {
    const char* what;
    std::string heading_prefix;
    std::string row;
    const char* error;  // empty: a good row
  } cases[] = {
      {"a byte-order mark before the heading", "\xEF\xBB\xBF", kValues + ",a.csv", ""},
      {"the largest seed", "", kValues + ",a.csv,18446744073709551615", ""},
      {"a seed beyond 2^64 - 1", "", kValues + ",a.csv,18446744073709551616",
       "line 2, column seed: expected a seed (a whole number from 0 to 18446744073709551615) or nothing"},
      {"a negative seed", "", kValues + ",a.csv,-1", "line 2, column seed"},
      {"formula 0", "", "150,12,2.5,2,0.2,10,100,0,1,1,a.csv",
       "line 2, column formula_code: expected 1 (Birch) or 2 (Tucker), found 0"},
      {"formula 3", "", "150,12,2.5,2,0.2,10,100,3,1,1,a.csv", "column formula_code"},
      {"rectification 4", "", "150,12,2.5,2,0.2,10,100,2,4,1,a.csv",
       "line 2, column rectification_code: expected 1 (constant potential), 2 (three-phase 12-peak) or 3 "
       "(single-phase), found 4"},
      {"rectification 0", "", "150,12,2.5,2,0.2,10,100,2,0,1,a.csv", "column rectification_code"},
      {"phantom 3", "", "150,12,2.5,2,0.2,10,100,2,1,3,a.csv",
       "line 2, column phantom_code: expected 1 (water) or 2 (ICRU soft tissue), found 3"},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    // The seed column is added only for rows longer than kValues plus ",a.csv" (6 bytes) plus one.
    // The unseeded code rows are exactly kValues.size() + 6 long, and the shortest seeded row,
    // ending ",a.csv,-1", is kValues.size() + 9 long.
    const bool seeded = c.row.size() > kValues.size() + 7;
    // CR LF line ends are written on purpose, as a spreadsheet export would have them.
    folder.write("t.csv", c.heading_prefix + kHeading + (seeded ? ",seed" : "") + "\r\n" + c.row + "\r\n");
    const std::vector<SweepRow> rows = read_sweep_table(folder.path() / "t.csv", Charset::Utf8);
    ASSERT_EQ(rows.size(), 1U) << c.what;
    EXPECT_EQ(rows[0].error.empty(), *c.error == '\0') << c.what << ": " << rows[0].error;
    // For a good row c.error is empty, and find("") returns 0, so this check passes. The emptiness
    // test on the line before is what tells good rows from bad ones.
    EXPECT_NE(rows[0].error.find(c.error), std::string::npos) << c.what << ": " << rows[0].error;
  }
}

// Names that cannot all be written are refused before anything runs, every such row in one
// message; names that can are not.
TEST(SweepTable, RefusesNamesThatCannotBeWrittenTogether) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> refusals;  // parts of the message; none: accepted
  } cases[] = {
      {"distinct names", {"a.csv", "b.CSV", "sub/a.csv"}, {}},
      {"a name twice", {"a.csv", "b.csv", "a.csv"}, {"line 4: \"a.csv\" is also the results file of line 2"}},
      {"a name twice in other cases", {"a.csv", "A.CSV"}, {"line 3: \"A.CSV\" is also the results file of line 2"}},
      {"another row's companion",
       {"a.csv", "a_sigma.csv"},
       {"line 3: the results file name \"a_sigma.csv\" ends like"}},
      {"the table", {"t.csv"}, {"line 2: the results file ", "t.csv is an input of this run"}},
      {"the sweep's summary", {"sweep_summary.csv"}, {"line 2: the results file name \"sweep_summary.csv\" ends like"}},
      {"a name whose summary is the sweep's",
       {"sweep.csv"},
       {"line 2: \"sweep_summary.csv\" is also the sweep's summary"}},
      {"no .csv", {"a.txt", "b"}, {"line 2: \"a.txt\" does not end in .csv", "line 3: \"b\" does not end in .csv"}},
      {"the conditions file", {"B2F.dat"}, {"line 2: \"B2F.dat\" does not end in .csv"}},
      {"longer than the field",
       {"abcdefghijklmnopqrstuvwxyz0123.csv"},
       {"line 2: the results name is longer than the name field's 30 bytes (cut to "
        "\"abcdefghijklmnopqrstuvwxyz0123\")"}},
      {"several at once", {"a.csv", "a.csv", "t.csv", "x.txt"}, {"line 3:", "line 4:", "line 5:"}},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    std::string table = kHeading + "\n";
    for (const std::string& name : c.names) table += kValues + "," + name + "\n";
    folder.write("t.csv", table);
    const std::vector<SweepRow> rows = read_sweep_table(folder.path() / "t.csv", Charset::Utf8);
    // The table's own path is passed so that a row naming the table as its results file is refused
    // as an input of the run.
    const std::string problem = sweep_names_problem(rows, folder.path() / "t.csv", folder.path());
    EXPECT_EQ(problem.empty(), c.refusals.empty()) << c.what << ": " << problem;
    for (const std::string& refusal : c.refusals) {
      EXPECT_NE(problem.find(refusal), std::string::npos) << c.what << ": " << problem;
    }
  }
  // A row may not write what another row reads as its spectrum file, even before it exists.
  const ScratchFolder folder;
  // Row 2 writes a.csv and row 3 reads a.csv as its spectrum file. The clash is found from the
  // names alone, even though no a.csv exists in the folder.
  folder.write("t.csv", kHeading + ",spectrum_file\n" + kValues + ",a.csv,s.txt\n" + kValues + ",c.csv,a.csv\n");
  const std::vector<SweepRow> rows = read_sweep_table(folder.path() / "t.csv", Charset::Utf8);
  const std::string problem = sweep_names_problem(rows, "t.csv", "");
  EXPECT_NE(problem.find("line 2: the results file a.csv is an input of this run (a.csv)"), std::string::npos)
      << problem;
}

}  // namespace
}  // namespace drevik
