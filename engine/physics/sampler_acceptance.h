// How often the scattering samplers' rejection steps accept, computed from the tables.
// The material loader refuses tables with which a sampler would almost never accept:
// such a table passes every check of its shape and still makes a small run take hours.
#pragma once

#include "physics/material_tables.h"

namespace drevik {

// Below this mean acceptance of a rejection step a table is refused (the committed
// water and tissue data give 8 % and 19 % at the 2 keV cut-off, where it is lowest).
constexpr double kMinimumSamplerAcceptance = 0.01;

// Both take a table that has passed the loader's checks of its shape: momentum
// transfers rising strictly from 0 to at least 10 1/A, positive last values.

// The mean acceptance of the binding test of incoherent scattering at energy E: the
// Klein-Nishina average of S(x) / S_max, with x = sin(theta/2) E / 12.4 and S taken as
// 1 at or above the binding limit, as the sampler does. Simpson's rule over sin(theta/2).
double incoherent_binding_acceptance(const FormFactorTable& table, double energy_kev);

// The mean acceptance of coherent scattering at energy E: the share of momentum
// transfers drawn from the cumulative table (linear between rows) that the energy can
// give, sin(theta/2) = x 12.4 / E <= 1, weighted by the Thomson factor (1 + cos^2) / 2.
// Exact for the piecewise-linear cumulative.
double coherent_acceptance(const FormFactorTable& table, double energy_kev);

}  // namespace drevik
