// The files of a run: the CSV results file (ten condition lines, the headings, one row per
// bin), its uncertainty file "_sigma.csv" and its per-depth summary "_summary.csv"; writing
// them, and reading them back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "beam_file.h"
#include "foundation/run_conditions.h"
#include "io/atomic_file.h"
#include "results_file.h"
#include "scoring/run_result.h"
#include "summary_file.h"

namespace drevik {

// The whole file as written: every line ended by CR LF, rows for bins 1..trunc(2 x kV). The
// conditions are those the run used (a spectrum file's run: its tube voltage from the file).
std::string results_file_text(const RunConditions& conditions, const Tallies& tallies);

// The uncertainty file: the results file's lines with every count replaced by its
// standard uncertainty, in plain decimal with six significant digits.
std::string sigma_file_text(const RunConditions& conditions, const Tallies& deviations);

// The per-depth summary of the six depth counters: '#' lines describing the run (the conditions, the histories, the
// CPU time, "spectrum_file: <path>" when the spectrum came from a file, then run_lines, which
// say how the numbers were made: random numbers, estimator), the units, a heading, one row
// per depth.
std::string summary_file_text(const RunConditions& conditions, const RunResult& result,
                              const std::vector<std::string>& run_lines, const std::string& results_name);

// The counters' summary (common/summary_file.h): '#' lines as in the per-depth summary, a
// heading, one row per extra counter of the run with its name, centre and radius.
std::string counters_summary_text(const RunConditions& conditions, const RunResult& result,
                                  const std::vector<std::string>& run_lines, const std::string& results_name);

// The counters' spectra in long form: a heading, then per extra counter one row per bin of the
// run, the counts (whole numbers as such, others to ten significant digits) and their standard
// uncertainties (six significant digits).
std::string counter_spectra_text(const RunResult& result);

// The beam file: the heading "quantity,value,sd,unit", then one row per quantity of
// common::kBeamQuantities (HVLs in mm, energies in keV, air kerma in microgray, ratios 1), the
// standard uncertainty 0 where the value is exact, value and sd empty where undefined.
std::string beam_file_text(const RunResult& result);

// A companion of a results file: the file of common::companion_name in the same folder.
std::filesystem::path companion_file(const std::filesystem::path& results_file, std::string_view suffix);

// The companions of a results file as written: each companion's path and text; for a run with
// extra counters their spectra and summary too. run_lines go into the summaries (see
// summary_file_text).
std::vector<FileText> companion_texts(const RunConditions& conditions, const std::filesystem::path& results_file,
                                      const RunResult& result, const std::vector<std::string>& run_lines);

// Writes the results file and its companions as one (write_files_replacing): a failed write
// leaves every file of an earlier run as it was, and a results file that exists always has
// its own companions beside it. A run without extra counters then removes the counter files
// of an earlier run of the same name.
void write_run_files(const RunConditions& conditions, const std::filesystem::path& results_file,
                     const RunResult& result, const std::vector<std::string>& run_lines);

// A run's files as tables: the results file, and its companions where they are.
struct RunFileTables {
  common::ResultsFileTable results;
  std::optional<common::ResultsFileTable> sigma;
  std::optional<common::SummaryFileTable> summary;
  std::optional<common::BeamFileTable> beam;
};

// Reads a results file and the companions beside it through the shared readers
// (common/results_file.h, summary_file.h, beam_file.h): each only as a regular file of bounded
// size. A missing companion is left out; one that is there must be whole, and the
// uncertainty file must have the results file's rows. Throws InputError naming the file
// and the line.
RunFileTables read_run_files(const std::filesystem::path& results_file);

// The tables of the files write_run_files would write for the run, read from their texts by
// the same readers, so that they hold the files' numbers exactly.
RunFileTables run_file_tables(const RunConditions& conditions, const RunResult& result,
                              const std::vector<std::string>& run_lines, const std::string& results_name);

// Why a run may not give its results file this name, or empty: a name that ends like a
// companion, the name of an input of the engine (B2F.dat or one of kDataFileNames, any
// case), or a file among `inputs` (the run's own conditions file or sweep table).
std::string results_name_problem(const std::filesystem::path& results_file,
                                 const std::vector<std::filesystem::path>& inputs);

// Why a run cannot write its files there, or empty: a folder that does not exist, or a
// results file or companion already there that may not be replaced (replacing_problem).
std::string results_place_problem(const std::filesystem::path& results_file);

// Whether the files of an earlier run are there whole and are the files of these conditions
// run this way: empty when the results file and every companion exist as regular files,
// the results file and "_sigma.csv" hold the condition lines of `conditions`, the heading
// and one row of numbers per bin, and "_summary.csv" reads, states the same conditions and
// holds every line of run_lines (the random numbers with the seed, the estimator, the extra
// counters); the counter files are there exactly when extra_counters says so.
// Otherwise what differs, for a message ("run1_sigma.csv is missing").
std::string run_files_mismatch(const RunConditions& conditions, const std::filesystem::path& results_file,
                               const std::vector<std::string>& run_lines, bool extra_counters = false);

}  // namespace drevik
