#include "engine_test_support.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "io/data_files.h"

namespace drevik::testing {

ScratchFolder::ScratchFolder() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  do {
    path_ = base / ("drevik-test-" + std::to_string(device()));
  } while (std::filesystem::exists(path_));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

const EnergyAbsorptionData& committed_energy_absorption() {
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

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

EngineRun run_engine_program(const std::filesystem::path& folder, const std::string& input,
                             const std::string& environment) {
  const auto input_file = folder / ".stdin";
  const auto output_file = folder / ".stdout";
  {
    std::ofstream out(input_file, std::ios::binary);
    out << input;
  }
  const std::string command =
      "cd '" + folder.string() + "' && env " + environment + " '" + DREVIK_ENGINE_PATH + "' < .stdin > .stdout 2>&1";
  const int status = std::system(command.c_str());
  EngineRun run;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = read_file(output_file);
  std::filesystem::remove(input_file);
  std::filesystem::remove(output_file);
  return run;
}

EngineCommandRun run_engine_command(const std::filesystem::path& folder, const std::string& arguments,
                                    const std::string& environment, const std::string& launcher) {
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
  return "0150.0\r\n12.000\r\n02.500\r\n02.000\r\n00.200\r\n0010.0\r\n" + fluence_line + "\r\n02\r\n01\r\n01\r\n" +
         name_line + "\r\n";
}

bool has_temporary_file(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) return true;
  }
  return false;
}

}  // namespace drevik::testing
