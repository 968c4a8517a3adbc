// The CSV results file: ten condition lines, the headings, one row per bin.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "run.h"
#include "run_state.h"
#include "file_names.h"

namespace drevik {

// Kind 3 (total) = kind 1 (primary) + kind 2 (scatter) at every depth, bins 1..bin_count.
void form_totals(Tallies& tallies, int bin_count);

// The whole file as written: every line ended by CR LF, rows for bins 1..trunc(2 x kV).
std::string results_file_text(const RunConditions& conditions, const Tallies& tallies);

// The uncertainty file: the results file's lines with every count replaced by its
// standard uncertainty, in plain decimal with six significant digits.
std::string sigma_file_text(const RunConditions& conditions, const Tallies& deviations);

// The per-depth summary: '#' lines describing the run, a heading, one row per depth.
std::string summary_file_text(const RunConditions& conditions, const RunResult& result, const RunOptions& options,
                              const std::string& results_name);

// A companion of a results file: its name without a final ".csv" (any case), then the
// suffix ("_sigma.csv", "_summary.csv").
std::filesystem::path companion_file(const std::filesystem::path& results_file, std::string_view suffix);
constexpr std::string_view kSigmaSuffix = common::kSigmaSuffix;
constexpr std::string_view kSummarySuffix = common::kSummarySuffix;

// A value in plain decimal (never an exponent) with the given significant digits; an
// empty text for a value that is not finite.
std::string plain_decimal(double value, int significant_digits = 6);

// Writes bytes to a temporary file in the file's folder and renames it over the file,
// so that a failed write leaves neither a partial file nor a damaged older one. An
// interrupt or termination signal during the write removes the temporary file.
// before_rename, when given, runs after the temporary file is complete (a test seam).
// Throws InputError naming the file and the system's reason.
void write_file_replacing(const std::filesystem::path& file, std::string_view bytes, void (*before_rename)() = nullptr);

// Writes the uncertainty file, the summary and, last, the results file, each whole or
// not at all: a results file that exists always has its companions beside it. One
// write at a time per process (the interrupt clean-up knows one temporary file).
void write_run_files(const RunConditions& conditions, const std::filesystem::path& results_file,
                     const RunResult& result, const RunOptions& options);

}  // namespace drevik
