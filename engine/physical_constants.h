// Physical constants, with their units, defined once for the whole engine.
#pragma once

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

}  // namespace drevik
