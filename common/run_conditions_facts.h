// The run-conditions file B2F.dat as both programs know it: its name and lines, the limits
// of its values, the front end's default conditions, and how many photon histories a set
// of conditions starts.
#pragma once

#include <cmath>
#include <string_view>

namespace drevik::common {

inline constexpr std::string_view kRunConditionsFileName = "B2F.dat";
// Seven numbers, three codes and the results file name, one per line.
inline constexpr int kRunConditionsLineCount = 11;

// Limits of the values. The energy grid ends at the highest tube voltage; the field must
// fit the phantom's entrance face (60 cm across); the target angle lies strictly between
// 0 and 90 degrees.
inline constexpr double kMaxTubeVoltageKv = 300;
inline constexpr double kMaxFieldDiameterCm = 60;
inline constexpr double kMaxTargetAngleDeg = 90;

// The results file name field, in bytes of the character set written; the ".csv" counts.
inline constexpr int kResultsNameBytes = 30;

// The codes of B2F.dat. The engine takes any other value as the last choice of each
// (Tucker, single-phase, ICRU soft tissue); the front end writes only these.
enum class FormulaCode : int { birch = 1, tucker = 2 };
enum class RectificationCode : int { constant_potential = 1, three_phase_12_peak = 2, single_phase = 3 };
enum class PhantomCode : int { water = 1, icru_soft_tissue = 2 };

// The front end's default conditions (also the README's default run).
struct DefaultConditions {
  double tube_voltage_kv = 150;
  double target_angle_deg = 12;
  double inherent_filtration_mm = 2.5;
  double al_filter_mm = 2;
  double cu_filter_mm = 0.2;
  double field_diameter_cm = 10;
  double photons_per_cm2 = 1e6;
  int formula_code = static_cast<int>(FormulaCode::tucker);
  int rectification_code = static_cast<int>(RectificationCode::constant_potential);
  int phantom_code = static_cast<int>(PhantomCode::water);
};
inline constexpr DefaultConditions kDefaultConditions{};

// The engine's pi: the single-precision value of 3.141592 (3.14159202575...), not the float
// nearest to pi. It enters every angle conversion and the field's area, so it is part of
// the numbers a run produces.
inline constexpr float kEnginePi = 3.141592F;

// The photons over the whole field, as the engine forms them in single precision:
// (D x 0.5)^2 by the general power function, times pi, times the fluence. A run starts
// trunc(share x count) histories in each source bin, so this is also (to within the bins'
// truncation) the number of histories.
inline float field_photon_count(float field_diameter_cm, float photons_per_cm2) {
  const double half_diameter = static_cast<double>(field_diameter_cm * 0.5F);
  const auto area = static_cast<float>(std::pow(half_diameter, 2.0));
  return static_cast<float>(static_cast<double>(area) * static_cast<double>(kEnginePi) *
                            static_cast<double>(photons_per_cm2));
}

// The most photon histories a run may start: 2^53, the largest count a double holds
// exactly and far beyond any run that could finish (a default run starts 7.85e7).
inline constexpr double kMaxRunHistories = 9007199254740992.0;

}  // namespace drevik::common
