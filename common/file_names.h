// The files beside a results file "run1.csv": "run1_sigma.csv" (the standard uncertainty of
// every count, laid out like the results file), "run1_summary.csv" (the per-depth summary),
// "run1_beam.csv" (the incident beam's quality) and, for a run with counters of its own,
// "run1_counters.csv" (their spectra) and "run1_counters_summary.csv" (their summary). One
// rule names them for both programs.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace drevik::common {

inline constexpr std::string_view kResultsExtension = ".csv";
inline constexpr std::string_view kSigmaSuffix = "_sigma.csv";
inline constexpr std::string_view kSummarySuffix = "_summary.csv";
inline constexpr std::string_view kBeamSuffix = "_beam.csv";
inline constexpr std::string_view kCountersSuffix = "_counters.csv";
inline constexpr std::string_view kCountersSummarySuffix = "_counters_summary.csv";
// The companions every run writes; the counter files come only with extra counters.
inline constexpr std::array<std::string_view, 3> kRunCompanionSuffixes = {kSigmaSuffix, kSummarySuffix, kBeamSuffix};
// Every companion suffix, for the checks that keep results names and companions apart.
inline constexpr std::array<std::string_view, 5> kCompanionSuffixes = {kSigmaSuffix, kSummarySuffix, kBeamSuffix,
                                                                       kCountersSuffix, kCountersSummarySuffix};

// The summary of a sweep's runs, written in the working folder.
inline constexpr std::string_view kSweepSummaryFileName = "sweep_summary.csv";

// Whether text ends with ending, ASCII letters compared without case.
inline bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(tail[i]) != lower(ending[i])) return false;
  }
  return true;
}

// The name of a companion: the results file's name (or path) without a final ".csv" in any
// case, then the suffix.
inline std::string companion_name(std::string_view results_name, std::string_view suffix) {
  if (ends_with_ignoring_case(results_name, kResultsExtension)) results_name.remove_suffix(kResultsExtension.size());
  return std::string(results_name) + std::string(suffix);
}

// Whether a file name is a companion's (any case).
inline bool is_companion_name(std::string_view file_name) {
  for (const std::string_view suffix : kCompanionSuffixes) {
    if (ends_with_ignoring_case(file_name, suffix)) return true;
  }
  return false;
}

}  // namespace drevik::common
