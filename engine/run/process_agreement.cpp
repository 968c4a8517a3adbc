/*
 * Turns what this process read into one string and checks that every process holds the same one.
 * inputs_read appends each given file, then each data file, as name, byte count and content.
 * same_inputs_everywhere then broadcasts rank 0's string and takes a minimum over the ranks that
 * differ. Both of its calls are collective, so every process must reach them in the same order.
 */
#include "run/process_agreement.h"

#include "io/data_files.h"
#include "io/input_file.h"
#include "run/failures.h"

namespace drevik {

std::string inputs_read(const std::vector<std::filesystem::path>& files, const std::string& more) {
  // The data files are a few hundred kilobytes; a sweep table of a million rows some tens of
  // megabytes.
  constexpr std::size_t kMaxComparedBytes = std::size_t{1} << 30;
  std::vector<std::filesystem::path> all = files;
  for (const char* name : kDataFileNames) {
    try {
      all.push_back(locate_data_file(name));
    } catch (const InputError&) {
      // A missing data file is recorded rather than thrown, so this process still reaches the
      // collective comparison.
      all.emplace_back(std::string("(missing) ") + name);
    }
  }
  std::string read;
  for (const std::filesystem::path& file : all) {
    std::string text;
    std::string problem;
    if (!read_regular_file(file, kMaxComparedBytes, text, problem)) text = "(" + problem + ")";
    // The length prefix keeps file boundaries apart: file a holding xy adds "a 2\nxy".
    read += file.filename().string() + ' ' + std::to_string(text.size()) + '\n' + text;
  }
  return read + more;
}

bool same_inputs_everywhere(ProcessGroup& group, const std::string& read, const std::string& what, Console& errors) {
  // One process skips both collective calls.
  if (group.size() <= 1) return true;
  const bool differs = group.first_process_bytes(read) != read;
  const int first = group.first_failing_rank(differs);
  if (first < 0) return true;
  // Only rank 0 prints, so the message appears once.
  if (group.rank() == 0) {
    print_error(errors, InputError(what, 0,
                                   "process " + std::to_string(first) + " of " + std::to_string(group.size()) +
                                       " read other run conditions, data files or options than process 0 (another "
                                       "working folder, or an older copy of a file on its machine); expected every "
                                       "process to read the same"));
  }
  return false;
}

}  // namespace drevik
