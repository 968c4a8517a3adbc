// An incident spectrum given as a table (a measured spectrum, or one from a spectrum code):
// the photon fluence per keV at rising energies, read as a piecewise-linear density, and its
// photons shared out over the source bins.
#pragma once

#include <span>

#include "foundation/energy_grid.h"

namespace drevik {

// One point of a tabulated spectrum: the fluence per keV (any scale) at an energy.
struct SpectrumPoint {
  double energy_kev = 0.0;
  double fluence_per_kev = 0.0;
};

// Shares the photons of a tabulated spectrum out over the source bins: bin i (its photons
// start at its label i x 0.5 keV) receives the integral of the density over its interval from
// (i - 1) x 0.5 to i x 0.5 keV, the density being linear between neighbouring points and 0
// outside the first and last point (the trapezoid rule, exact for a linear density, on each
// piece of a segment within a bin). The shares are normalised to sum to 1 and stored in single
// precision; every other bin is 0. Returns the highest bin with a positive share, 0 when no
// bin has one (no positive fluence). The points must rise in energy, with finite values that
// are not negative; parts of segments beyond the top of the grid are left out.
int share_tabulated_spectrum(std::span<const SpectrumPoint> points, BinArray& shares);

}  // namespace drevik
