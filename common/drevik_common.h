// What the engine and the front end must agree on: the energy grid, the counter depths, the
// tally kinds, the limits of the run conditions and the names of the files beside a results file.
#pragma once

#include <array>
#include <string_view>

namespace drevik::common {

// Energy grid: bin i (1 ... kEnergyBinCount) stands for the photon energy i x kEnergyBinWidthKev.
inline constexpr int kEnergyBinCount = 600;
inline constexpr double kEnergyBinWidthKev = 0.5;

// Counter depths on the beam axis, depth index 1 ... 6 in this order everywhere.
inline constexpr int kDepthCount = 6;
inline constexpr std::array<int, kDepthCount> kDepthsCm = {0, 2, 5, 10, 15, 20};

// Tally kinds, numbered as in the results file's column triples.
enum class TallyKind : int { primary = 1, scatter = 2, total = 3 };
inline constexpr int kTallyKindCount = 3;
inline constexpr std::array<std::string_view, kTallyKindCount> kTallyKindNames = {"primary", "scatter", "total"};

// Limits of the run conditions.
inline constexpr double kMaxTubeVoltageKv = 300;
inline constexpr double kMaxFieldDiameterCm = 60;

// The results file name field of the run conditions, in bytes of the character set written;
// the name's ".csv" ending counts.
inline constexpr int kResultsNameBytes = 30;
inline constexpr std::string_view kResultsExtension = ".csv";

// Files the engine writes beside a results file "run1.csv": "run1_sigma.csv", "run1_summary.csv".
inline constexpr std::string_view kSigmaSuffix = "_sigma.csv";
inline constexpr std::string_view kSummarySuffix = "_summary.csv";

// The energy a bin stands for.
constexpr double bin_energy_kev(int bin) { return bin * kEnergyBinWidthKev; }

}  // namespace drevik::common
