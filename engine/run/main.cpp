// Drevik: one start is one simulation in the working folder. Without arguments (or with
// the console's language alone) it is the interactive run; options choose the conditions,
// the output, the random streams and a run without dialogue.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/fixed_fields.h"
#include "foundation/text_escape.h"
#include "run/console.h"
#include "run/driver.h"
#include "run/messages.h"
#include "run/sweep_runner.h"
#ifdef DREVIK_WITH_MPI
#include "run/mpi_run.h"
#endif

namespace {

// Shown as the help text's description, above the option list.
constexpr const char* kDescription =
    "Drevik: Monte Carlo spectra of diagnostic X-ray photons in a water or soft-tissue phantom.\n"
    "Without options: reads B2F.dat, shows the conditions, waits for Enter, runs and writes the results file\n"
    "named in B2F.dat, with <name>_sigma.csv (standard uncertainties) and <name>_summary.csv (per-depth\n"
    "summary) beside it. With any option but --language the engine does not wait for Enter.";

// A seed is a whole number 0 .. 2^64 - 1, written in decimal digits only.
const CLI::Validator seed_validator(
    [](const std::string& text) -> std::string {
      // The same read_seed that converts the option later, so any text that passes here converts.
      if (drevik::read_seed(text)) return "";
      return "expected a whole number from 0 to 18446744073709551615, got '" +
             drevik::escaped_for_terminal(text.substr(0, 40)) + "'";
    },
    "SEED");

// Threads: a whole number up to a few per core (each costs memory for its sums), or "auto"
// (0) for all cores.
const CLI::Validator thread_validator(
    [](const std::string& text) -> std::string {
      if (text == "auto") return "";
      const int most = drevik::max_thread_count();
      const bool digits =
          !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
      if (digits && std::stoi(text) <= most) return "";
      return "expected a number of threads from 1 to " + std::to_string(most) + " (" +
             std::to_string(drevik::kThreadsPerCore) + " per core), or 0 or auto for all cores, got '" +
             drevik::escaped_for_terminal(text.substr(0, 40)) + "'";
    },
    "N|auto");

// A file name: anything but empty.
CLI::Validator file_name_validator(const std::string& expected, const std::string& name) {
  // Only an empty name is rejected; whether the file exists is left to the code that opens it.
  return CLI::Validator([expected](const std::string& text) { return text.empty() ? expected : std::string(); }, name);
}

}  // namespace

int main(int argc, char** argv) {
  drevik::Console console(stdout, stdin, drevik::detect_console_charset());
  // Without arguments the interactive run starts before any option parsing.
  if (argc <= 1) return drevik::run_engine(console);

  CLI::App app(kDescription, "Drevik");
  drevik::EngineOptions options;
  // The default conditions file's name is the option's starting value, so it is used when
  // --conditions is absent.
  std::string conditions = options.conditions_file.string();
  std::string output;
  std::string seed;
  app.add_option("--conditions", conditions, "Run-conditions file (default B2F.dat)");
  auto* output_option =
      app.add_option("--output", output, "Results file (default: the name on the conditions file's last line)");
  auto* seed_option =
      app.add_option(
             "--seed", seed,
             "Seed (a non-negative integer): every block of histories draws from its own counter-based stream "
             "derived from the seed and the block; without it, the fixed random sequence of the interactive run")
          ->check(seed_validator);
  std::string threads;
  auto* threads_option =
      app.add_option("--threads", threads,
                     "Worker threads (0 or auto: all cores); the results do not depend on the number. "
                     "Without --seed, the seed is 1")
          ->check(thread_validator);
  std::string sweep;
  auto* sweep_option = app.add_option("--sweep", sweep,
                                      "Run every row of a sweep table (CSV) and write sweep_summary.csv; rows whose "
                                      "results files exist already are not run again")
                           ->excludes(output_option);
  std::string spectrum;
  auto* spectrum_option =
      app.add_option("--spectrum", spectrum,
                     "Incident spectrum from a text file instead of the tube model: '#' comment lines, then lines of "
                     "energy in keV (rising, at most 300) and fluence per keV (any scale), separated by blanks, tabs, "
                     "a comma or a semicolon. The tube voltage becomes the top of its highest energy bin with photons; "
                     "target angle, filters, formula and rectification are not applied. In a sweep: for the rows "
                     "without a spectrum_file of their own")
          ->check(file_name_validator("expected a file name", "FILE"));
  std::string counters;
  auto* counters_option =
      app.add_option("--counters", counters,
                     "Counters besides the six on the beam axis, from a CSV file with the heading "
                     "name,x_cm,y_cm,depth_cm and optionally radius_cm (default 0.5): spheres in the phantom or "
                     "centred on its entrance surface, at most 2000, names unique. Their spectra go to "
                     "<name>_counters.csv, their summary (counts, dose, air kerma) to <name>_counters_summary.csv. "
                     "In a sweep: for the rows without a counters_file of their own")
          ->check(file_name_validator("expected a file name", "FILE"));
  std::optional<double> depth_dose_step;
  app.add_option_function<std::string>(
         "--depth-dose",
         [&depth_dose_step](const std::string& text) {
           std::string problem;
           // The problem text is discarded because the validator below has already rejected any
           // text that does not parse.
           depth_dose_step = drevik::parse_depth_dose_step(text, problem);
         },
         "Counters on the beam axis every STEP_CM from the entrance surface to the phantom's back face "
         "(a depth-dose curve), added to those of --counters")
      ->check(CLI::Validator(
          [](const std::string& text) {
            std::string problem;
            return drevik::parse_depth_dose_step(text, problem) ? std::string() : problem;
          },
          "STEP_CM"));
  std::vector<drevik::ProfileRequest> profiles;
  app.add_option_function<std::vector<std::string>>(
         "--profile",
         [&profiles](const std::vector<std::string>& texts) {
           for (const std::string& text : texts) {
             std::string problem;
             // Each occurrence of --profile adds one profile; text that fails to parse has already
             // been rejected by the validator.
             if (const auto profile = drevik::parse_profile(text, problem)) profiles.push_back(*profile);
           }
         },
         "Counters along x at DEPTH_CM, every STEP_CM from the axis to the phantom's side (a dose profile "
         "across the field); may be given more than once")
      ->check(CLI::Validator(
          [](const std::string& text) {
            std::string problem;
            return drevik::parse_profile(text, problem) ? std::string() : problem;
          },
          "DEPTH_CM:STEP_CM"));
  std::string estimator = "counting";
  auto* estimator_option =
      app.add_option("--estimator", estimator,
                     "counting (default): count the flights through each counter; expected: score the expected "
                     "number of crossings (exact primaries, next-event scatter), the same means with far less noise")
          ->check(CLI::IsMember({"counting", "expected"}));
  std::string library;
  auto* library_option =
      app.add_option("--library", library,
                     "Fold the run from a response library (HDF5) instead of transporting photons: the expected "
                     "estimator's mean and variance per history of every source bin for the run's phantom, field and "
                     "counters. A FILE that does not exist is built first (with --seed, --threads and mpirun); auto: "
                     "a library in the user's cache folder ($XDG_CACHE_HOME/drevik or ~/.cache/drevik), built when "
                     "missing. In a sweep: for every row the library fits")
          ->check(file_name_validator("expected a file name or auto", "FILE|auto"));
  std::int64_t library_histories = drevik::kDefaultLibraryHistories;
  // Range 1000 to 2^40 histories, and only together with --library, since the count only matters
  // for a library this run builds.
  auto* library_histories_option =
      app.add_option("--library-histories", library_histories,
                     "Histories of a response library this run builds, over all its source bins (default " +
                         std::to_string(drevik::kDefaultLibraryHistories) + ")")
          ->check(CLI::Range(std::int64_t{1000}, std::int64_t{1} << 40))
          ->needs(library_option);
  app.add_flag("--quiet", options.quiet, "No dialogue and no progress; errors still on standard error");
  std::string language = "ja";
  auto* language_option =
      app.add_option("--language", language,
                     "Language of the console: ja (Japanese, the default) or en (English). Alone, it keeps the "
                     "interactive run with its waits for Enter")
          ->check(CLI::IsMember({"ja", "en"}));
  app.set_version_flag("--version", std::string("Drevik ") + DREVIK_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help and --version as parse exceptions with status 0; every other parse
    // error exits with status 1.
    const int status = app.exit(error, std::cout, std::cerr);
    return status == 0 ? 0 : 1;
  }
  // Errors go to standard error, with no input stream, and use the console's character set.
  drevik::Console errors(stderr, nullptr, console.charset());
  // A missing English catalogue only prints a warning; the run goes on with Japanese messages.
  if (language == "en" && !drevik::use_language(drevik::Language::english)) {
    errors.line("Drevik: the English message catalogue (share/locale/en/LC_MESSAGES/" +
                std::string(drevik::kTextDomain) + ".mo) was not found; the console stays Japanese.");
  }
  // The language alone changes nothing else: the interactive run.
  const auto given = app.get_options(
      [language_option](const CLI::Option* option) { return option != language_option && option->count() > 0; });
  // With --language as the only option given, the interactive run starts with its waits for Enter.
  if (given.empty()) return drevik::run_engine(console);
  options.conditions_file = conditions;
  if (!output.empty()) options.output_file = output;
  // read_seed cannot fail here because the seed validator accepted this text.
  if (seed_option->count() > 0) options.seed = drevik::read_seed(seed);
  if (threads_option->count() > 0) options.threads = threads == "auto" ? 0 : std::stoi(threads);
  if (sweep_option->count() > 0) options.sweep_table = sweep;
  if (spectrum_option->count() > 0) options.spectrum_file = spectrum;
  if (counters_option->count() > 0) options.counters_file = counters;
  options.depth_dose_step_cm = depth_dose_step;
  options.profiles = profiles;
  // Any value other than expected means counting; CLI::IsMember has already limited the text to
  // the two names.
  options.estimator = estimator == "expected" ? drevik::Estimator::expected : drevik::Estimator::counting;
  if (library_option->count() > 0) {
    // Only an --estimator given explicitly conflicts; the default counting is silently replaced by
    // expected below.
    if (estimator_option->count() > 0 && estimator != "expected") {
      std::cerr << "--library: a response library holds the expected estimator's scores; --estimator " << estimator
                << " cannot be folded from it\n";
      return 1;
    }
    options.library = library;
    options.estimator = drevik::Estimator::expected;
  }
  if (library_histories_option->count() > 0) options.library_histories = library_histories;
  // With --quiet the console gets no output stream; errors still reach standard error through
  // errors.
  drevik::Console quiet_console(options.quiet ? nullptr : stdout, nullptr, console.charset());
  std::unique_ptr<drevik::ProcessGroup> group;
#ifdef DREVIK_WITH_MPI
  // A process group spanning processes exists only in an MPI build started by an MPI launcher;
  // otherwise the single-process default below is used.
  if (drevik::started_by_mpi_launcher()) group = drevik::make_mpi_process_group(argc, argv);
#endif
  if (!group) group = std::make_unique<drevik::ProcessGroup>();
  // A sweep table runs each row through run_sweep; otherwise one run is made with these options.
  return options.sweep_table ? drevik::run_sweep(options, quiet_console, errors, *group)
                             : drevik::run_engine_with_options(options, quiet_console, errors, *group);
}
