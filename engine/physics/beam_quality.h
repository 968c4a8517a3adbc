// The quality of an incident beam, from its spectrum alone (no transport): half-value layers
// in aluminium and copper, homogeneity coefficient, mean and effective energy, and the air
// kerma free in air. Narrow-beam conditions: the filter removes every photon that interacts
// in it (total attenuation, coherent scattering included, from the attenuation table), and
// the layers are weighted by air kerma, as a free-air chamber behind the filter measures them
// (IEC 60601-1-3; IAEA TRS-457 (2007), section 6.2; ICRU Report 74 (2005), section 3.4).
//
// The spectrum is the share of the photons per source bin (bin i of energy i x 0.5 keV),
// whatever made it.
#pragma once

#include "foundation/energy_grid.h"
#include "physics/energy_absorption.h"
#include "physics/material_tables.h"

namespace drevik {

struct BeamQuality {
  double hvl1_al_mm = 0.0;                 // first half-value layer, mm Al
  double hvl2_al_mm = 0.0;                 // second half-value layer (quarter- less half-value layer), mm Al
  double homogeneity_coefficient = 0.0;    // HVL1 / HVL2 in Al
  double hvl1_cu_mm = 0.0;                 // first half-value layer, mm Cu
  double mean_energy_kev = 0.0;            // fluence-weighted mean energy
  double effective_energy_kev = 0.0;       // the energy whose HVL1 in Al is the beam's
  double air_kerma_free_in_air_ugy = 0.0;  // for the fluence given, at the bin energies
};

// The thickness in cm of a filter of linear attenuation mu (1/cm, per bin) that leaves the
// given fraction (0 < fraction < 1) of the beam's air kerma
//   K(t) = sum_i s_i E_i (mu_en/rho)_air(E_i) exp(-mu_i t),
// found by bisection to 1e-9 of the thickness; NaN when the beam has no air kerma, or when no
// thickness up to 1 m leaves so little.
double air_kerma_transmission_thickness_cm(const BinArray& shares, const BinArray& mu_per_cm,
                                           const EnergyAbsorptionTable& air, double fraction);

// The air kerma in microgray of a fluence given per source bin (photons/cm2 in bin i of
// energy i x 0.5 keV): sum_i Phi_i E_i (mu_en/rho)_air(E_i).
double air_kerma_ugy(const BinCountArray& photons_per_cm2, const EnergyAbsorptionTable& air);

// The beam quality of a spectrum (shares of bins 1..600; bins above the tube voltage 0) and a
// fluence in photons/cm2 (for the air kerma free in air). The effective energy interpolates
// the aluminium coefficients log-log between the bins above aluminium's K edge (1.56 keV).
// Quantities a spectrum without photons cannot have are NaN.
BeamQuality beam_quality(const BinArray& shares, const AttenuationTable& attenuation, const EnergyAbsorptionTable& air,
                         double photons_per_cm2);

}  // namespace drevik
