// The run-conditions reader and checks, with what a run derives from accepted conditions
// before its first history: the echo, the final lines, a small incident spectrum and the
// history counts.
#include <cmath>
#include <sstream>

#include "io/data_files.h"
#include "run/dialogue.h"
#include "fuzz_support.h"
#include "physics/incident_spectrum.h"
#include "foundation/errors.h"
#include "io/run_conditions_file.h"

using namespace drevik;

namespace {

const AttenuationTable& committed_attenuation() {
  static const AttenuationTable table = [] {
    AttenuationTable read;
    load_attenuation_table(std::filesystem::path(DREVIK_SOURCE_DATA_DIR) / kAttenuationFileName, read);
    return read;
  }();
  return table;
}

// Above this voltage the spectrum is left out: it costs time in proportion to the square of
// the voltage, and its arithmetic does not depend on the voltage's size.
constexpr float kSpectrumVoltageKv = 20.0F;

void run_with(std::string_view text, Charset charset) {
  std::istringstream in{std::string(text)};
  try {
    const RunConditions conditions = read_run_conditions(in, std::string(kRunConditionsFileName), charset);
    const DerivedValues derived = derive_run_values(conditions);
    (void)echo_lines(conditions);
    check_run_conditions(conditions);
    // Accepted: every value finite, the count within what a run can start.
    fuzz::require(std::isfinite(derived.field_photon_count), "accepted a non-finite photon count");
    fuzz::require(static_cast<double>(derived.field_photon_count) <= kMaxRunHistories, "accepted over 2^53 histories");
    (void)final_lines(conditions, charset);
    if (conditions.tube_voltage_kv <= kSpectrumVoltageKv) {
      BinArray spectrum{};
      build_incident_spectrum(conditions, derived, committed_attenuation(), spectrum);
      for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
        fuzz::require(spectrum[bin] >= 0.0F && spectrum[bin] <= 1.0F, "a spectrum share outside 0..1");
        const std::int64_t histories = bin_history_count(spectrum[bin], derived.field_photon_count);
        fuzz::require(histories >= 0 && static_cast<double>(histories) <= kMaxRunHistories, "a bin's history count");
      }
    }
  } catch (const InputError& error) {
    fuzz::require(!fuzz::has_control_byte(error.what()), "a control byte in an error message");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  run_with(text, Charset::Utf8);
  run_with(text, Charset::ShiftJis);
  return 0;
}
