// Physical constants and the engine's own fixed numbers, with their units, defined once.
#pragma once

#include "run_conditions_facts.h"

namespace drevik {

// Electron rest energy m_e c^2 in keV (CODATA: 510.999 keV), to the three figures the
// tube model and the scattering samplers have always used.
constexpr double kElectronRestEnergyKev = 511.0;

// h c in keV x angstrom (CODATA: 12.398 keV A): a photon of E keV has the wavelength
// 12.4 / E angstrom. The momentum transfer of the form-factor tables is
// x = sin(theta / 2) / wavelength in 1/A.
constexpr double kPlanckTimesLightKevAngstrom = 12.4;

// Density of the tungsten target in g/cm3.
constexpr double kTungstenDensityGPerCm3 = 19.3;

// The engine's pi: the single-precision value of 3.141592, not the float nearest to pi. It
// enters every angle conversion of the analog transport and the field's area.
constexpr float kPi = common::kEnginePi;

// Millimetres to centimetres, as the filter thicknesses have always been converted (x 0.1F).
constexpr float kCmPerMm = 0.1F;

}  // namespace drevik
