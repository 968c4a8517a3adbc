/*
 * Writes UTF-8 text to an optional output stream in the console's character set, either as whole
 * lines or as one status line that keeps overwriting itself. It also waits for Enter on an
 * optional input stream and reads the local time of day. A null stream makes the matching calls do
 * nothing.
 */
#include "run/console.h"

#include <unistd.h>

#include <ctime>
#include <string>

namespace drevik {

void Console::line(std::string_view utf8_text) {
  if (out_ == nullptr) return;
  const std::string text = utf8_to_charset(utf8_text, charset_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void Console::status(std::string_view utf8_text) {
  if (out_ == nullptr) return;
  // "\r" returns to the start of the line, and the ANSI sequence ESC[K erases whatever a longer
  // earlier status left to the right of the new text.
  const std::string text = "\r" + utf8_to_charset(utf8_text, charset_) + "\x1b[K";
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void Console::finish_status() {
  if (out_ == nullptr) return;
  std::fputc('\n', out_);
  std::fflush(out_);
}

bool Console::is_terminal() const { return out_ != nullptr && isatty(fileno(out_)) != 0; }

void Console::wait_for_enter() {
  if (in_ == nullptr) return;
  int c = 0;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') {
  }
}

ClockTime read_wall_clock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace drevik
