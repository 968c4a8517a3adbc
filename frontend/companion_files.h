// The files the engine writes beside a results file "run1.csv": "run1_sigma.csv" (one standard
// deviation for every count, laid out like the results file) and "run1_summary.csv" (per-depth
// sums, ratio and mean energies with their uncertainties); and the same summary computed from
// the counts alone, for results files that have no companions.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "beam_file.h"
#include "drevik_common.h"
#include "file_names.h"
#include "results_reader.h"
#include "run_conditions_facts.h"

namespace velmora {

// The companion of a results file (common/file_names.h): its name without the ".csv" ending (any
// case), then the suffix (drevik::common::kSigmaSuffix, kSummarySuffix).
QString companion_path(const QString& results_path, std::string_view suffix);

// Whether a file name is that of a companion file ("_sigma.csv" or "_summary.csv", any case).
bool is_companion_file_name(const QString& file_name);

// The standard deviations beside a results file. Returns nullptr with an empty *problem when
// there is no such file, and nullptr with the reason when it is not the results file's own: it
// cannot be read as a results file, states other condition lines, has another row count, or
// holds a field that is no standard uncertainty (not a number from 0 to max_standard_deviation).
std::unique_ptr<ResultsFileContent> read_sigma_file(const QString& path, const ResultsFileContent& results,
                                                    QString* problem);

// The largest standard uncertainty of a count taken: 2^53, the most histories a run may
// start; a count's uncertainty stays far below (it grows with the square root of the
// histories). A larger value is no uncertainty of a run, and a band drawn from it is nonsense.
inline constexpr double max_standard_deviation = drevik::common::kMaxRunHistories;

// A value with its standard uncertainty; either may be undefined (the ratio without primaries,
// a mean energy without counts, an empty field of the summary file).
struct Measured {
  std::optional<double> value;
  std::optional<double> sd;
};

struct SummaryRow {
  int depth_cm = 0;
  Measured primary, scatter, total, scatter_to_primary, mean_kev_primary, mean_kev_scatter, mean_kev_total;
  // Microgray for the run (air kerma, the phantom material's dose) and the air kerma's
  // scatter-to-primary ratio; undefined where the summary has no such columns.
  Measured air_kerma_primary, air_kerma_scatter, air_kerma_total, dose_primary, dose_scatter, dose_total,
      kerma_scatter_to_primary;
};

// The beam file's quantities, in the order of drevik::common::kBeamQuantities.
struct BeamTable {
  std::array<Measured, drevik::common::kBeamQuantities.size()> quantities{};
};

struct SummaryTable {
  std::array<SummaryRow, drevik::common::kDepthCount> rows{};
  std::optional<BeamTable> beam;  // from <name>_beam.csv, when there is one

  // Whether the rows carry dose and air kerma (summaries of older engines do not).
  [[nodiscard]] bool has_dosimetry() const { return rows[0].dose_total.value.has_value(); }
};

// A value as a percentage of a reference value (a depth's dose of the 0 cm dose). The
// uncertainty propagates both as if independent (the summary holds no covariance between
// counters), to first order.
Measured percent_of(const Measured& value, const Measured& reference);

// Reads a beam file through the shared reader (common/beam_file.h). Returns nothing with an
// empty *problem when there is no such file, and nothing with the reason (file, line, what was
// expected) when it cannot be read.
std::optional<BeamTable> read_beam_file(const QString& path, QString* problem);

// Reads a summary file through the shared reader (common/summary_file.h): lines starting with
// '#', the heading line, then one row per depth in the order 0, 2, 5, 10, 15, 20 cm. On failure
// returns nothing and the reason (file, line, what was expected) in *problem. With `results`,
// the summary must also be that results file's own: its "# condition:" lines the results file's
// condition lines, and its primary, scatter and total counts the sums of the results file's
// columns (to the rounding of the fields), which a run of other conditions, another seed or
// another estimator does not give.
std::optional<SummaryTable> read_summary_file(const QString& path, QString* problem,
                                              const ResultsFileContent* results = nullptr);

// The summary from the loaded counts: sums over the rows, the scatter-to-primary ratio and the
// count-weighted mean energies (row n stands for n x 0.5 keV). Uncertainties treat every bin
// count as an independent Poisson count: sd(sum) = sqrt(sum), and for the ratio and the means
// first-order error propagation (see summary_from_counts in the .cpp).
SummaryTable summary_from_counts(const LoadedResults& data);

// Tab-separated text: the summary file's heading names (with the dosimetry columns when the
// table has them), then one line per depth; with a beam, a blank line, then the beam file's
// heading and its rows. An undefined value is an empty field. Lines end with '\n'.
QString summary_tab_text(const SummaryTable& table);

// "value ± sd" for display: the uncertainty to two significant digits, the value to the same
// decimal place; in powers of ten (at most twelve significant digits) where that place lies
// beyond six decimals or the numbers reach 1e12; "–" when the value is undefined.
QString format_measured(const Measured& measured);

}  // namespace velmora
