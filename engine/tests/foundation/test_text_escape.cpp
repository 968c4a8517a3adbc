// Untrusted bytes on the terminal: what is escaped, what is kept, and the messages of the
// engine's one error type.
#include <gtest/gtest.h>

#include <string>

#include "foundation/errors.h"
#include "foundation/text_escape.h"

namespace drevik {
namespace {

// Controls (C0, C1, delete) and any byte outside well-formed UTF-8 (overlong forms, surrogates,
// code points past U+10FFFF, cut sequences, lone continuation bytes, Shift-JIS) become \xHH per
// byte, while well-formed printable characters of any length pass through unchanged.
TEST(EscapedForTerminal, EscapesWhatATerminalActsOnAndKeepsText) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"printable ASCII", "run1.csv, 150 kV ~ \\", "run1.csv, 150 kV ~ \\"},
      {"clear screen", "\x1b[2J150", "\\x1b[2J150"},
      {"window title and bell", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"NUL", "a\0b.csv"s, "a\\x00b.csv"},
      {"tab, line feed, carriage return, delete", "\t\n\r\x7f", "\\x09\\x0a\\x0d\\x7f"},
      {"Japanese UTF-8", "計算結果.csv", "計算結果.csv"},
      {"four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"C1 control sequence introducer U+009B",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"first character after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
      {"lone continuation byte",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut at the end", "ab\xe3\x81", "ab\\xe3\\x81"},
      {"Shift-JIS bytes", "\x82\xa0", "\\x82\\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_for_terminal(c.bytes), c.shown) << c.what;
}

TEST(InputErrorMessage, ShowsUntrustedBytesEscapedAndKeepsTheReason) {
  using namespace std::string_literals;
  const InputError nul_in_name("a\0b.csv"s, 0, "cannot write the results file: File too large");
  EXPECT_EQ(std::string(nul_in_name.what()), "a\\x00b.csv: cannot write the results file: File too large");
  // Only what() is escaped: file() keeps the raw bytes, NUL included, so the exact name can still
  // be used.
  EXPECT_EQ(nul_in_name.file(), "a\0b.csv"s);  // the file itself as given
  // The reason's text is escaped as well, not just the file name.
  const InputError echoed("B2F.dat", 1, "expected the tube voltage in kV, found \"\x1b[2J\x07\"");
  EXPECT_EQ(std::string(echoed.what()), "B2F.dat, line 1: expected the tube voltage in kV, found \"\\x1b[2J\\x07\"");
}

}  // namespace
}  // namespace drevik
