// The character set of the console and of B2F.dat: UTF-8, or Shift-JIS (code page 932)
// where the locale's character set is Shift-JIS. The program's own texts are UTF-8 and are
// converted on their way out; names read from files are cut only at whole characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drevik {

enum class Charset { Utf8, ShiftJis };

// Takes the locale from the environment; Shift-JIS where its character set is
// Shift-JIS / CP932, UTF-8 otherwise (also under C/POSIX).
Charset detect_console_charset();

// Conversions between the program's UTF-8 texts and the console's character set.
// A character the target set lacks becomes '?'.
std::string utf8_to_charset(std::string_view utf8, Charset charset);
std::string charset_to_utf8(std::string_view bytes, Charset charset);

// The longest prefix of at most max_bytes bytes that ends on a whole character.
std::size_t whole_character_prefix(std::string_view bytes, std::size_t max_bytes, Charset charset);

}  // namespace drevik
