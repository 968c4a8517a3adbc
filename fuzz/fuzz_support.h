// Shared pieces of the fuzz targets: a finding is reported by aborting, which libFuzzer
// records together with the input that caused it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// Stops the run with a message when an invariant does not hold.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Whether the text holds a byte a terminal could act on (what messages must never carry).
inline bool has_control_byte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20U || byte == 0x7FU) return true;
  }
  return false;
}

namespace detail {

// A file of this process, in memory where /dev/shm exists.
inline std::string input_path(const std::string& suffix) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/drevik-fuzz-" + std::to_string(getpid()) + suffix;
}

inline void write_input(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace detail

// The input written to a file of this process, for readers that take a path. The same file
// is rewritten for every input.
inline const std::string& input_file(std::string_view contents, const char* suffix) {
  static const std::string path = detail::input_path(suffix);
  detail::write_input(path, contents);
  return path;
}

// A second such file, for inputs made of two files.
inline const std::string& second_input_file(std::string_view contents, const char* suffix) {
  static const std::string path = detail::input_path(std::string("-second") + suffix);
  detail::write_input(path, contents);
  return path;
}

// Removes the input file when the process ends.
struct InputFileRemover {
  const std::string* path = nullptr;
  ~InputFileRemover() {
    if (path != nullptr) std::remove(path->c_str());
  }
};

}  // namespace fuzz
