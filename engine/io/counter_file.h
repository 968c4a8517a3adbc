// Counter files: the counters a run adds to the six on the beam axis, as a CSV table. '#'
// comment lines and blank lines anywhere; a heading naming the columns name, x_cm, y_cm and
// depth_cm, and optionally radius_cm, in any order; then one counter a line, its name and its
// centre in cm (x and y across the beam, depth below the entrance surface) and its radius in
// cm (empty or no column: 0.5 cm, as the six). Blanks around the fields are ignored; lines may
// end with CR LF; a UTF-8 byte-order mark at the start is skipped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "transport/counter_set.h"

namespace drevik {

// The largest counter file read: far more than kMaxExtraCounters lines of any sensible length.
constexpr std::size_t kMaxCounterFileBytes = 4 * 1024 * 1024;

// Reads a counter file: only a regular file of at most kMaxCounterFileBytes. Throws InputError
// naming the file (as given), the line and what was expected: a file that cannot be read, a
// heading without the columns or with an unknown one, a line without as many fields, a field
// that is not a number, a counter that counter_problem refuses, a name given twice, more than
// kMaxExtraCounters counters, or none at all.
CounterList read_counter_file(const std::filesystem::path& file);

// The same from the file's text; `name` is the file named in errors.
CounterList parse_counter_text(std::string_view text, const std::string& name);

}  // namespace drevik
