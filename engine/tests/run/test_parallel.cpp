// Runs spread over threads, processes and sweep rows: the same bytes whatever the split.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "file_names.h"

namespace drevik {
namespace {

using drevik::testing::default_conditions;
using drevik::testing::kMpirun;
using drevik::testing::mpi_available;
using drevik::testing::read_file;
using drevik::testing::run_engine_command;
using drevik::testing::ScratchFolder;

// Runs the same seeded conditions on one thread, on two, and under mpirun when it is there. Every
// output file of each split must equal the one-thread run's.
TEST(ParallelRun, TheFilesDoNotDependOnThreadsOrProcesses) {
  const ScratchFolder folder;
  folder.write("B2F.dat", default_conditions("run1.csv", "0000004000."));
  struct Split {
    const char* name;
    std::string launcher;
    const char* arguments;
  };
  // The first split is the reference: its files are named t1.csv and so on, and every split is
  // compared with them.
  std::vector<Split> splits = {{"t1", "", "--threads 1 --seed 9"}, {"t2", "", "--threads 2 --seed 9"}};
  if (mpi_available()) splits.push_back({"mpi", kMpirun, "--threads 1 --seed 9"});
  for (const Split& split : splits) {
    // Extra counters too, whose sums travel between the processes with the others.
    const std::string command =
        std::string(split.arguments) + " --depth-dose 3 --profile 5:2 --quiet --output " + split.name + ".csv";
    // An empty launcher runs the engine directly. Otherwise the engine is started through the
    // launcher with a fixed locale.
    const auto run = split.launcher.empty()
                         ? run_engine_command(folder.path(), command)
                         : run_engine_command(folder.path(), command, "LC_ALL=C.UTF-8", split.launcher);
    ASSERT_EQ(run.exit_status, 0) << split.name << run.errors;
  }
  if (!mpi_available()) std::printf("mpirun not available: threads compared only\n");
  const auto path = folder.path();
  for (const Split& split : splits) {
    const std::string name = split.name;
    // The reference split is compared with itself too. That does no harm and keeps the loop free
    // of special cases.
    EXPECT_EQ(read_file(path / (name + ".csv")), read_file(path / "t1.csv")) << name;
    EXPECT_EQ(read_file(path / (name + "_sigma.csv")), read_file(path / "t1_sigma.csv")) << name;
    // Summary files are compared through summary_data and not byte for byte, unlike the results,
    // sigma and counters files.
    EXPECT_EQ(drevik::testing::summary_data(read_file(path / (name + "_summary.csv"))),
              drevik::testing::summary_data(read_file(path / "t1_summary.csv")))
        << name;
    EXPECT_EQ(read_file(path / (name + "_counters.csv")), read_file(path / "t1_counters.csv")) << name;
    EXPECT_EQ(drevik::testing::summary_data(read_file(path / (name + "_counters_summary.csv"))),
              drevik::testing::summary_data(read_file(path / "t1_counters_summary.csv")))
        << name;
  }
}

// Needs MPI, because the failure is to show up on each of the processes. Only a single copy of the
// message may reach the merged standard error.
TEST(ParallelRun, AFailureOnEveryProcessIsReportedOnce) {
  if (!mpi_available()) GTEST_SKIP() << "no MPI build or no mpirun";
  const ScratchFolder folder;
  std::string bad = default_conditions("run1.csv", "0000000010.");
  // Overwrites the first six characters of the conditions text with 0350.0. The engine must refuse
  // that with a message naming a tube voltage of 350 kV.
  bad.replace(0, 6, "0350.0");
  folder.write("B2F.dat", bad);
  const auto run = run_engine_command(folder.path(), "--quiet --threads 1", "LC_ALL=C.UTF-8", kMpirun);
  EXPECT_NE(run.exit_status, 0);
  const std::string message = "tube voltage 350 kV";
  const std::size_t first = run.errors.find(message);
  ASSERT_NE(first, std::string::npos) << run.errors;
  // Looks again from just past the first match. A second copy of the message from another process
  // would be found here.
  EXPECT_EQ(run.errors.find(message, first + 1), std::string::npos) << run.errors;
  // A refused run leaves the folder as it found it, holding only the conditions file written
  // above.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename(), "B2F.dat");
  }
}

// Processes that read different files (each its own working folder, as on machines without a
// shared disc) end together with one message and write nothing; in one folder they run.
TEST(ParallelRun, ProcessesThatReadDifferentFilesStopTogether) {
  // Both processes are started by mpirun directly, without the test helper, so that each can get
  // its own working folder.
  if (!mpi_available()) GTEST_SKIP() << "no MPI build or no mpirun";
  const std::string sweep_table =
      "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
      "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name\n"
      "150,12,2.5,2,0.2,10,100,2,1,1,a.csv\n80,12,2.5,2,0.2,10,100,2,1,1,b.csv\n";
  // Each case names what is being tested, the engine's arguments, and whether the two processes
  // start in separate folders. It also holds a change made to the second folder only, and the
  // message expected on standard error.
  const struct {
    const char* what;
    const char* arguments;
    bool two_folders;
    void (*second_folder)(const ScratchFolder& folder);
    const char* message;  // empty: the run goes ahead
  } cases[] = {
      {"other conditions (a stale B2F.dat)", "--quiet --seed 3", true,
       [](const ScratchFolder& folder) {
         // The second folder gets conditions whose first six characters read 0080.0. Process 1
         // therefore reads other conditions than process 0.
         folder.write("B2F.dat", default_conditions("run1.csv", "0000002000.").replace(0, 6, "0080.0"));
       },
       "B2F.dat: process 1 of 2 read other run conditions, data files or options than process 0"},
      {"an older data file on one machine", "--quiet --seed 3", true,
       [](const ScratchFolder& folder) {
         // Gives the second folder its own copy of water.dat, so a one-character change here
         // affects only process 1.
         folder.copy_data_file("water.dat");
         std::string water = read_file(folder.path() / "water.dat");
         // Flips the first digit after the first decimal point between 8 and 9. The file then
         // differs from process 0's copy by one character.
         water[water.find('.') + 1] = water[water.find('.') + 1] == '9' ? '8' : '9';
         folder.write("water.dat", water);
       },
       "B2F.dat: process 1 of 2 read other run conditions"},
      {"a sweep started in two folders", "--quiet --sweep t.csv", true, [](const ScratchFolder&) {},
       "t.csv: process 1 of 2 read other run conditions"},
      {"a sweep in one folder", "--quiet --sweep t.csv", false, [](const ScratchFolder&) {}, ""},
  };
  // Each case starts with two fresh scratch folders, so nothing written by one case is seen by the
  // next.
  for (const auto& c : cases) {
    const ScratchFolder first;
    const ScratchFolder second;
    // Both folders start identical. Only second_folder makes them differ, and in the sweep cases
    // it changes nothing.
    for (const ScratchFolder* folder : {&first, &second}) {
      folder->write("B2F.dat", default_conditions("run1.csv", "0000002000."));
      folder->write("t.csv", sweep_table);
    }
    c.second_folder(second);
    // The engine path is wrapped in single quotes so the shell keeps it as one word.
    const std::string engine = std::string("'") + DREVIK_ENGINE_PATH + "' " + c.arguments;
    // With two folders, mpirun gets two app contexts separated by a colon, each with its own
    // --wdir, so process 1 works in the second folder. Otherwise both processes start in the
    // first.
    const std::string processes = c.two_folders ? "-np 1 --wdir '" + first.path().string() + "' " + engine +
                                                      " : -np 1 --wdir '" + second.path().string() + "' " + engine
                                                : "-np 2 --wdir '" + first.path().string() + "' " + engine;
    // timeout ends a hang after 60 seconds with exit status 124. Standard error is captured in a
    // file in the first folder, and standard output is discarded.
    const std::string command = "cd '" + first.path().string() +
                                "' && timeout 60 mpirun --allow-run-as-root --oversubscribe " + processes +
                                " > /dev/null 2> .stderr";
    const int status = std::system(command.c_str());
    const std::string errors = read_file(first.path() / ".stderr");
    // The captured file is removed before the folder is listed, so it does not count as something
    // the engine wrote.
    std::filesystem::remove(first.path() / ".stderr");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(first.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "B2F.dat" && name != "t.csv") written.push_back(name);
    }
    // An empty message marks the one case that must run through and write its files.
    if (*c.message == '\0') {
      EXPECT_EQ(status, 0) << c.what << ": " << errors;
      // Two runs, each a results file and its companions, and sweep_summary.csv.
      EXPECT_EQ(written.size(), 2 * (1 + common::kRunCompanionSuffixes.size()) + 1) << c.what;
      continue;
    }
    EXPECT_NE(status, 0) << c.what;
    // A status of 124 would mean timeout killed processes that were waiting on each other instead
    // of stopping together.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 124) << c.what << ": the processes waited for each other";
    const std::size_t at = errors.find(c.message);
    EXPECT_NE(at, std::string::npos) << c.what << ": " << errors;
    // Searches for a second " *** Error:" after the first, so exactly one process reports the
    // failure.
    EXPECT_EQ(errors.find(" *** Error:", errors.find(" *** Error:") + 1), std::string::npos)
        << c.what << ": " << errors;
    // The message after << is only built when the check fails. front() is therefore only called
    // when written is not empty.
    EXPECT_TRUE(written.empty()) << c.what << ": " << written.front();
  }
}

// Builds one sweep table line: the given values, then the results name as the last column.
std::string sweep_row(const std::string& values, const std::string& name) { return values + "," + name + "\n"; }

TEST(Sweep, RunsGoodRowsNamesBadOnesAndResumes) {
  const ScratchFolder folder;
  const std::string heading =
      "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
      "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name\n";
  folder.write("table.csv", heading + sweep_row("150,12,2.5,2,0.2,10,200,2,1,1", "a.csv") +
                                sweep_row("150,12,2.5,two,0.2,10,200,2,1,1", "bad.csv") +
                                sweep_row("80,12,2.5,2,0,10,200,1,3,2", "b.csv"));
  const auto first = run_engine_command(folder.path(), "--sweep table.csv --threads 2");
  // The bad row makes the exit status non-zero, yet the good rows before and after it are still
  // written.
  EXPECT_NE(first.exit_status, 0);
  EXPECT_NE(first.errors.find("table.csv, line 3, column al_filter_mm"), std::string::npos) << first.errors;
  const auto path = folder.path();
  for (const char* name : {"a.csv", "a_sigma.csv", "a_summary.csv", "b.csv", "b_summary.csv", "sweep_summary.csv"}) {
    EXPECT_TRUE(std::filesystem::exists(path / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(path / "bad.csv"));
  // A row without a seed is the interactive run of its conditions, byte for byte.
  const ScratchFolder single;
  single.write("B2F.dat", default_conditions("a.csv", "0000000200."));
  // The single run is the interactive program, given two empty lines on standard input.
  ASSERT_EQ(drevik::testing::run_engine_program(single.path(), "\n\n").exit_status, 0);
  EXPECT_EQ(read_file(path / "a.csv"), read_file(single.path() / "a.csv"));
  // Six depths for each of the two runs, after the heading.
  const std::string summary = read_file(path / "sweep_summary.csv");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 2 * 6) << summary;
  // The row, its conditions and seed, the summary's 15 + 14 columns, the estimator, the beam's
  // 8 quantities with their uncertainties: 59 fields on every line.
  std::istringstream lines(summary);
  std::string heading_line;
  std::getline(lines, heading_line);
  EXPECT_NE(heading_line.find(",seed,depth_cm,"), std::string::npos) << heading_line;
  EXPECT_NE(heading_line.find(",kerma_scatter_to_primary_sd,estimator,hvl1_al,hvl1_al_sd,"), std::string::npos);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 58) << line;
    EXPECT_NE(line.find(",counting,"), std::string::npos) << line;
  }
  // Run again after one results file is gone: only that row runs.
  const std::string a_before = read_file(path / "a_summary.csv");
  // Only b.csv is removed and b_summary.csv stays. A second sweep treats the row as not done, so
  // whether a row runs depends on its results file.
  std::filesystem::remove(path / "b.csv");
  const auto again = run_engine_command(folder.path(), "--sweep table.csv");
  EXPECT_NE(again.exit_status, 0);  // the bad row is still bad
  EXPECT_NE(again.output.find("line 2: a.csv is there already"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("line 4: b.csv written"), std::string::npos) << again.output;
  EXPECT_EQ(read_file(path / "a_summary.csv"), a_before);  // not run again
  EXPECT_TRUE(std::filesystem::exists(path / "b.csv"));
}

TEST(Sweep, ASpectrumFileColumnAndTheSpectrumOption) {
  const ScratchFolder folder;
  const auto path = folder.path();
  folder.write("s.txt", "# a\n20 0\n60 1\n99.8 0\n");
  folder.write("t.txt", "10 1\n40 1\n");
  folder.write("table.csv",
               "spectrum_file,tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,"
               "field_diameter_cm,photons_per_cm2,formula_code,rectification_code,phantom_code,results_name\n"
               "s.txt,150,12,2.5,2,0.2,10,20,2,1,1,a.csv\n"
               ",150,12,2.5,2,0.2,10,20,2,1,1,b.csv\n");
  const auto first = run_engine_command(path, "--sweep table.csv --quiet");
  ASSERT_EQ(first.exit_status, 0) << first.errors;
  const std::string a = read_file(path / "a.csv");
  // The results files end lines with CRLF, so the first line is cut at the first "\r\n".
  EXPECT_EQ(a.substr(0, a.find("\r\n")), " Incident spectrum from a file, no tube model");
  EXPECT_NE(a.find(" Tube potential =  100.0 [kV]\r\n"), std::string::npos);
  EXPECT_NE(a.find(" by spectrum file s.txt\r\n"), std::string::npos);
  EXPECT_NE(read_file(path / "b.csv").find(" by Tucker formula\r\n"), std::string::npos);
  // The sweep summary names each row's file in a last column, empty for the tube model.
  const std::string summary = read_file(path / "sweep_summary.csv");
  const std::string heading = summary.substr(0, summary.find('\n'));
  EXPECT_EQ(heading.substr(heading.rfind(',') + 1), "spectrum_file");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 2 * 6) << summary;
  EXPECT_NE(summary.find("\n2,a.csv,150.000,"), std::string::npos);
  EXPECT_NE(summary.find(",s.txt\n"), std::string::npos);
  EXPECT_NE(summary.find("\n3,b.csv,150.000,"), std::string::npos);
  // Starts at the last comma before the final newline, which is the empty spectrum_file field of
  // b's last summary line.
  EXPECT_EQ(summary.substr(summary.rfind(',', summary.size() - 2)), ",\n");  // b's row, the model

  // Run again with --spectrum: the done row with its file is not run again, and a row without
  // a file of its own takes the option's.
  std::filesystem::remove(path / "b.csv");
  // On this rerun a.csv exists and is skipped. b.csv, with no file of its own, takes t.txt, whose
  // last point of 40 keV gives 40.0 kV.
  const auto again = run_engine_command(path, "--sweep table.csv --spectrum t.txt");
  ASSERT_EQ(again.exit_status, 0) << again.errors;
  EXPECT_NE(again.output.find("line 2: a.csv is there already"), std::string::npos) << again.output;
  EXPECT_NE(read_file(path / "b.csv").find(" Tube potential =   40.0 [kV]\r\n"), std::string::npos);
  EXPECT_NE(read_file(path / "b.csv").find(" by spectrum file t.txt\r\n"), std::string::npos);
}

TEST(Sweep, ACountersFileColumnAndTheCounterOptions) {
  const ScratchFolder folder;
  const auto path = folder.path();
  folder.write("c.csv", "name,x_cm,y_cm,depth_cm\nmine,1,0,4\n");
  folder.write("d.csv", "name,x_cm,y_cm,depth_cm\ntheirs,0,2,6\n");
  // The rows give a counter file, none (so --counters applies), and a file that does not exist.
  folder.write("table.csv",
               "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,"
               "field_diameter_cm,photons_per_cm2,formula_code,rectification_code,phantom_code,results_name,"
               "counters_file\n"
               "150,12,2.5,2,0.2,10,20,2,1,1,a.csv,c.csv\n"
               "150,12,2.5,2,0.2,10,20,2,1,1,b.csv,\n"
               "150,12,2.5,2,0.2,10,20,2,1,1,m.csv,missing.csv\n");
  // A row's own file in place of --counters; the depth-dose curve for every row.
  const auto run = run_engine_command(path, "--sweep table.csv --counters d.csv --depth-dose 15 --quiet");
  // The missing counter file alone makes the exit status exactly 1, and its row writes no results
  // file.
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.errors.find("missing.csv: cannot open the counter file"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("(sweep line 4)"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(path / "m.csv"));
  const std::string a = read_file(path / "a_counters_summary.csv");
  const std::string b = read_file(path / "b_counters_summary.csv");
  // The summary line shows a radius of 0.5 after the depth, though the counter file gives none.
  EXPECT_NE(a.find("\nmine,1,0,4,0.5,"), std::string::npos) << a;
  EXPECT_EQ(a.find("theirs"), std::string::npos);
  EXPECT_NE(b.find("\ntheirs,0,2,6,0.5,"), std::string::npos) << b;
  for (const std::string& text : {a, b}) {
    // --depth-dose 15 adds counters on the axis to every row, among them z0 at the surface and z30
    // at 30 cm.
    EXPECT_NE(text.find("\nz0,0,0,0,0.5,"), std::string::npos);
    EXPECT_NE(text.find("\nz30,0,0,30,0.5,"), std::string::npos);
  }
  // The sweep summary names each row's counter file in a last column.
  const std::string summary = read_file(path / "sweep_summary.csv");
  const std::string heading = summary.substr(0, summary.find('\n'));
  EXPECT_EQ(heading.substr(heading.rfind(',') + 1), "counters_file");
  EXPECT_NE(summary.find(",c.csv\n"), std::string::npos);
  // Only the two rows that ran appear: a heading and six depths each, thirteen lines.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 2 * 6) << summary;
}

}  // namespace
}  // namespace drevik
