// The character sets of the engine's console and of B2F.dat: UTF-8, or Shift-JIS (code
// page 932) where the locale's character set is one of its names.
#pragma once

#include <string>
#include <string_view>

namespace drevik::common {

// The name iconv converts Shift-JIS texts with (the Microsoft variant, a superset).
inline constexpr const char* kShiftJisIconvName = "CP932";

// Whether a character-set name as nl_langinfo(CODESET) gives it means Shift-JIS / CP932.
inline bool is_shift_jis_codeset(std::string_view codeset) {
  std::string name(codeset);
  for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return name == "SHIFT_JIS" || name == "SHIFT-JIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS-31J" ||
         name == "MS_KANJI" || name == "IBM-943" || name == "IBM943";
}

}  // namespace drevik::common
