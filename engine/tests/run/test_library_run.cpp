// Runs folded from a response library: the library does not depend on threads or processes,
// a fold agrees with a direct run of the expected estimator, libraries that do not fit are
// refused, the cache is used, and sweeps fold the rows the library fits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "io/library_file.h"
#include "io/results_files.h"
#include "io/run_conditions_file.h"
#include "run/library_run.h"

namespace drevik {
namespace {

using drevik::testing::default_conditions;
using drevik::testing::kMpirun;
using drevik::testing::mpi_available;
using drevik::testing::read_file;
using drevik::testing::run_engine_command;
using drevik::testing::ScratchFolder;

// The smallest library: the least histories of every source bin up to 150 keV.
const char* const kSmallLibrary = " --library-histories 1000 --seed 4";

// One library for the tests that only read it: built once, on two threads.
class LibraryRun : public ::testing::Test {
 protected:
  // Builds the shared library once for the whole suite. It uses two threads and the small library
  // options, so seed 4 is baked into lib.h5. The same command also writes first.csv and its
  // companion files, and later tests compare against first_sigma.csv and first_summary.csv.
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    folder_->write("B2F.dat", default_conditions("run1.csv", "0000010000."));
    const auto run = run_engine_command(
        folder_->path(), std::string("--quiet --threads 2 --library lib.h5") + kSmallLibrary + " --output first.csv");
    ASSERT_EQ(run.exit_status, 0) << run.errors;
  }
  // The suite owns folder_ through a raw pointer: deleting it here removes the scratch folder with
  // lib.h5, and resetting it to null stops later use of a dangling pointer.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Only valid between SetUpTestSuite and TearDownTestSuite, since it dereferences folder_.
  static std::filesystem::path library() { return folder_->path() / "lib.h5"; }
  static ScratchFolder* folder_;
};
ScratchFolder* LibraryRun::folder_ = nullptr;

// Builds a second library with one thread, and under mpirun when MPI is present, then compares it
// exactly with the two-thread library. Any dependence on thread or process count changes a moment
// and fails the test.
TEST_F(LibraryRun, TheLibraryDependsOnTheSeedAloneAndSaysWhatItIs) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000010000."));
  std::string launcher;
  // Without MPI the launcher stays empty, so only the thread count differs between the two builds.
  if (mpi_available()) launcher = kMpirun;
  const auto run = run_engine_command(
      folder.path(), std::string("--quiet --threads 1 --library other.h5") + kSmallLibrary + " --output again.csv",
      "LC_ALL=C.UTF-8", launcher);
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  const ResponseLibrary two_threads = read_library_file(library());
  const ResponseLibrary other = read_library_file(folder.path() / "other.h5");
  EXPECT_EQ(other.mean, two_threads.mean);
  EXPECT_EQ(other.variance, two_threads.variance);
  EXPECT_EQ(other.moment_covariance, two_threads.moment_covariance);
  // The folded sigma output must also match byte for byte, not just the stored moments.
  EXPECT_EQ(read_file(folder.path() / "again_sigma.csv"), read_file(folder_->path() / "first_sigma.csv"));

  EXPECT_EQ(two_threads.provenance.seed, 4U);
  EXPECT_EQ(two_threads.bin_count, 300);
  EXPECT_EQ(two_threads.geometry, run_geometry(default_run_conditions()));
  // Bins are checked from 1 up to bin_count inclusive, so index 0 of histories is never tested
  // here.
  for (int bin = 1; bin <= two_threads.bin_count; ++bin)
    EXPECT_GE(two_threads.histories[bin], kFewestLibraryBinHistories);
  const std::string summary = read_file(folder_->path() / "first_summary.csv");
  // The summary of the building run must name the library file and its seed.
  EXPECT_NE(summary.find("# response library: lib.h5 ("), std::string::npos) << summary;
  EXPECT_NE(summary.find("seed 4"), std::string::npos);
}

// Per-depth totals and scatter from the summaries of a fold and a direct run of the
// expected estimator agree within their combined uncertainties (4 sd).
TEST_F(LibraryRun, AFoldAgreesWithADirectRun) {
  const ScratchFolder folder;
  // 80 kV, Birch, single-phase.
  std::string conditions = default_conditions("run1.csv", "0000010000.");
  conditions.replace(0, 6, "0080.0");
  // Replaces exactly the 10 characters of the matched pattern. If the pattern were absent, find
  // would return npos and replace would throw std::out_of_range.
  conditions.replace(conditions.find("\r\n02\r\n01\r\n"), 10, "\r\n01\r\n03\r\n");
  folder.write("B2F.dat", conditions);
  // The direct run uses seed 8 while the library used seed 4, so the two estimates are independent
  // and their standard deviations combine in quadrature.
  const auto direct = run_engine_command(folder.path(), "--quiet --estimator expected --seed 8 --output direct.csv");
  ASSERT_EQ(direct.exit_status, 0) << direct.errors;
  const auto fold = run_engine_command(folder.path(), "--quiet --library " + library().string() + " --output fold.csv");
  ASSERT_EQ(fold.exit_status, 0) << fold.errors;
  const auto direct_summary = read_run_files(folder.path() / "direct.csv").summary;
  const auto fold_summary = read_run_files(folder.path() / "fold.csv").summary;
  ASSERT_TRUE(direct_summary && fold_summary);
  // A missing cell becomes NaN, which fails the comparison below. The dereference of column_index
  // requires every listed column to exist.
  auto value = [](const common::SummaryFileTable& table, std::size_t row, const std::string& column) {
    return table.rows[row][*table.column_index(column)].value_or(std::nan(""));
  };
  for (const char* column : {"primary", "scatter", "total", "air_kerma_total_ugy", "mean_kev_scatter"}) {
    const std::string sd_column = std::string(column) + "_sd";
    for (std::size_t row = 0; row < direct_summary->rows.size(); ++row) {
      const double a = value(*direct_summary, row, column);
      const double b = value(*fold_summary, row, column);
      // For example, sds of 0.3 and 0.4 give 0.5, so values may differ by up to 2.0. The 1e-9
      // relative term lets rows whose sds are both zero pass when the values agree to rounding.
      const double sd = std::hypot(value(*direct_summary, row, sd_column), value(*fold_summary, row, sd_column));
      EXPECT_LE(std::abs(a - b), 4.0 * sd + 1e-9 * std::abs(a)) << column << " at row " << row;
    }
  }
}

TEST_F(LibraryRun, RefusesALibraryThatDoesNotFit) {
  const ScratchFolder folder;
  // The library is copied into this test's own folder so each refused run writes there and leaves
  // the suite's folder untouched.
  std::filesystem::copy_file(library(), folder.path() / "lib.h5");
  folder.write("text.h5", "no library\n");
  std::string wide = default_conditions("run1.csv", "0000001000.");
  // Changes the first occurrence of 0010.0, the field the message below reports as 10 cm, to 12
  // cm.
  wide.replace(wide.find("0010.0"), 6, "0012.0");
  folder.write("wide.dat", wide);
  std::string high = default_conditions("run1.csv", "0000001000.");
  high.replace(0, 6, "0200.0");
  folder.write("high.dat", high);
  folder.write("B2F.dat", default_conditions("run1.csv", "0000001000."));
  // Each case must exit with status 1, print the given text, and leave no out.csv. That means the
  // library is checked before any result is written.
  const struct {
    const char* arguments;
    const char* expected;
  } cases[] = {
      {"--conditions wide.dat --library lib.h5",
       "lib.h5: the response library built for a field of 10 cm, the run has 12 cm"},
      {"--conditions high.dat --library lib.h5", "covers source energies up to 150 keV, the beam reaches 200 keV"},
      {"--library lib.h5 --seed 5", "built with seed 4, not the seed 5"},
      {"--library text.h5", "text.h5: not an HDF5 file"},
      {"--library lib.h5 --estimator counting", "--estimator counting cannot be folded"},
  };
  for (const auto& c : cases) {
    const auto run = run_engine_command(folder.path(), std::string("--quiet --output out.csv ") + c.arguments);
    EXPECT_EQ(run.exit_status, 1) << c.arguments;
    EXPECT_NE(run.errors.find(c.expected), std::string::npos) << c.arguments << ": " << run.errors;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.csv")) << c.arguments;
  }
}

// A library of a counter set with a counter off the axis: the fold writes that counter's
// files and agrees there with a direct run; a run with other counters is refused.
TEST(LibraryCounters, ALibraryKeepsItsCounterSet) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000010000."));
  // The two counter files differ only in depth (5 against 6 cm), which is enough for d.csv to
  // count as another counter set.
  folder.write("c.csv", "name,x_cm,y_cm,depth_cm,radius_cm\nside,2,1,5,1\n");
  folder.write("d.csv", "name,x_cm,y_cm,depth_cm,radius_cm\nside,2,1,6,1\n");
  // One command both builds lib.h5 for the counters in c.csv and folds the run from it.
  const auto fold =
      run_engine_command(folder.path(), std::string("--quiet --threads 2 --counters c.csv --library lib.h5") +
                                            kSmallLibrary + " --output fold.csv");
  ASSERT_EQ(fold.exit_status, 0) << fold.errors;
  const auto direct = run_engine_command(
      folder.path(), "--quiet --counters c.csv --estimator expected --seed 8 --threads 2 --output direct.csv");
  ASSERT_EQ(direct.exit_status, 0) << direct.errors;
  // The side counter's row of each counter summary: name, place, then the per-depth columns.
  auto side_row = [&](const std::string& name) {
    const std::string text = read_file(folder.path() / (name + "_counters_summary.csv"));
    const std::size_t at = text.find("\nside,");
    EXPECT_NE(at, std::string::npos) << text;
    std::vector<double> values;
    std::string field;
    std::istringstream row(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    // Drops the counter name; values then start at x_cm.
    std::getline(row, field, ',');
    while (std::getline(row, field, ',')) values.push_back(field.empty() ? std::nan("") : std::stod(field));
    return values;
  };
  const std::vector<double> a = side_row("fold");
  const std::vector<double> b = side_row("direct");
  ASSERT_EQ(a.size(), b.size());
  // After x, y, depth and radius: primary, its sd, scatter, its sd, total, its sd.
  for (const std::size_t i : {4, 6, 8}) {
    // Same 4-sd rule as the depth summaries. For example, i = 4 compares primary and uses index 5
    // as its sd.
    EXPECT_LE(std::abs(a[i] - b[i]), 4.0 * std::hypot(a[i + 1], b[i + 1]) + 1e-9 * std::abs(a[i])) << i;
  }
  // The same library with d.csv must be refused, even though its counter has the same name.
  const auto other = run_engine_command(folder.path(), "--quiet --counters d.csv --library lib.h5 --output other.csv");
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_NE(other.errors.find("another counter set"), std::string::npos) << other.errors;
}

TEST_F(LibraryRun, AutoKeepsTheLibraryInTheCache) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000001000."));
  // XDG_CACHE_HOME points the cache into the scratch folder, so every run of this test starts with
  // an empty cache and leaves none behind.
  const std::string environment = "LC_ALL=C.UTF-8 XDG_CACHE_HOME=" + (folder.path() / "cache").string();
  const std::string arguments = std::string("--language en --library auto") + kSmallLibrary + " --output ";
  const auto first = run_engine_command(folder.path(), arguments + "a.csv", environment);
  ASSERT_EQ(first.exit_status, 0) << first.errors;
  // The first run finds no cached library and reports that it is building one before it folds.
  EXPECT_NE(first.output.find("does not exist yet: building it first"), std::string::npos) << first.output;
  const auto second = run_engine_command(folder.path(), arguments + "b.csv", environment);
  ASSERT_EQ(second.exit_status, 0) << second.errors;
  // The second run must reuse the cached file rather than build again.
  EXPECT_EQ(second.output.find("building"), std::string::npos) << second.output;
  EXPECT_EQ(read_file(folder.path() / "a.csv"), read_file(folder.path() / "b.csv"));
  int libraries = 0;
  // directory_iterator throws if the cache folder was never created, and the count must come to
  // exactly one .h5 file.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "cache" / "drevik")) {
    EXPECT_EQ(entry.path().extension(), ".h5");
    ++libraries;
  }
  EXPECT_EQ(libraries, 1);
}

TEST_F(LibraryRun, ASweepFoldsTheRowsTheLibraryFits) {
  const ScratchFolder folder;
  std::filesystem::copy_file(library(), folder.path() / "lib.h5");
  // The third row has a 4 cm field against the library's 10 cm, so the library does not fit it.
  // The other two rows differ only in voltage.
  folder.write("table.csv",
               "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
               "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name\n"
               "80,12,2.5,2,0.2,10,1000,2,1,1,kv80.csv\n"
               "120,12,2.5,2,0.2,10,1000,2,1,1,kv120.csv\n"
               "80,12,2.5,2,0.2,4,100,2,1,1,narrow.csv\n");
  // The second pass runs the same sweep again and must report kv80.csv as already present, not
  // fail on existing results.
  for (int pass = 0; pass < 2; ++pass) {
    const auto run = run_engine_command(folder.path(), "--language en --sweep table.csv --library lib.h5");
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    if (pass == 1) {
      EXPECT_NE(run.output.find("kv80.csv is there already"), std::string::npos) << run.output;
    }
  }
  for (const char* name : {"kv80", "kv120"}) {
    EXPECT_NE(read_file(folder.path() / (std::string(name) + "_summary.csv")).find("# response library: lib.h5"),
              std::string::npos)
        << name;
  }
  // The row the library cannot fit is still run, directly with the expected estimator, and its
  // summary names no library.
  const std::string narrow = read_file(folder.path() / "narrow_summary.csv");
  EXPECT_EQ(narrow.find("response library"), std::string::npos);
  EXPECT_NE(narrow.find("# estimator: expected"), std::string::npos);
  // The sweep's own summary lists the folded rows.
  const std::string sweep = read_file(folder.path() / "sweep_summary.csv");
  EXPECT_NE(sweep.find("kv120.csv"), std::string::npos);
}

}  // namespace
}  // namespace drevik
