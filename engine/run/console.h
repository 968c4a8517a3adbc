// The console: lines in the locale's character set, the Enter waits, the wall clock.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/charset.h"

namespace drevik {

class Console {
 public:
  // out may be null for a silent console (the benchmark); in may be null for no waits.
  Console(std::FILE* out, std::FILE* in, Charset charset) : out_(out), in_(in), charset_(charset) {}

  // Writes one line given in UTF-8, converted to the console's character set.
  void line(std::string_view utf8_text);
  // Replaces the current line of a terminal by the text (no line end): an updating
  // progress line. finish_status ends it.
  void status(std::string_view utf8_text);
  void finish_status();
  // Waits until Enter; what was typed is ignored, end of input counts as Enter.
  void wait_for_enter();
  // Whether the output goes to a terminal.
  [[nodiscard]] bool is_terminal() const;
  [[nodiscard]] Charset charset() const { return charset_; }

 private:
  std::FILE* out_;
  std::FILE* in_;
  Charset charset_;
};

// The local time of day.
struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
};
ClockTime read_wall_clock();

}  // namespace drevik
