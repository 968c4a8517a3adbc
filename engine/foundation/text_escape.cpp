/*
 * Rewrites bytes for display on a terminal: printable ASCII and well-formed UTF-8 characters are
 * copied, while C0 controls, DEL, C1 controls and each byte that does not begin a well-formed
 * character become \xhh. After a rejected byte the scan resumes at the very next byte, so one bad
 * lead byte does not swallow the bytes after it.
 */
#include "foundation/text_escape.h"

#include <cstdint>

namespace drevik {

namespace {

void append_escaped(std::string& text, unsigned char byte) {
  constexpr const char* kHexDigits = "0123456789abcdef";
  text += "\\x";
  text.push_back(kHexDigits[byte >> 4U]);
  text.push_back(kHexDigits[byte & 0x0FU]);
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The length of the well-formed UTF-8 character at the start of bytes (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 if it is not one.
std::size_t utf8_character_length(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  // Leads 0x80-0xC1 are refused here: continuation bytes, and C0 and C1, which could only start
  // overlong two-byte forms.
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
    code_point = lead & 0x1FU;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    code_point = lead & 0x0FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    code_point = lead & 0x07U;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is refused.
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
    code_point = (code_point << 6U) | (byte(i) & 0x3FU);
  }
  const bool overlong = (length == 3 && code_point < 0x800U) || (length == 4 && code_point < 0x10000U);
  const bool surrogate = code_point >= 0xD800U && code_point <= 0xDFFFU;
  if (overlong || surrogate || code_point > 0x10FFFFU) return 0;
  return length;
}

}  // namespace

std::string escaped_for_terminal(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80U) {
      // NUL, ESC and the other C0 controls, and DEL, become escapes: ESC is written "\x1b".
      if (byte < 0x20U || byte == 0x7FU) {
        append_escaped(text, byte);
      } else {
        text.push_back(static_cast<char>(byte));
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8_character_length(bytes.substr(i));
    // U+0080-U+009F are the C1 controls (0x9B is a control sequence introducer).
    const bool c1_control = length == 2 && byte == 0xC2U && static_cast<unsigned char>(bytes[i + 1]) < 0xA0U;
    if (length == 0 || c1_control) {
      append_escaped(text, byte);
      ++i;
      continue;
    }
    text.append(bytes.substr(i, length));
    i += length;
  }
  return text;
}

}  // namespace drevik
