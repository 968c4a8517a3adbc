/*
 * Converts text between UTF-8 and Shift-JIS with iconv, and finds byte cut points that don't split
 * a character. detect_console_charset reads the codeset of the environment's locale. The two
 * conversion functions pass UTF-8 through untouched and otherwise call convert, which replaces
 * unconvertible bytes with '?'.
 */
#include "foundation/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>

#include "charset_names.h"

namespace drevik {

namespace {

using common::kShiftJisIconvName;

bool is_shift_jis_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// iconv with '?' in place of what cannot be converted.
std::string convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // If iconv cannot open this conversion, the text is returned unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string result;
  std::string buffer(4 * text.size() + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char* out = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &out, &out_left);
    // Whatever was converted before a stop is kept; on E2BIG the loop refills the buffer from its
    // start and carries on.
    result.append(buffer.data(), buffer.size() - out_left);
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or incomplete sequence: replace one byte and go on.
      result.push_back('?');
      ++in;
      --in_left;
      // Resets the conversion state after skipping the bad byte.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return result;
}

}  // namespace

Charset detect_console_charset() {
  // nl_langinfo reports the C locale's codeset unless setlocale has taken the locale from the
  // environment first.
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && common::is_shift_jis_codeset(codeset)) return Charset::ShiftJis;
  return Charset::Utf8;
}

std::string utf8_to_charset(std::string_view utf8, Charset charset) {
  if (charset == Charset::Utf8) return std::string(utf8);
  return convert(utf8, kShiftJisIconvName, "UTF-8");
}

std::string charset_to_utf8(std::string_view bytes, Charset charset) {
  if (charset == Charset::Utf8) return std::string(bytes);
  return convert(bytes, "UTF-8", kShiftJisIconvName);
}

std::size_t whole_character_prefix(std::string_view bytes, std::size_t max_bytes, Charset charset) {
  if (bytes.size() <= max_bytes) return bytes.size();
  if (charset == Charset::Utf8) {
    std::size_t cut = max_bytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0U) == 0x80U) --cut;
    return cut;
  }
  std::size_t position = 0;
  while (position < max_bytes) {
    const std::size_t width = is_shift_jis_lead_byte(static_cast<unsigned char>(bytes[position])) ? 2 : 1;
    // A two-byte character that would end past max_bytes is left out: with max_bytes 3 and a lead
    // byte at 2, the result is 2.
    if (position + width > max_bytes) break;
    position += width;
  }
  return position;
}

}  // namespace drevik
