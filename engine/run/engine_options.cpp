/*
 * Turns command-line values into what a run needs. It parses and bounds the --depth-dose and
 * --profile arguments, derives RunOptions from EngineOptions, and builds the extra counter list
 * with the line that describes it. The counter list is assembled in a fixed order: the counter
 * file, then the depth-dose curve, then each profile. The whole list is checked only once it is
 * complete, so a clash between sources is caught too. The parsers report failure as an empty
 * result plus a message in problem, while requested_counters throws InputError.
 */
#include "run/engine_options.h"

#include <charconv>
#include <cmath>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "io/counter_file.h"
#include "transport/geometry.h"

namespace drevik {

namespace {

std::optional<double> read_number(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must consume the whole text. "2.5cm" or a leading blank is refused, and so are an
  // infinite or NaN value and an empty string.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A step over a length: above 0 and giving at most kMaxExtraCounters counters.
std::optional<double> parse_step(std::string_view text, double length_cm, std::string& problem) {
  const std::optional<double> step = read_number(text);
  // Writing the test as !(x > 0) refuses 0 and negative steps.
  if (!step || !(*step > 0.0)) {
    // Only the first 40 characters of the rejected text are quoted, which keeps a long argument
    // from flooding the message.
    problem = "expected a step in cm above 0, got '" + std::string(text.substr(0, 40)) + "'";
    return std::nullopt;
  }
  // The count depends on both length and step. For example, a step that is fine over the thickness
  // can still be refused over the radius.
  if (counters_along(length_cm, *step) > kMaxExtraCounters) {
    problem = "expected a step giving at most " + std::to_string(kMaxExtraCounters) + " counters over " +
              shortest_decimal(length_cm) + " cm, got " + shortest_decimal(*step) + " cm";
    return std::nullopt;
  }
  return step;
}

}  // namespace

int max_thread_count() { return kThreadsPerCore * resolve_thread_count(0); }

RunOptions run_options_from(const EngineOptions& engine_options) {
  RunOptions options;
  options.seed = engine_options.seed;
  // Folding from a library always uses the expected estimator, whatever --estimator asked for.
  options.estimator = engine_options.library ? Estimator::expected : engine_options.estimator;
  if (engine_options.threads) {
    options.threads = *engine_options.threads;
    // Threads imply the seeded block streams, so a thread count without a seed gets seed 1.
    if (!options.seed) options.seed = 1;
  }
  return options;
}

std::optional<double> parse_depth_dose_step(std::string_view text, std::string& problem) {
  return parse_step(text, kPhantomThicknessCm, problem);
}

std::optional<ProfileRequest> parse_profile(std::string_view text, std::string& problem) {
  // With no colon, substr(0, npos) takes the whole text. The npos test below still refuses it.
  const std::size_t colon = text.find(':');
  const std::optional<double> depth = read_number(text.substr(0, colon));
  if (colon == std::string_view::npos || !depth) {
    problem = "expected DEPTH_CM:STEP_CM (for example 10:0.5), got '" + std::string(text.substr(0, 40)) + "'";
    return std::nullopt;
  }
  // Both ends are allowed: depth 0 and the full thickness are valid.
  if (*depth < 0.0 || *depth > kPhantomThicknessCm) {
    problem = "expected a depth from 0 to " + shortest_decimal(kPhantomThicknessCm) + " cm, got " +
              shortest_decimal(*depth) + " cm";
    return std::nullopt;
  }
  // The step is read from the text after the colon and bounded by the phantom's radius, because a
  // profile runs across the field and not along the depth.
  const std::optional<double> step = parse_step(text.substr(colon + 1), kPhantomRadiusCm, problem);
  if (!step) return std::nullopt;
  return ProfileRequest{*depth, *step};
}

CounterList requested_counters(const EngineOptions& options,
                               const std::optional<std::filesystem::path>& counters_file_instead) {
  CounterList counters;
  // A file passed in for a sweep row replaces the options' own counter file entirely; the two are
  // never combined.
  const std::optional<std::filesystem::path>& file =
      counters_file_instead ? counters_file_instead : options.counters_file;
  if (file) counters = read_counter_file(*file);
  auto append = [&counters](const CounterList& more) { counters.insert(counters.end(), more.begin(), more.end()); };
  if (options.depth_dose_step_cm) append(depth_dose_counters(*options.depth_dose_step_cm));
  for (const ProfileRequest& profile : options.profiles) append(profile_counters(profile.depth_cm, profile.step_cm));
  // The check runs on the combined list. A name repeated between the file and a profile, or too
  // many counters in total, is caught even when each source alone would pass.
  const std::string problem = counter_list_problem(counters);
  if (!problem.empty()) throw InputError("the counters of --counters, --depth-dose and --profile", 0, problem);
  return counters;
}

std::vector<std::string> counter_description_lines(const EngineOptions& options, std::size_t counter_count,
                                                   const std::optional<std::filesystem::path>& counters_file_instead) {
  // With no extra counters the summaries get no line at all.
  if (counter_count == 0) return {};
  std::string text = "extra_counters: " + std::to_string(counter_count);
  const std::optional<std::filesystem::path>& file =
      counters_file_instead ? counters_file_instead : options.counters_file;
  if (file) text += ", counters_file " + file->string();
  if (options.depth_dose_step_cm) text += ", depth-dose every " + shortest_decimal(*options.depth_dose_step_cm) + " cm";
  for (const ProfileRequest& profile : options.profiles) {
    text +=
        ", profile at " + shortest_decimal(profile.depth_cm) + " cm every " + shortest_decimal(profile.step_cm) + " cm";
  }
  return {text};
}

}  // namespace drevik
