// Sweeps as a whole: rows that cannot be written, names refused before anything runs, what
// is resumed, and a disc that fills up in the middle.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "file_names.h"
#include "run/process_group.h"
#include "run/sweep_runner.h"

namespace drevik {
namespace {

using drevik::testing::read_file;
using drevik::testing::run_engine_command;
using drevik::testing::ScratchFolder;

const std::string kHeading =
    "tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,field_diameter_cm,"
    "photons_per_cm2,formula_code,rectification_code,phantom_code,results_name";

std::string table(const std::vector<std::string>& rows, const std::string& extra_heading = "") {
  std::string text = kHeading + extra_heading + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// Every file of the folder but the table and the engine's output files, with its bytes.
std::map<std::string, std::string> files_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "t.csv" || name[0] == '.') continue;
    files[name] = entry.is_regular_file() ? read_file(entry.path()) : "(not a file)";
  }
  return files;
}

// A run's files: its results file and every companion.
std::vector<std::string> run_files(const std::string& results_name) {
  std::vector<std::string> names = {results_name};
  for (const std::string_view suffix : common::kRunCompanionSuffixes) {
    names.push_back(common::companion_name(results_name, suffix));
  }
  return names;
}

// The results names the rows of sweep_summary.csv carry, once each.
std::vector<std::string> summary_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  const std::string text = read_file(folder / "sweep_summary.csv");
  std::size_t start = text.find('\n') + 1;
  while (start < text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = text.find(',', comma + 1);
    const std::string name = text.substr(comma + 1, end - comma - 1);
    if (names.empty() || names.back() != name) names.push_back(name);
    start = text.find('\n', start) + 1;
  }
  return names;
}

// A row that cannot be written is reported with its line and leaves nothing; the others run
// and the sweep ends with status 1.
TEST(SweepRunner, ARowThatCannotBeWrittenIsReportedAndTheOthersRun) {
  const struct {
    const char* what;
    const char* name;
    void (*make)(const std::filesystem::path& folder);
    const char* message;
  } cases[] = {
      {"its folder does not exist", "missing/b.csv", [](const auto&) {},
       "t.csv, line 3: cannot write missing/b.csv: the folder missing does not exist; the row was skipped"},
      {"its name is a folder", "b.csv", [](const auto& folder) { std::filesystem::create_directory(folder / "b.csv"); },
       "t.csv, line 3: b.csv is a folder; the row was skipped"},
      {"its companion is read-only", "b.csv",
       [](const auto& folder) { drevik::testing::write_read_only(folder / "b_sigma.csv", "kept"); },
       "t.csv, line 3: b_sigma.csv is read-only"},
      {"its companion is a link", "b.csv",
       [](const auto& folder) { std::filesystem::create_symlink("/dev/null", folder / "b_summary.csv"); },
       "t.csv, line 3: b_summary.csv is a symbolic link"},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    const auto path = folder.path();
    c.make(path);
    const auto before = files_of(path);
    folder.write("t.csv",
                 table({"150,12,2.5,2,0.2,10,100,2,1,1,a.csv", std::string("80,12,2.5,2,0,10,100,2,1,1,") + c.name,
                        "100,12,2.5,2,0,10,100,2,1,1,c.csv"}));
    const auto run = run_engine_command(path, "--sweep t.csv --quiet");
    EXPECT_EQ(run.exit_status, 1) << c.what;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_EQ(summary_names(path), (std::vector<std::string>{"a.csv", "c.csv"})) << c.what;
    auto after = files_of(path);
    for (const char* run : {"a.csv", "c.csv"}) {
      for (const std::string& written : run_files(run))
        EXPECT_EQ(after.erase(written), 1U) << c.what << ": " << written;
    }
    EXPECT_EQ(after.erase("sweep_summary.csv"), 1U) << c.what;
    EXPECT_EQ(after, before) << c.what;
  }
}

// Names that cannot all be written end the sweep before anything runs: one message naming
// every such row, status 1, no file written (not even sweep_summary.csv).
TEST(SweepRunner, NamesThatCannotBeUsedStopTheSweepBeforeAnythingRuns) {
  const ScratchFolder folder;
  folder.write("t.csv", table({"150,12,2.5,2,0.2,10,100,2,1,1,a.csv", "80,12,2.5,2,0,10,100,2,1,1,a.csv",
                               "80,12,2.5,2,0,10,100,2,1,1,t.csv", "80,12,2.5,2,0,10,100,2,1,1,water.dat"}));
  const auto run = run_engine_command(folder.path(), "--sweep t.csv");
  EXPECT_EQ(run.exit_status, 1);
  const std::size_t first = run.errors.find(" *** Error: t.csv: results names that cannot be used; line 3: ");
  ASSERT_NE(first, std::string::npos) << run.errors;
  for (const char* line : {"; line 4: the results file t.csv is an input", "; line 5: \"water.dat\" does not end"}) {
    EXPECT_NE(run.errors.find(line, first), std::string::npos) << line << ": " << run.errors;
  }
  EXPECT_EQ(run.errors.find(" *** Error:", first + 1), std::string::npos) << run.errors;  // one message
  EXPECT_TRUE(files_of(folder.path()).empty());
  EXPECT_EQ(run.output.find("written"), std::string::npos);
}

// A row is resumed (not run again) only from whole files of its own conditions, seed and
// estimator; otherwise it runs again and sweep_summary.csv carries the new numbers.
TEST(SweepRunner, ResumesOnlyFromWholeFilesOfTheSameRow) {
  const std::string row = "150,12,2.5,2,0.2,10,100,2,1,1,a.csv";
  const struct {
    const char* what;
    std::string second_table;
    const char* second_options;
    void (*change)(const std::filesystem::path& folder);
    const char* said;  // what the second sweep says about line 2
  } cases[] = {
      {"nothing changed", table({row}), "", [](const auto&) {}, "line 2: a.csv is there already, not run again"},
      {"other conditions", table({"80,12,2.5,2,0.2,10,100,2,1,1,a.csv"}), "", [](const auto&) {},
       "line 2: a.csv is run again: a.csv states other conditions"},
      {"the sigma file gone", table({row}), "",
       [](const auto& folder) { std::filesystem::remove(folder / "a_sigma.csv"); },
       "line 2: a.csv is run again: a_sigma.csv is missing"},
      {"a results file of blank lines", table({row}), "",
       [](const auto& folder) { std::ofstream(folder / "a.csv") << std::string(311, '\n'); },
       "line 2: a.csv is run again: a.csv states other conditions"},
      {"another seed", table({row + ",6"}, ",seed"), "", [](const auto&) {},
       "line 2: a.csv is run again: a_summary.csv was made another way (random numbers: seed 6 expected)"},
      {"another estimator", table({row}), "--estimator expected", [](const auto&) {},
       "line 2: a.csv is run again: a_summary.csv was made another way (estimator: expected"},
      {"extra counters asked for", table({row}), "--depth-dose 10", [](const auto&) {},
       "line 2: a.csv is run again: a_summary.csv was made another way (extra_counters: 4, depth-dose every 10 cm "
       "expected)"},
      {"counter files of another run", table({row}), "",
       [](const auto& folder) { std::ofstream(folder / "a_counters.csv") << "counter\n"; },
       "line 2: a.csv is run again: a_counters.csv is of a run with extra counters"},
  };
  for (const auto& c : cases) {
    const ScratchFolder folder;
    const auto path = folder.path();
    folder.write("t.csv", table({row}));
    ASSERT_EQ(run_engine_command(path, "--sweep t.csv --quiet").exit_status, 0) << c.what;
    c.change(path);
    folder.write("t.csv", c.second_table);
    const auto again = run_engine_command(path, std::string("--sweep t.csv ") + c.second_options);
    EXPECT_EQ(again.exit_status, 0) << c.what << again.errors;
    EXPECT_NE(again.output.find(c.said), std::string::npos) << c.what << ": " << again.output;
    for (const std::string& name : run_files("a.csv")) {
      EXPECT_TRUE(std::filesystem::is_regular_file(path / name)) << c.what << ": " << name;
    }
    // The summary's row states the conditions of the files it was made from, whose summary
    // states the seed and estimator asked for.
    const std::string summary = read_file(path / "sweep_summary.csv");
    const bool at_80 = c.second_table.find("\n80,") != std::string::npos;
    EXPECT_EQ(summary.find(std::string("\n2,a.csv,") + (at_80 ? "80.0000," : "150.000,")), summary.find('\n'))
        << c.what << ": " << summary;
    const std::string a_summary = read_file(path / "a_summary.csv");
    EXPECT_NE(a_summary.find(c.second_table.find(",6\n") != std::string::npos ? "seed 6" : "fixed sequence"),
              std::string::npos)
        << c.what;
    const std::string options = c.second_options;
    EXPECT_EQ(a_summary.find("estimator: expected") != std::string::npos, options.find("expected") != std::string::npos)
        << c.what;
    EXPECT_EQ(a_summary.find("extra_counters: 4") != std::string::npos,
              options.find("--depth-dose") != std::string::npos)
        << c.what;
    EXPECT_EQ(std::filesystem::exists(path / "a_counters.csv"), options.find("--depth-dose") != std::string::npos)
        << c.what;
  }
}

// The disc fills up while a row's files are written: the row is reported, the files of its
// earlier run stay as they were, the rows before and after it are written, and the summary
// carries only rows whose files are their own.
TEST(SweepRunner, ADiscFullInTheMiddleLeavesTheEarlierRunOfThatRow) {
  const ScratchFolder folder;
  const auto path = folder.path();
  // An earlier sweep wrote b.csv at 80 kV; the table now asks for 90 kV.
  folder.write("t.csv", table({"80,12,2.5,2,0,10,100,2,1,1,b.csv"}));
  ASSERT_EQ(run_engine_command(path, "--sweep t.csv --quiet").exit_status, 0);
  std::filesystem::remove(path / "sweep_summary.csv");
  const auto earlier = files_of(path);
  folder.write("t.csv", table({"150,12,2.5,2,0.2,10,100,2,1,1,a.csv", "90,12,2.5,2,0,10,100,2,1,1,b.csv",
                               "100,12,2.5,2,0,10,100,2,1,1,c.csv"}));
  const drevik::testing::CapturedStream err;
  Console console(nullptr, nullptr, Charset::Utf8);
  Console errors(err.file(), nullptr, Charset::Utf8);
  EngineOptions options;
  options.sweep_table = path / "t.csv";
  ProcessGroup one_process;
  const auto working_folder = std::filesystem::current_path();
  std::filesystem::current_path(path);
  int status = 0;
  {
    // Rows run one after the other, each writing its companions, then its results file:
    // a.csv's first, then b.csv's, whose second write (its summary) fails.
    const auto per_run = static_cast<int>(run_files("a.csv").size());
    const drevik::testing::FailingDisk disk(per_run + 2, per_run + 2);
    status = run_sweep(options, console, errors, one_process);
  }
  std::filesystem::current_path(working_folder);
  const std::string said = err.text();
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find("b_summary.csv: cannot write the file: " + std::string(std::strerror(ENOSPC)) +
                      " (sweep line 3); the row was skipped and left no file."),
            std::string::npos)
      << said;
  auto after = files_of(path);
  for (const auto& [name, bytes] : earlier) EXPECT_EQ(after[name], bytes) << name;
  for (const char* run : {"a.csv", "c.csv"}) {
    for (const std::string& written : run_files(run)) EXPECT_TRUE(after.count(written) == 1) << written;
  }
  EXPECT_EQ(summary_names(path), (std::vector<std::string>{"a.csv", "c.csv"})) << said;
}

// The same on a real file system that fills up: a small tmpfs, mounted in a mount namespace of
// its own (needs root, as in CI; skipped where the system does not allow it). A sweep, then a
// single run, each write more than is free: the earlier run's files stay byte for byte.
TEST(SweepRunner, ASmallFileSystemThatFillsUpKeepsTheEarlierRun) {
  if (std::system("unshare --mount --propagation private true > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no mount namespace here (needs root)";
  }
  const ScratchFolder folder;
  const auto path = folder.path();
  std::filesystem::create_directories(path / "start");
  std::filesystem::create_directories(path / "mount");
  std::filesystem::create_directories(path / "after");
  // The earlier run: b.csv at 140 kV, about 80 kB with its companions.
  folder.write("start/B2F.dat", drevik::testing::default_conditions("b.csv", "0000000100.").replace(0, 6, "0140.0"));
  ASSERT_EQ(run_engine_command(path / "start", "--quiet").exit_status, 0);
  const auto earlier = files_of(path / "start");
  // Now a at 20 kV (about 14 kB) fits, b at 150 kV (about 85 kB) does not.
  folder.write("start/t.csv", table({"20,12,2.5,2,0,10,100,2,1,1,a.csv", "150,12,2.5,2,0.2,10,100,2,1,1,b.csv"}));
  folder.write("start/B2F.dat", drevik::testing::default_conditions("b.csv", "0000000100."));
  const std::string engine = DREVIK_ENGINE_PATH;
  const std::string script = "mount -t tmpfs -o size=152k tmpfs '" + (path / "mount").string() + "' && cp -a '" +
                             (path / "start").string() + "/.' '" + (path / "mount").string() + "/' && cd '" +
                             (path / "mount").string() + "' && { '" + engine +
                             "' --sweep t.csv --quiet 2> ../sweep.err; echo \\$? > ../sweep.status; '" + engine +
                             "' --quiet --seed 2 2> ../single.err; echo \\$? > ../single.status; cp -a . ../after/; }";
  ASSERT_EQ(std::system(("unshare --mount --propagation private sh -c \"" + script + "\"").c_str()), 0);
  EXPECT_EQ(read_file(path / "sweep.status"), "1\n");
  const std::string no_space = std::strerror(ENOSPC);
  EXPECT_NE(read_file(path / "sweep.err").find(no_space + " (sweep line 3); the row was skipped and left no file."),
            std::string::npos)
      << read_file(path / "sweep.err");
  EXPECT_EQ(read_file(path / "single.status"), "1\n");
  EXPECT_NE(read_file(path / "single.err").find(no_space), std::string::npos) << read_file(path / "single.err");
  const auto after = files_of(path / "after");
  for (const auto& [name, bytes] : earlier) {
    if (name != "B2F.dat") {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  EXPECT_TRUE(after.count("a.csv") == 1 && after.count("a_summary.csv") == 1);
  EXPECT_EQ(summary_names(path / "after"), (std::vector<std::string>{"a.csv"}));
  for (const auto& [name, bytes] : after) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

}  // namespace
}  // namespace drevik
