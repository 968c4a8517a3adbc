// Helpers shared by the engine's tests: scratch folders and running the engine.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "physics/energy_absorption.h"

namespace drevik::testing {

// The committed mu_en.dat, loaded once.
const EnergyAbsorptionData& committed_energy_absorption();

// A fresh, empty folder under the system's temporary folder, removed on destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes a file in the folder, bytes as given.
  void write(const std::string& name, const std::string& bytes) const;
  // Copies data/<name> (the committed data files) into the folder.
  void copy_data_file(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// While it lives, the engine's writes fail as on a full disc (ENOSPC) from write call number
// first_failing_write to last_failing_write (counted from 1; 0: none fails), and rename call
// number failing_rename fails with rename_error. The calls are counted from its start.
class FailingDisk {
 public:
  explicit FailingDisk(int first_failing_write, int last_failing_write = 1 << 30, int failing_rename = 0,
                       int rename_error = 0);
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;
  // How many write calls were made (the failing ones included).
  [[nodiscard]] static int writes();
};

struct EngineRun {
  int exit_status = -1;
  std::string output;  // what the engine wrote on its console (stdout and stderr)
};

// Runs the Drevik executable in the folder with the given standard input, environment
// assignments (for example "LC_ALL=C") and command-line arguments (put into the shell command as
// they are).
EngineRun run_engine_program(const std::filesystem::path& folder, const std::string& input = "",
                             const std::string& environment = "LC_ALL=C.UTF-8", const std::string& arguments = "");

// Runs the Drevik executable in the folder with the given command-line arguments (put
// into the shell command as they are) and no standard input; standard output and
// standard error are kept apart.
struct EngineCommandRun {
  int exit_status = -1;
  std::string output;
  std::string errors;
};
// launcher, when given, goes before the engine (for example "mpirun -np 2 ").
EngineCommandRun run_engine_command(const std::filesystem::path& folder, const std::string& arguments,
                                    const std::string& environment = "LC_ALL=C.UTF-8",
                                    const std::string& launcher = "");

std::string read_file(const std::filesystem::path& file);

// Two MPI processes for run_engine_command's launcher: mpirun as root (CI) needs to be told so;
// --oversubscribe lets two ranks share fewer cores.
inline constexpr const char* kMpirun = "mpirun --allow-run-as-root --oversubscribe -np 2 ";

// Whether the engine was built with MPI (the test program's DREVIK_WITH_MPI) and mpirun is there.
inline bool mpi_available() {
#ifdef DREVIK_WITH_MPI
  return std::system("command -v mpirun > /dev/null 2>&1") == 0;
#else
  return false;
#endif
}

// Writes a file that no one may write (mode 0444).
void write_read_only(const std::filesystem::path& file, const std::string& bytes);

// A console's stream that keeps what was written, for runs made in the test's process.
class CapturedStream {
 public:
  CapturedStream();
  ~CapturedStream();
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  [[nodiscard]] std::FILE* file() const { return file_; }
  // Everything written so far.
  [[nodiscard]] std::string text() const;

 private:
  std::FILE* file_;
};

// Whether the folder holds a temporary file of an unfinished write (".name.tmp-XXXXXX").
bool has_temporary_file(const std::filesystem::path& folder);

// A summary file (per-depth or counters') without the lines that differ between runs of the
// same numbers: its CPU time and its first line, which names the results file.
std::string summary_data(const std::string& text);

// The B2F.dat of the front end's defaults with the given name line and fluence line.
std::string default_conditions(const std::string& name_line = "run1.csv",
                               const std::string& fluence_line = "0001000000.");

}  // namespace drevik::testing
