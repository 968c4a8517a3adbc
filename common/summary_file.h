// The per-depth summary "<name>_summary.csv" that the engine writes beside a results file:
// '#' lines describing the run, a heading line naming the columns, then one row per depth.
// Its columns, and the one reader of it that the sweep and the viewer use.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drevik::common {

// The summary's columns, in order. Columns added later come after these; a reader finds
// every column by its name.
inline constexpr std::array<std::string_view, 15> kSummaryColumns = {"depth_cm",
                                                                     "primary",
                                                                     "primary_sd",
                                                                     "scatter",
                                                                     "scatter_sd",
                                                                     "total",
                                                                     "total_sd",
                                                                     "scatter_to_primary",
                                                                     "scatter_to_primary_sd",
                                                                     "mean_kev_primary",
                                                                     "mean_kev_primary_sd",
                                                                     "mean_kev_scatter",
                                                                     "mean_kev_scatter_sd",
                                                                     "mean_kev_total",
                                                                     "mean_kev_total_sd"};

// The '#' lines that state the run's condition lines: "# condition:" then the line as the
// results file has it.
inline constexpr std::string_view kSummaryConditionKey = "condition:";

// The dosimetry columns, written after kSummaryColumns in this order (microgray for the run's
// simulated fluence; the ratio is that of the air kerma). Summaries written before they were
// added have none of them, so a reader finds them by name and takes them as optional.
inline constexpr std::array<std::string_view, 14> kSummaryDosimetryColumns = {
    "air_kerma_primary_ugy",    "air_kerma_primary_ugy_sd",   "air_kerma_scatter_ugy", "air_kerma_scatter_ugy_sd",
    "air_kerma_total_ugy",      "air_kerma_total_ugy_sd",     "dose_primary_ugy",      "dose_primary_ugy_sd",
    "dose_scatter_ugy",         "dose_scatter_ugy_sd",        "dose_total_ugy",        "dose_total_ugy_sd",
    "kerma_scatter_to_primary", "kerma_scatter_to_primary_sd"};

// The counters' summary "<name>_counters_summary.csv", beside the results file of a run with
// counters of its own: '#' lines describing the run, a heading line, then one row per counter:
// its name and place (these columns), then the per-depth summary's columns after depth_cm,
// the dosimetry columns included, in their order.
inline constexpr std::array<std::string_view, 5> kCounterPlaceColumns = {"counter", "x_cm", "y_cm", "depth_cm",
                                                                         "radius_cm"};
// The counters' spectra "<name>_counters.csv": a heading line with these columns, then one
// row per counter and energy bin (kev the bin's label), counts and standard uncertainties.
inline constexpr std::array<std::string_view, 11> kCounterSpectraColumns = {
    "counter",    "x_cm",    "y_cm",       "depth_cm", "kev",     "primary",
    "primary_sd", "scatter", "scatter_sd", "total",    "total_sd"};

// A summary file as read: its '#' lines (without the "# "), its columns and its rows of
// values, an empty field being a value that is undefined (a ratio without primaries).
struct SummaryFileTable {
  std::vector<std::string> comments;
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<double>>> rows;
  std::vector<std::string> row_lines;  // each row as written, without its line end
  // In a counters' summary, each row's counter name (its value in rows is empty).
  std::vector<std::string> row_names;

  // The place of a column in the heading, if it is there.
  [[nodiscard]] std::optional<std::size_t> column_index(std::string_view name) const;
  // The value of a '#' line "key: value" (the first with that key), if there is one.
  [[nodiscard]] std::optional<std::string> comment_value(std::string_view key) const;
};

// The fields of a comma-separated line, each without the blanks and tabs around it (and a CR
// at the line's end).
std::vector<std::string_view> comma_separated_fields(std::string_view line);

// Reads the text of a summary file: '#' lines, then a heading line that starts with the
// columns of kSummaryColumns in their order (more may follow), then rows of as many fields,
// each empty or a finite number; blank lines at the end are ignored. Lines may end with
// CR LF. On failure: nothing, and in *problem the line and what was expected there
// ("line 9: expected 15 comma-separated fields, found 3").
std::optional<SummaryFileTable> parse_summary_text(std::string_view text, std::string* problem);

// Reads the text of a counters' summary alike: a heading line that starts with the columns of
// kCounterPlaceColumns and then those of kSummaryColumns after depth_cm; a row's first field
// is the counter's name (not empty, no double quote), every other field empty or a number.
std::optional<SummaryFileTable> parse_counters_summary_text(std::string_view text, std::string* problem);

// The heading a counters' summary starts with.
std::vector<std::string_view> counters_summary_leading_columns();

}  // namespace drevik::common
