// Sweeps: a table of run conditions, one simulation per row, and one summary of them all.
//
// The table is CSV: a heading row naming the columns (in any order)
//   tube_voltage_kv,target_angle_deg,inherent_filtration_mm,al_filter_mm,cu_filter_mm,
//   field_diameter_cm,photons_per_cm2,formula_code,rectification_code,phantom_code,
//   results_name  and optionally  seed,  spectrum_file  and  counters_file
// then one row per run, the values written as in B2F.dat and checked as strictly. A row's
// spectrum_file (empty: the tube model) is the incident spectrum's file, as --spectrum takes it;
// its counters_file (empty: none of its own) the file of its extra counters, as --counters.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_names.h"
#include "foundation/charset.h"
#include "foundation/run_conditions.h"

namespace drevik {

constexpr std::string_view kSweepSummaryFileName = common::kSweepSummaryFileName;

// The columns of a sweep table: the conditions in the order of the lines of B2F.dat, then the
// optional seed.
constexpr std::array<std::string_view, 11> kSweepConditionColumns = {
    "tube_voltage_kv",   "target_angle_deg", "inherent_filtration_mm", "al_filter_mm",       "cu_filter_mm",
    "field_diameter_cm", "photons_per_cm2",  "formula_code",           "rectification_code", "phantom_code",
    "results_name"};
constexpr std::string_view kSweepSeedColumn = "seed";
constexpr std::string_view kSweepSpectrumFileColumn = "spectrum_file";
constexpr std::string_view kSweepCountersFileColumn = "counters_file";

struct SweepRow {
  int line = 0;  // line of the table, the heading being line 1
  RunConditions conditions;
  std::optional<std::uint64_t> seed;
  std::string counters_file;  // the row's own counter file; empty: none
  std::string error;          // why the row cannot run; empty for a good row
  bool finished = false;      // its files were written, or found whole, in this sweep
};

// Reads a sweep table (a regular file; a UTF-8 byte-order mark before the heading is
// passed over). A bad heading (an unknown or repeated column, a missing one), a line
// longer than kMaxLineBytes or a missing file throws InputError; a bad row comes back with
// its error and the line it stands on. Beyond the checks of B2F.dat, a row takes only the
// codes the front end offers (formula 1 or 2, rectification 1 to 3, phantom 1 or 2).
std::vector<SweepRow> read_sweep_table(const std::filesystem::path& file, Charset charset);

// Why the good rows' results names cannot be used together, or empty: names that repeat
// (any case, companions included), that end like a companion, lack ".csv" or do not fit the
// name field whole, that are the table, a row's spectrum or counter file, sweep_summary.csv, B2F.dat or
// a data file. Every such row is named, in one text.
std::string sweep_names_problem(const std::vector<SweepRow>& rows, const std::filesystem::path& table,
                                const std::filesystem::path& folder);

// The conditions a row's run states in its files: the row's own, with the tube voltage its
// spectrum file reaches when it has one (as prepare_run sets it). Throws InputError for a
// spectrum file that cannot be read.
RunConditions stated_conditions(const SweepRow& row);

// The rows and depths of every finished row's summary as one table; when a row has a
// spectrum file, a column spectrum_file names each row's (empty for the tube model), and when
// a row has a counter file, a last column counters_file names each row's.
std::string sweep_summary_text(const std::vector<SweepRow>& rows, const std::filesystem::path& folder);

}  // namespace drevik
