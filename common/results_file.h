// Reading a results file "run1.csv", or its uncertainty file "run1_sigma.csv" laid out alike:
// the ten condition lines, the heading line, then rows of twenty numbers (the energy, the
// incident column, primary, scatter and total at each depth). Standard library only, so
// that every program reading results files can share it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "condition_lines.h"
#include "drevik_common.h"

namespace drevik::common {

// The numbers of a row: the energy, the incident column, then the depths' triples.
inline constexpr int kResultsRowFields = 2 + kDepthCount * kTallyKindCount;
// A row per energy bin at most.
inline constexpr int kMaxResultsRows = kEnergyBinCount;
// A results file holds about 130 kB (600 rows of about 215 bytes); a reader refuses a file
// much larger than that rather than read it.
inline constexpr std::size_t kMaxResultsFileBytes = 4 * 1024 * 1024;
// The longest condition or heading line kept; the rest of a longer line is passed over.
inline constexpr std::size_t kMaxKeptLineBytes = 4096;

struct ResultsFileTable {
  std::array<std::string, kConditionLineCount> condition_lines;  // without line ends
  std::string heading_line;
  // Row n - 1 holds bin n. A field of asterisks (a number too wide for its field when it was
  // written) is NaN.
  std::vector<std::array<double, kResultsRowFields>> rows;
};

// Reads the text of a results file as the viewer reads one: ten lines (CR, LF or CR LF end a
// line), the heading line (not looked at), then rows: a row is the next twenty fields, fields
// being ended by a comma or a line end, so blank lines between rows are passed over; the end
// of the text is looked for only before a row, and a 601st row is refused. Two things are
// stricter or looser than the viewer: every field must be a number (blanks around it
// allowed) or asterisks, where the viewer takes a field that is no number as 0; and blank
// lines after the last row end the text, where the viewer refuses them. On failure: nothing,
// and in *problem the line and what was expected there ("line 14: expected 20 numbers in the
// row of bin 3, found 7 and the end of the file").
std::optional<ResultsFileTable> parse_results_text(std::string_view text, std::string* problem);

}  // namespace drevik::common
