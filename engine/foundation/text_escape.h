// Making untrusted bytes safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace drevik {

// The text with every byte a terminal could act on written out as \xNN: the control
// bytes 0x00-0x1F and 0x7F, the C1 controls U+0080-U+009F in their UTF-8 form, and every
// byte that is no part of a well-formed UTF-8 character. Printable ASCII and well-formed
// UTF-8 characters are kept as they are, so an escaped text is still valid UTF-8.
std::string escaped_for_terminal(std::string_view bytes);

}  // namespace drevik
