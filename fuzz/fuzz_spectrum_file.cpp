// The spectrum-file reader, and the sharing of what it accepts over the source bins.
#include <cmath>

#include "foundation/errors.h"
#include "fuzz_support.h"
#include "io/spectrum_file.h"
#include "physics/tabulated_spectrum.h"

// Each input is either accepted and must pass every check below, or refused with an InputError,
// whose message and line are checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  try {
    const std::vector<drevik::SpectrumPoint> points = drevik::parse_spectrum_text(text, "spectrum.txt");
    // Accepted: two points or more, rising, finite, within the grid, some fluence.
    fuzz::require(points.size() >= 2, "fewer than two points");
    for (std::size_t k = 0; k < points.size(); ++k) {
      const drevik::SpectrumPoint& p = points[k];
      fuzz::require(std::isfinite(p.energy_kev) && std::isfinite(p.fluence_per_kev), "a value not finite");
      fuzz::require(p.energy_kev >= 0.0 && p.energy_kev <= 300.0 && p.fluence_per_kev >= 0.0, "a value out of range");
      // Energies must strictly rise, so a repeated energy breaks this check.
      fuzz::require(k == 0 || p.energy_kev > points[k - 1].energy_kev, "energies not rising");
    }
    drevik::BinArray shares;
    // The return value is the highest bin that holds photons, and the shares go into shares.
    const int highest = drevik::share_tabulated_spectrum(points, shares);
    fuzz::require(highest >= 1 && highest <= drevik::kEnergyBinCount, "no bin with photons");
    double sum = 0.0;
    for (int bin = 1; bin <= drevik::kEnergyBinCount; ++bin) {
      fuzz::require(shares[bin] >= 0.0F && shares[bin] <= 1.0F, "a share outside 0..1");
      // Every bin above the highest one must be empty.
      fuzz::require(bin <= highest || shares[bin] == 0.0F, "a share above the highest bin");
      sum += shares[bin];
    }
    // The shares are floats summed in double, so the sum may miss 1 by rounding, which 1e-4 allows
    // for.
    fuzz::require(std::abs(sum - 1.0) < 1e-4, "shares that do not sum to 1");
  } catch (const drevik::InputError& error) {
    fuzz::require(!fuzz::has_control_byte(error.what()), "a control byte in an error message");
    fuzz::require(error.line() >= 0, "a line number");
  }
  return 0;
}
