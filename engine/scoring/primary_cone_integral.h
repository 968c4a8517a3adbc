// The exact primary expectation of a counter anywhere: off the axis, outside the field, partly
// outside the phantom, or centred less than its radius below the entrance surface. The share
// of the source's photons whose first flight reaches the counter (or ends inside it) is an
// integral over the entry points of the field disc; here it is taken over the rays from the
// source that meet the sphere instead, the cone about the line from the source to the centre:
//
//   share = (1 / (pi r_f^2)) integral over the cone of [p in the field] F(ray) dA/dOmega dOmega,
//
// p the ray's entry point on the surface z = 0, dA/dOmega = d^2 / u_z^3 for the plane at the
// source-to-surface distance d, and F = exp(-mu t), t the path from p to the sphere (0 from
// inside it) or to where the ray leaves the phantom, whichever comes first; a ray whose sphere
// lies wholly before p scores nothing. For the collisions inside the counter, F = exp(-mu a) -
// exp(-mu b), [a, b] the part of the ray from p inside both sphere and phantom. The cone is
// parametrised by the impact parameter b = R sin(psi), psi in [0, pi/2], and the azimuth phi
// about its axis, so that dOmega = R^2 sin(psi) cos(psi) / (W^2 cos(gamma)) dpsi dphi (W the
// distance from the source to the centre, sin(gamma) = b / W) and the integrand stays smooth up
// to the cone's edge; the plane through the axis of the phantom and the centre is a mirror of
// the whole set-up, so phi runs over [0, pi] only. At fixed phi the rays sweep a line of entry
// points, which crosses the field's edge and the sphere's section by the surface at most twice
// each: those crossings (roots of quadratics in tan(gamma)) split the psi integral into pieces
// on which the integrand is smooth, each integrated by adaptive Gauss-Kronrod quadrature for
// every attenuation at once, and so is the integral over phi.
#pragma once

#include <span>

#include "transport/counter.h"

namespace drevik {

// The shares for every attenuation mu_per_cm[k] (1/cm) into reaching[k] and colliding[k], for
// a field of the given diameter at the entrance surface: to a relative accuracy of about 1e-8
// (and 1e-12 absolute).
void primary_cone_integral(const Counter& counter, double field_diameter_cm, std::span<const double> mu_per_cm,
                           std::span<double> reaching, std::span<double> colliding);

}  // namespace drevik
