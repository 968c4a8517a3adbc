/*
 * Turns a finished run into three files and writes each one whole or not at all. The results and
 * uncertainty files share the condition lines and heading and differ only in how each cell is
 * formatted. The summary repeats the conditions as '#' lines, followed by per-depth values with
 * uncertainties. write_file_replacing syncs a hidden temporary file and renames it over the
 * target, while a global name and flag let a signal handler remove that temporary file, so only
 * one write may run at a time.
 */
#include "results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "counters.h"
#include "fixed_format.h"
#include "input_error.h"
#include "run_conditions.h"

namespace drevik {

namespace {

// Both CSV files end their lines with CR LF; the summary splits the condition text on this
// two-byte ending.
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kHeadingLine =
    " keV,incident,0cm P,0cm S,0cm P+S,2cm P,2cm S,2cm P+S,  5cm P,5cm S,5cm P+S,10cm P,10cm S,10cm P+S,"
    "15cm P,15cm S,15cm P+S,20cm P,20cm S,20cm P+S";

// The temporary file being written, for the signal handler. Only a fixed buffer and a
// flag: the handler may touch nothing else.
constexpr std::size_t kTemporaryPathBytes = 4096;
// mkstemp writes the final name into this buffer in place, and the handler reads it only while
// temporary_registered is 1.
char temporary_path[kTemporaryPathBytes];
volatile std::sig_atomic_t temporary_registered = 0;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// unlink is among the calls POSIX allows in a signal handler.
extern "C" void remove_temporary_and_reraise(int signal_number) {
  if (temporary_registered != 0) unlink(temporary_path);
  // Default action again, then the same signal: the process ends as it would have.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // The signal being handled stays blocked until the handler returns. The raised signal is
  // delivered then and, with the default action restored, ends the process.
  raise(signal_number);
}

// Installs the handler for the write and restores the former handlers afterwards.
// Signals that were ignored stay ignored. SIGXFSZ is ignored during the write, so that a
// file-size limit (ulimit -f) fails the write with EFBIG, which is reported and removes
// the temporary file, instead of ending the engine without a word.
class TemporaryFileSignalGuard {
 public:
  TemporaryFileSignalGuard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &former_file_size_);
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_reraise;
    sigemptyset(&action.sa_mask);
    // While the handler runs, all three cleaned signals are blocked, so a second one cannot
    // interrupt the unlink.
    for (const int signal_number : kCleanedSignals) sigaddset(&action.sa_mask, signal_number);
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      sigaction(kCleanedSignals[i], nullptr, &former_[i]);
      // A disposition of SIG_IGN, such as a SIGHUP ignored under nohup, is left in place.
      if (former_[i].sa_handler != SIG_IGN) sigaction(kCleanedSignals[i], &action, nullptr);
    }
  }
  ~TemporaryFileSignalGuard() {
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) sigaction(kCleanedSignals[i], &former_[i], nullptr);
    sigaction(SIGXFSZ, &former_file_size_, nullptr);
  }
  TemporaryFileSignalGuard(const TemporaryFileSignalGuard&) = delete;
  TemporaryFileSignalGuard& operator=(const TemporaryFileSignalGuard&) = delete;

 private:
  struct sigaction former_[std::size(kCleanedSignals)]{};
  struct sigaction former_file_size_ {};
};

// Blocks the cleaned signals while the registration changes together with the file.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : kCleanedSignals) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &former_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &former_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t former_{};
};

[[noreturn]] void fail(const std::filesystem::path& file, const char* what, int error_number) {
  throw InputError(file.string(), 0, std::string(what) + ": " + std::strerror(error_number));
}

// Loops because write may accept only part of the bytes. An interrupted call is retried; any other
// failure returns false with errno left for the caller.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void append_line(std::string& text, const std::string& line) {
  text += line;
  text += kLineEnd;
}

}  // namespace

// Index 0 of depths and bins is not used; bins above bin_count keep whatever they held.
void form_totals(Tallies& tallies, int bin_count) {
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    auto& tally = tallies.counter_tally[depth];
    for (int bin = 1; bin <= bin_count; ++bin) tally[kTotal][bin] = tally[kPrimary][bin] + tally[kScatter][bin];
  }
}

namespace {

// The ten condition lines and the heading line shared by the results and uncertainty files.
std::string condition_lines_text(const RunConditions& conditions) {
  std::string text;
  const int rectification = conditions.rectification_code;
  append_line(text, rectification == 1   ? " Constant potential rectification"
                    : rectification == 2 ? " Three-phase full-wave rectification 12-peak"
                                         : " Single-phase full-wave rectification");
  append_line(text, " Tube potential = " + format_fixed(conditions.tube_voltage_kv, 6, 1) + " [kV]");
  append_line(text, " Target angle   = " + format_fixed(conditions.target_angle_deg, 6, 1) + " [deg]");
  append_line(text, " Inherent filtration = " + format_fixed(conditions.inherent_filtration_mm, 6, 3) + " [mmAl eq.]");
  append_line(text, " Aliminum filter = " + format_fixed(conditions.al_filter_mm, 6, 3) + " [mm]");
  append_line(text, " Copper filter   = " + format_fixed(conditions.cu_filter_mm, 6, 3) + " [mm]");
  append_line(text, " Field diameter  = " + format_fixed(conditions.field_diameter_cm, 6, 1) + " [cm]");
  append_line(text, " Incident photons/cm2  = " + format_fixed(conditions.photons_per_cm2, 11, 0));
  append_line(text, conditions.formula_code == 1 ? " by Birch formula" : " by Tucker formula");
  append_line(text, conditions.phantom_code == 1 ? " in water phantom" : " in ICRU Soft-tissue phantom");
  append_line(text, kHeadingLine);
  return text;
}

// One row per bin: the energy, then the incident column and the 18 counter columns.
template <class Field>
std::string rows_text(const RunConditions& conditions, const Tallies& tallies, Field field) {
  std::string text;
  const int bin_count = bin_count_for_voltage(conditions.tube_voltage_kv);
  for (int bin = 1; bin <= bin_count && bin <= kEnergyBinCount; ++bin) {
    std::string row = format_fixed(static_cast<float>(bin) * kBinWidthKev, 6, 1);
    row += ',';
    row += field(tallies.incident_count[bin]);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      // Kinds run primary, scatter, total in that order, matching each depth's P, S and P+S
      // columns in the heading.
      for (int kind = kPrimary; kind <= kTotal; ++kind) {
        row += ',';
        row += field(tallies.counter_tally[depth][kind][bin]);
      }
    }
    append_line(text, row);
  }
  return text;
}

}  // namespace

std::string results_file_text(const RunConditions& conditions, const Tallies& tallies) {
  return condition_lines_text(conditions) +
         rows_text(conditions, tallies, [](double count) { return format_fixed(count, 10, 0); });
}

// The decimals follow the decimal magnitude. 0.0123456789 has magnitude -2, so 7 decimals give
// 0.0123457; 12345.678 has magnitude 4 and gets 1 decimal, 12345.7. From 1e6 upward no decimals
// are printed and every integer digit appears.
std::string plain_decimal(double value, int significant_digits) {
  if (!std::isfinite(value)) return "";
  if (value == 0.0) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::max(0, significant_digits - 1 - magnitude);
  // 400 bytes hold the widest outputs: a double near 1e308 has 309 digits, and the smallest
  // subnormal prints with 329 decimals.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string sigma_file_text(const RunConditions& conditions, const Tallies& deviations) {
  return condition_lines_text(conditions) +
         rows_text(conditions, deviations, [](double sd) { return plain_decimal(sd); });
}

std::string summary_file_text(const RunConditions& conditions, const RunResult& result, const RunOptions& options,
                              const std::string& results_name) {
  std::string text;
  auto comment = [&text](const std::string& line) { text += "# " + line + "\n"; };
  comment("Per-depth summary of " + results_name);
  std::string condition_text = condition_lines_text(conditions);
  std::size_t begin = 0;
  // Only the ten condition lines become comments; the heading, the eleventh line, is left out.
  // Each step skips the two bytes of CR LF.
  for (int line = 0; line < 10; ++line) {
    const std::size_t end = condition_text.find(kLineEnd, begin);
    comment("condition:" + condition_text.substr(begin, end - begin));
    begin = end + 2;
  }
  comment("histories: " + std::to_string(result.histories));
  char cpu[64];
  std::snprintf(cpu, sizeof cpu, "%.2f", result.cpu_seconds);
  comment(std::string("cpu_seconds: ") + cpu);
  comment(options.seed ? "random numbers: seed " + std::to_string(*options.seed) + " (Philox4x32-10 streams, " +
                             std::to_string(kHistoriesPerBlock) + " histories per block)"
                       : std::string("random numbers: fixed sequence"));
  comment(options.estimator == Estimator::expected
              ? "estimator: expected (exact primaries, next-event scatter; counts are expected numbers of flights)"
              : "estimator: counting");
  comment("units: primary, scatter and total are photon flights through the 1 cm counter sphere in the whole run,");
  comment("summed over all energy bins; scatter_to_primary is scatter / primary; mean_kev_* are the count-weighted");
  comment("mean bin energies in keV; every *_sd is one standard uncertainty (history by history, stratified by");
  comment("source bin; ratio and means include the covariances of their parts)");
  text +=
      "depth_cm,primary,primary_sd,scatter,scatter_sd,total,total_sd,scatter_to_primary,scatter_to_primary_sd,"
      "mean_kev_primary,mean_kev_primary_sd,mean_kev_scatter,mean_kev_scatter_sd,mean_kev_total,mean_kev_total_sd\n";
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    const DepthSummary s = summarise_depth(result.statistics, depth);
    std::string row = plain_decimal(s.depth_cm, 1);
    // Seven quantities, each given as value and sd, make up the heading's fifteen columns together
    // with the depth.
    for (const ValueWithUncertainty* v : {&s.primary, &s.scatter, &s.total, &s.scatter_to_primary, &s.mean_kev_primary,
                                          &s.mean_kev_scatter, &s.mean_kev_total}) {
      row += ',' + plain_decimal(v->value) + ',' + plain_decimal(v->sd);
    }
    text += row + "\n";
  }
  return text;
}

// run1.CSV with _sigma.csv gives run1_sigma.csv in the same folder; a name without the ending,
// such as run1, gives run1_sigma.csv too.
std::filesystem::path companion_file(const std::filesystem::path& results_file, std::string_view suffix) {
  std::string name = results_file.filename().string();
  if (name.size() >= 4) {
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".csv") name.resize(name.size() - 4);
  }
  return results_file.parent_path() / (name + std::string(suffix));
}

void write_file_replacing(const std::filesystem::path& file, std::string_view bytes, void (*before_rename)()) {
  // The temporary file sits in the target's folder so the rename stays within one file system, and
  // its leading dot hides it from plain listings; mkstemp replaces the six X characters.
  const std::filesystem::path temporary_template =
      file.parent_path() / ("." + file.filename().string() + ".tmp-XXXXXX");
  const std::string template_text = temporary_template.string();
  // The buffer must hold the template and its terminating NUL, so a template of 4096 characters or
  // more fails with ENAMETOOLONG before anything is created.
  if (template_text.size() >= kTemporaryPathBytes) fail(file, "cannot write the results file", ENAMETOOLONG);
  // The guard is built before the file exists and destroyed last, after the flag has been cleared,
  // also when an exception leaves.
  const TemporaryFileSignalGuard guard;
  int descriptor = -1;
  {
    // A signal between creating the file and setting the flag would leave the file behind.
    // Blocking makes the two one step, and any pending signal is delivered when the block ends.
    const SignalBlock block;
    std::memcpy(temporary_path, template_text.c_str(), template_text.size() + 1);
    descriptor = mkstemp(temporary_path);
    if (descriptor < 0) fail(file, "cannot create the results file", errno);
    temporary_registered = 1;
  }
  // Every failure after creation closes the descriptor if it is still open, then removes the file
  // and clears the flag under a block before throwing.
  auto discard = [&](const char* what, int error_number) {
    if (descriptor >= 0) close(descriptor);
    const SignalBlock block;
    unlink(temporary_path);
    temporary_registered = 0;
    fail(file, what, error_number);
  };
  // The permissions of a newly created file (mkstemp makes it private to the owner).
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(descriptor, 0666 & ~mask) != 0) discard("cannot write the results file", errno);
  if (!write_all(descriptor, bytes)) discard("cannot write the results file", errno);
  // The data reaches the disk before the rename, so the target name never points at a partly
  // written file.
  if (fsync(descriptor) != 0) discard("cannot write the results file", errno);
  const int closed = close(descriptor);
  descriptor = -1;
  if (closed != 0) discard("cannot write the results file", errno);
  if (before_rename != nullptr) before_rename();
  // This block lasts to the end of the function, so the rename and the clearing of the flag happen
  // with the signals held. Any signal that arrived is delivered afterwards, when no temporary file
  // is registered.
  const SignalBlock block;
  if (std::rename(temporary_path, file.c_str()) != 0) {
    const int error_number = errno;
    unlink(temporary_path);
    temporary_registered = 0;
    fail(file, "cannot replace the results file", error_number);
  }
  temporary_registered = 0;
}

void write_run_files(const RunConditions& conditions, const std::filesystem::path& results_file,
                     const RunResult& result, const RunOptions& options) {
  // A failure throws out of this sequence, so the files after it are not written and an older
  // results file is left as it was.
  write_file_replacing(companion_file(results_file, kSigmaSuffix), sigma_file_text(conditions, result.deviations));
  write_file_replacing(companion_file(results_file, kSummarySuffix),
                       summary_file_text(conditions, result, options, results_file.filename().string()));
  write_file_replacing(results_file, results_file_text(conditions, result.tallies));
}

}  // namespace drevik
