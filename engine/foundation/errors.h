// The engine's error types. Each names the file, the line (0 where no line applies) and
// what was expected or what went wrong; only the driver turns one into a console message
// and an exit status. The message shows the file name and the text with every byte a
// terminal could act on escaped (text_escape.h), so bytes taken from a file reach the
// terminal as text and a NUL byte cannot cut the message short.
//
// - InputError: a file or value the run cannot use (run conditions, data files, sweep
//   tables): the user mends the input.
// - WriteError: a file that could not be written (disk full, no permission, a folder of that
//   name): nothing half-written is left.
// - SamplingStalled (physics/scattering_samplers.h): a sampler that gave up, which points at
//   scattering rows no run can sample.
#pragma once

#include <stdexcept>
#include <string>

#include "foundation/text_escape.h"

namespace drevik {

class EngineError : public std::runtime_error {
 public:
  EngineError(std::string file, int line, const std::string& what)
      : std::runtime_error(compose(file, line, what)),
        file_(std::move(file)),
        line_(line),
        reason_(escaped_for_terminal(what)) {}

  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] int line() const { return line_; }
  // What went wrong or was expected, without the file and the line (escaped like what()).
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  static std::string compose(const std::string& file, int line, const std::string& what) {
    std::string text = escaped_for_terminal(file);
    if (line > 0) text += ", line " + std::to_string(line);
    return text + ": " + escaped_for_terminal(what);
  }
  std::string file_;
  int line_;
  std::string reason_;
};

class InputError : public EngineError {
 public:
  using EngineError::EngineError;
};

class WriteError : public EngineError {
 public:
  WriteError(std::string file, const std::string& what) : EngineError(std::move(file), 0, what) {}
};

}  // namespace drevik
