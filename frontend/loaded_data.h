// What the last full read loaded, for the whole program: the rows of the results file, and what came
// beside the results file (its standard deviations, its summary, its beam file and the summary of
// its counters).
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "chart_content.h"
#include "companion_files.h"
#include "counter_table.h"
#include "results_reader.h"

namespace velmora {

struct LoadedData {
  LoadedResults results;       // the rows of the last full read
  QString file_path;           // the results file they came from; empty before the first read
  double tube_voltage_kv = 0;  // from its condition lines

  std::unique_ptr<LoadedResults> sigma;  // from <name>_sigma.csv; null when absent or unusable
  QString sigma_problem;                 // why a present _sigma.csv was not used

  std::optional<SummaryTable> summary_file;  // from <name>_summary.csv
  QString summary_problem;                   // why a present _summary.csv was not used

  std::optional<BeamTable> beam_file;  // from <name>_beam.csv
  QString beam_problem;                // why a present _beam.csv was not used

  std::optional<CounterTable> counters;  // from <name>_counters_summary.csv, for a run with counters of its own
  QString counters_problem;              // why a present _counters_summary.csv was not used

  std::shared_ptr<const PlottedFile> plotted;  // the same file as a chart keeps it
};

}  // namespace velmora
