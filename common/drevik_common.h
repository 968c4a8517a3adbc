// What the engine and the front end must agree on about the results: the energy grid, the
// counter depths and the tally kinds. The other shared facts have headers of their own beside
// this one: run_conditions_facts.h (B2F.dat, its limits, defaults and the history count),
// file_names.h (companion files), condition_lines.h (the results file's condition lines),
// summary_file.h (the per-depth summary's columns and its reader), charset_names.h.
#pragma once

#include <array>

namespace drevik::common {

// Energy grid: bin i (1 ... kEnergyBinCount) is labelled with the energy i x kEnergyBinWidthKev,
// its upper edge: a photon of energy E is counted in bin trunc(E / 0.5 keV - 0.001) + 1, so that
// a photon of exactly i x 0.5 keV (every source photon, and every coherently scattered one) falls
// into bin i, and the bin holds the energies from just above (i - 1) x 0.5 keV up to its label.
inline constexpr int kEnergyBinCount = 600;
inline constexpr double kEnergyBinWidthKev = 0.5;
// The top of the grid, also the highest tube voltage.
inline constexpr double kEnergyGridTopKev = kEnergyBinCount * kEnergyBinWidthKev;

// The energy a bin is labelled with (its upper edge), exact in single and double precision.
constexpr double bin_energy_kev(int bin) { return bin * kEnergyBinWidthKev; }

// Counter depths on the beam axis, depth index 1 ... 6 in this order everywhere.
inline constexpr int kDepthCount = 6;
inline constexpr std::array<int, kDepthCount> kDepthsCm = {0, 2, 5, 10, 15, 20};

// The counters: spheres of this radius. The "incident" column instead counts the source photons
// that enter the phantom within the same radius of the axis.
inline constexpr double kCounterRadiusCm = 0.5;

// Tally kinds, numbered as in the results file's column triples.
enum class TallyKind : int { primary = 1, scatter = 2, total = 3 };
inline constexpr int kTallyKindCount = 3;

}  // namespace drevik::common
