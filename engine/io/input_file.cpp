#include "io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace drevik {

std::ifstream open_regular_input(const std::filesystem::path& path, std::string& problem) {
  problem.clear();
  // Opening a FIFO for reading would wait for a writer: O_NONBLOCK returns at once.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    problem = "missing or unreadable";
    return {};
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem =
        S_ISDIR(status.st_mode) ? "a folder, not a file" : "not a regular file; a FIFO, socket or device is never read";
    close(descriptor);
    return {};
  }
  // The stream opens the very file checked, through the descriptor's name in /proc; where
  // there is no /proc, by its own name.
  std::ifstream stream("/proc/self/fd/" + std::to_string(descriptor), std::ios::binary);
  if (!stream.is_open()) stream.open(path, std::ios::binary);
  close(descriptor);
  if (!stream.is_open()) problem = "missing or unreadable";
  return stream;
}

bool read_regular_file(const std::filesystem::path& path, std::size_t max_bytes, std::string& text,
                       std::string& problem) {
  std::ifstream stream = open_regular_input(path, problem);
  if (!problem.empty()) return false;
  text.clear();
  char buffer[65536];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
    if (text.size() + static_cast<std::size_t>(stream.gcount()) > max_bytes) {
      problem = "larger than " + std::to_string(max_bytes) + " bytes";
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(stream.gcount()));
  }
  return true;
}

}  // namespace drevik
