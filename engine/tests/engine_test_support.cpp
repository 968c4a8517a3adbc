/*
 * Support for engine tests. It provides a scratch temporary folder removed on destruction, a
 * once-loaded copy of the committed energy absorption data, and FailingDisk, which swaps in write
 * and rename replacements that fail chosen calls and restores the previous ones when destroyed.
 * The engine binary is run through the shell, with files standing in for its standard streams.
 * Text helpers read files, build input conditions and strip run-dependent lines from summaries.
 * FailingDisk's plan is one file-level variable that all instances share.
 */
#include "engine_test_support.h"

#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "io/atomic_file.h"
#include "io/data_files.h"

namespace drevik::testing {

ScratchFolder::ScratchFolder() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  // Draws random names until one does not exist yet.
  do {
    path_ = base / ("drevik-test-" + std::to_string(device()));
  } while (std::filesystem::exists(path_));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

const EnergyAbsorptionData& committed_energy_absorption() {
  // A function-local static, so the file is loaded once, on first use.
  static const EnergyAbsorptionData data = [] {
    EnergyAbsorptionData loaded;
    load_energy_absorption_data(std::filesystem::path(DREVIK_SOURCE_DATA_DIR) / kEnergyAbsorptionFileName, loaded);
    return loaded;
  }();
  return data;
}

void ScratchFolder::copy_data_file(const std::string& name) const {
  std::filesystem::copy_file(std::filesystem::path(DREVIK_SOURCE_DATA_DIR) / name, path_ / name,
                             std::filesystem::copy_options::overwrite_existing);
}

namespace {

struct FailingDiskPlan {
  int first_failing_write = 0;
  int last_failing_write = 0;
  int failing_rename = 0;
  int rename_error = 0;
  int writes = 0;
  int renames = 0;
  FileSystemCalls former{};
};
// Counts calls from 1; the counters are zeroed by each FailingDisk.
FailingDiskPlan failing_disk;

ssize_t failing_write(int descriptor, const void* bytes, std::size_t count) {
  const int call = ++failing_disk.writes;
  // With a plan of (3, 4), writes 3 and 4 fail with ENOSPC and the others pass through.
  if (call >= failing_disk.first_failing_write && call <= failing_disk.last_failing_write) {
    errno = ENOSPC;
    return -1;
  }
  return failing_disk.former.write(descriptor, bytes, count);
}

int failing_rename(const char* from, const char* to) {
  // Counting starts at 1, so a failing_rename of 0 never fails.
  if (++failing_disk.renames == failing_disk.failing_rename) {
    errno = failing_disk.rename_error;
    return -1;
  }
  return failing_disk.former.rename(from, to);
}

}  // namespace

FailingDisk::FailingDisk(int first_failing_write, int last_failing_write, int failing_rename, int rename_error) {
  // A first failing write of 0 or less becomes 1 << 30, so no write fails in practice. The calls
  // being replaced are kept as former for the destructor and for passing through.
  failing_disk = {first_failing_write > 0 ? first_failing_write : 1 << 30,
                  last_failing_write,
                  failing_rename,
                  rename_error,
                  0,
                  0,
                  set_file_system_calls({failing_write, drevik::testing::failing_rename})};
}

FailingDisk::~FailingDisk() { set_file_system_calls(failing_disk.former); }

int FailingDisk::writes() { return failing_disk.writes; }

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_read_only(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

CapturedStream::CapturedStream() : file_(std::tmpfile()) {}

CapturedStream::~CapturedStream() { std::fclose(file_); }

std::string CapturedStream::text() const {
  // Flushes buffered output so the reads see it, and rewinds to read from the start.
  std::fflush(file_);
  std::string text;
  std::rewind(file_);
  char buffer[4096];
  for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, got);
  return text;
}

EngineRun run_engine_program(const std::filesystem::path& folder, const std::string& input,
                             const std::string& environment, const std::string& arguments) {
  const auto input_file = folder / ".stdin";
  const auto output_file = folder / ".stdout";
  {
    std::ofstream out(input_file, std::ios::binary);
    out << input;
  }
  // Runs in the folder with the given environment assignments. Standard output and errors are
  // merged into .stdout, and stdin comes from .stdin.
  const std::string command = "cd '" + folder.string() + "' && env " + environment + " '" + DREVIK_ENGINE_PATH + "' " +
                              arguments + " < .stdin > .stdout 2>&1";
  const int status = std::system(command.c_str());
  EngineRun run;
  // A run ended by a signal reports -1.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = read_file(output_file);
  std::filesystem::remove(input_file);
  std::filesystem::remove(output_file);
  return run;
}

EngineCommandRun run_engine_command(const std::filesystem::path& folder, const std::string& arguments,
                                    const std::string& environment, const std::string& launcher) {
  // The launcher is put directly before the quoted path, so a non-empty one needs its own trailing
  // space. Errors go to a separate .stderr.
  const std::string command = "cd '" + folder.string() + "' && env " + environment + " " + launcher + "'" +
                              DREVIK_ENGINE_PATH + "' " + arguments + " < /dev/null > .stdout 2> .stderr";
  const int status = std::system(command.c_str());
  EngineCommandRun run;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = read_file(folder / ".stdout");
  run.errors = read_file(folder / ".stderr");
  std::filesystem::remove(folder / ".stdout");
  std::filesystem::remove(folder / ".stderr");
  return run;
}

// Drops the cpu_seconds lines and the two title lines, so output can be compared across runs.
// Every kept line ends in a newline, even the last.
std::string summary_data(const std::string& text) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const bool title = line.rfind("# Per-depth summary of", 0) == 0 || line.rfind("# Counter summary of", 0) == 0;
    if (line.rfind("# cpu_seconds", 0) != 0 && !title) kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

std::string default_conditions(const std::string& name_line, const std::string& fluence_line) {
  // Fixed conditions, each line ending in CRLF, with the caller's fluence and name lines put in
  // their places.
  return "0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n" + fluence_line + "\r\n02\r\n01\r\n01\r\n" +
         name_line + "\r\n";
}

// True when any entry's name contains ".tmp-".
bool has_temporary_file(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) return true;
  }
  return false;
}

}  // namespace drevik::testing
