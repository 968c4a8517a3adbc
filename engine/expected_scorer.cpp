#include "expected_scorer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gauss_legendre.h"
#include "phantom_geometry.h"

namespace drevik {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kBallRadiusCm = kCounterRadiusCm;
constexpr double kBallRadiusSquaredCm2 = kCounterRadiusSquaredCm2;
// The primary integral: composite Gauss-Legendre, panels doubled until two successive
// results agree to this relative tolerance (or the panel limit is reached).
constexpr int kPrimaryRulePoints = 16;
constexpr double kPrimaryTolerance = 1e-10;
constexpr int kPrimaryMaxPanels = 256;

Vector3 to_vector(const Point& p) { return {p.x, p.y, p.z}; }

// The unit vector of a flight direction (sin theta cos phi, sin theta sin phi, cos theta).
Vector3 unit_vector(const Direction& d) {
  const Vector3 v{static_cast<double>(d.sin_theta) * d.cos_phi, static_cast<double>(d.sin_theta) * d.sin_phi,
                  d.cos_theta};
  return (1.0 / std::sqrt(dot(v, v))) * v;
}

// Completes the unit vector n to an orthonormal basis (b1, b2, n), without a branch on
// the direction of n (Duff et al., J. Comput. Graph. Tech. 6 (2017) 1).
void complete_basis(const Vector3& n, Vector3& b1, Vector3& b2) {
  const double sign = std::copysign(1.0, n.z);
  const double a = -1.0 / (sign + n.z);
  const double b = n.x * n.y * a;
  b1 = {1.0 + sign * n.x * n.x * a, sign * b, -sign * n.x};
  b2 = {b, sign + n.y * n.y * a, -n.y};
}

double length(const Vector3& v) { return std::sqrt(dot(v, v)); }

}  // namespace

double expected_incident_fraction(double field_diameter_cm) {
  if (!(field_diameter_cm > 0.0)) return 0.0;
  const double field_radius = 0.5 * field_diameter_cm;
  const double inner = std::min(field_radius, static_cast<double>(kIncidentRadiusCm));
  return (inner / field_radius) * (inner / field_radius);
}

namespace {

// The integral of f over [a, b] by composite Gauss-Legendre, the panels doubled until two
// successive results agree to the primary tolerance.
template <typename Function>
double integrate_to_tolerance(const Function& f, double a, double b) {
  auto composite = [&](int panels) {
    double sum = 0.0;
    const double width = (b - a) / panels;
    for (int i = 0; i < panels; ++i) {
      sum += integrate_gauss_legendre<kPrimaryRulePoints>(f, a + i * width, a + (i + 1) * width);
    }
    return sum;
  };
  double previous = composite(1);
  for (int panels = 2; panels <= kPrimaryMaxPanels; panels *= 2) {
    const double current = composite(panels);
    const bool converged = std::fabs(current - previous) <= kPrimaryTolerance * std::fabs(current);
    previous = current;
    if (converged) break;
  }
  return previous;
}

enum class PrimaryEvent { reaches_ball, collides_in_ball };

// The share of the source's photons whose first flight reaches the ball, or ends inside it.
double primary_disc_integral(double mu, double field_diameter_cm, double depth_cm, PrimaryEvent event) {
  if (!(field_diameter_cm > 0.0)) return 0.0;
  const double field_radius = 0.5 * field_diameter_cm;
  const double radius = kBallRadiusCm;
  const double d = kSourceToSurfaceCm;
  if (depth_cm < radius) {
    // Entry points within sqrt(R^2 - Z^2) of the axis start inside the ball; for a ball
    // centred on the surface every other ray moves away from its centre from the start.
    const double inner = std::min(field_radius, std::sqrt(std::max(0.0, radius * radius - depth_cm * depth_cm)));
    const double share = (inner / field_radius) * (inner / field_radius);
    if (event == PrimaryEvent::reaches_ball) return share;
    // The ray from (rho, 0, 0) along (rho, 0, d) / L leaves the ball (centred on the
    // surface) after t = sqrt(rho^4 / L^2 + R^2 - rho^2) - rho^2 / L, inside the phantom.
    auto collides = [&](double rho_squared) {
      const double length = std::sqrt(d * d + rho_squared);
      const double along = rho_squared / length;
      const double exit = std::sqrt(along * along + radius * radius - rho_squared) - along;
      return -std::expm1(-mu * exit);
    };
    return integrate_to_tolerance(collides, 0.0, inner * inner) / (field_radius * field_radius);
  }
  // A ray from the source S = (0, 0, -d) through the entry point (rho, 0, 0), d the
  // source-to-surface distance, passes the ball's centre at the distance
  // b = W rho / L (W = Z + d, L = sqrt(d^2 + rho^2)), so rho^2 = d^2 b^2 / (W^2 - b^2), and
  // meets the ball for b <= R. Its path from the entry point to the ball's surface is
  // t = (W Z - b^2) / sqrt(W^2 - b^2) - sqrt(R^2 - b^2), all inside the phantom, and its
  // chord is 2 sqrt(R^2 - b^2). With b = R sin(psi) the integrand is smooth up to the edge
  // of the shadow (psi = pi / 2): share = (1 / rho_f^2) integral of
  // exp(-mu t) [1 - exp(-mu chord) for a collision] d(rho^2)/db R cos(psi) dpsi.
  const double w = depth_cm + d;
  double top = 0.5 * std::numbers::pi;
  const double shadow_radius = d * radius / std::sqrt(w * w - radius * radius);
  if (shadow_radius > field_radius) {
    // The field ends inside the shadow: integrate up to b at rho = rho_f.
    top = std::asin(std::min(1.0, w * field_radius / std::sqrt(d * d + field_radius * field_radius) / radius));
  }
  auto integrand = [&](double psi) {
    const double b = radius * std::sin(psi);
    const double half_chord = radius * std::cos(psi);
    const double g = w * w - b * b;
    const double path = (w * depth_cm - b * b) / std::sqrt(g) - half_chord;
    const double d_rho2_db = 2.0 * d * d * b * w * w / (g * g);
    double value = std::exp(-mu * path) * d_rho2_db * half_chord;
    if (event == PrimaryEvent::collides_in_ball) value *= -std::expm1(-2.0 * mu * half_chord);
    return value;
  };
  return integrate_to_tolerance(integrand, 0.0, top) / (field_radius * field_radius);
}

}  // namespace

double expected_primary_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm) {
  return primary_disc_integral(mu_per_cm, field_diameter_cm, depth_cm, PrimaryEvent::reaches_ball);
}

double expected_primary_in_ball_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm) {
  return primary_disc_integral(mu_per_cm, field_diameter_cm, depth_cm, PrimaryEvent::collides_in_ball);
}

void expected_primary_fractions(const InteractionTable& interaction, const TransportTables& transport,
                                float field_diameter_cm, int bin_count, PrimaryFractions& fractions) {
  fractions = PrimaryFractions{};
  const int last = std::clamp(bin_count, 0, kEnergyBinCount);
  const double incident = expected_incident_fraction(field_diameter_cm);
  for (int bin = 1; bin <= last; ++bin) {
    fractions.incident[static_cast<std::size_t>(bin)] = incident;
    const float energy_kev = static_cast<float>(bin) * kBinWidthKev;
    if (energy_kev < kEnergyCutoffKev) continue;  // such photons start no flight
    const double mu = interaction_shares(interaction, transport, energy_kev).total_per_cm;
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      fractions.fraction[static_cast<std::size_t>(depth)][static_cast<std::size_t>(bin)] =
          expected_primary_fraction(mu, field_diameter_cm, kCounterDepthCm[depth]);
      fractions.in_ball[static_cast<std::size_t>(depth)][static_cast<std::size_t>(bin)] =
          expected_primary_in_ball_fraction(mu, field_diameter_cm, kCounterDepthCm[depth]);
    }
  }
}

namespace {

// What the next-event scores of one interaction point share across the balls.
struct InteractionPoint {
  Vector3 position;
  Vector3 incoming;  // unit
  float energy_kev = 0.0F;
  EnergyDensities densities;
  double mu = 0.0;
  double coherent_share = 0.0;    // mu_coh / mu
  double incoherent_share = 0.0;  // mu_incoh / mu
  int coherent_bin = 0;
};

InteractionPoint interaction_point(const Point& point, const Direction& incoming, float energy_kev,
                                   const InteractionShares& shares, const AngularDensityTables& angular) {
  InteractionPoint at;
  at.position = to_vector(point);
  at.incoming = unit_vector(incoming);
  at.energy_kev = energy_kev;
  at.densities = densities_at_energy(angular, energy_kev);
  at.mu = shares.total_per_cm;
  at.coherent_share =
      static_cast<double>(shares.absorbing_or_coherent_share) - static_cast<double>(shares.photoelectric_share);
  at.incoherent_share = 1.0 - static_cast<double>(shares.absorbing_or_coherent_share);
  at.coherent_bin = tally_bin(energy_kev);
  return at;
}

// The score of one ball: one direction v uniform in solid angle over the cone (or, from
// inside the ball, the sphere) of directions that meet it: 1 - cos(gamma) uniform on
// [0, 1 - cos(alpha)] about the axis toward the centre, azimuth (cos, sin) uniform.
std::array<BinScore, 2> score_ball(const InteractionPoint& at, int depth, const InteractionTable& interaction,
                                   const TransportTables& transport, const AngularDensityTables& angular, double u1,
                                   double cos_azimuth, double sin_azimuth) {
  std::array<BinScore, 2> score{};
  const Vector3 to_centre{-at.position.x, -at.position.y, kCounterDepthCm[depth] - at.position.z};
  const double distance_squared = dot(to_centre, to_centre);
  const bool inside = distance_squared <= kBallRadiusSquaredCm2;
  Vector3 axis{0.0, 0.0, 1.0};
  double one_minus_cos = 2.0 * u1;
  double solid_angle = 2.0 * kTwoPi;
  double distance = 0.0;
  if (!inside) {
    distance = std::sqrt(distance_squared);
    axis = (1.0 / distance) * to_centre;
    // 1 - cos(alpha) with sin(alpha) = R / D, without cancellation for a far ball.
    const double q = kBallRadiusSquaredCm2 / distance_squared;
    const double cone = q / (1.0 + std::sqrt(1.0 - q));
    one_minus_cos = u1 * cone;
    solid_angle = kTwoPi * cone;
  }
  const double cos_gamma = 1.0 - one_minus_cos;
  const double sin_gamma = std::sqrt(std::max(0.0, one_minus_cos * (2.0 - one_minus_cos)));
  Vector3 b1;
  Vector3 b2;
  complete_basis(axis, b1, b2);
  const Vector3 v = cos_gamma * axis + (sin_gamma * cos_azimuth) * b1 + (sin_gamma * sin_azimuth) * b2;
  // Path to the ball's surface (0 from inside), cut where the ray leaves the phantom. A
  // ball wholly inside the phantom is reached before the ray can leave it (the cylinder is
  // convex); only the ball on the surface needs the exit.
  double path = 0.0;
  if (!inside) {
    const double off_axis = distance * sin_gamma;
    const double entry = distance * cos_gamma - std::sqrt(std::max(0.0, kBallRadiusSquaredCm2 - off_axis * off_axis));
    path = kCounterDepthCm[depth] < kBallRadiusCm ? std::min(entry, phantom_exit_distance(at.position, v)) : entry;
  }
  // sin(theta/2) = |v - u| / 2 for the scattering angle theta between u and v.
  const double half_angle_sine = 0.5 * length(v - at.incoming);
  const ScatteringDensities density = scattering_densities_per_sr(angular, at.densities, half_angle_sine);
  if (at.coherent_share > 0.0 && density.coherent > 0.0) {
    score[0] = {at.coherent_bin, at.coherent_share * solid_angle * density.coherent * std::exp(-at.mu * path)};
  }
  if (at.incoherent_share > 0.0 && density.incoherent > 0.0) {
    // Compton: E' = E / (1 + (E / 511) (1 - cos theta)), 1 - cos theta = 2 sin^2(theta/2).
    const auto outgoing_kev = static_cast<float>(
        at.densities.energy_kev / (1.0 + at.densities.compton_ratio * 2.0 * half_angle_sine * half_angle_sine));
    if (!(outgoing_kev < kEnergyCutoffKev)) {
      const double outgoing_mu = interaction_shares(interaction, transport, outgoing_kev).total_per_cm;
      score[1] = {tally_bin(outgoing_kev),
                  at.incoherent_share * solid_angle * density.incoherent * std::exp(-outgoing_mu * path)};
    }
  }
  return score;
}

}  // namespace

void next_event_scores(const Point& point, const Direction& incoming, float energy_kev, const InteractionShares& shares,
                       const InteractionTable& interaction, const TransportTables& transport,
                       const AngularDensityTables& angular, double u1, double u2, double skip_within_cm,
                       NextEventScores& scores) {
  const InteractionPoint at = interaction_point(point, incoming, energy_kev, shares, angular);
  const double cos_azimuth = std::cos(kTwoPi * u2);
  const double sin_azimuth = std::sin(kTwoPi * u2);
  const double skip_squared = skip_within_cm * skip_within_cm;
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    auto& score = scores.depth[static_cast<std::size_t>(depth)];
    score = {};
    const double dz = at.position.z - kCounterDepthCm[depth];
    const double distance_squared = at.position.x * at.position.x + at.position.y * at.position.y + dz * dz;
    if (skip_within_cm > 0.0 && distance_squared <= skip_squared) continue;
    score = score_ball(at, depth, interaction, transport, angular, u1, cos_azimuth, sin_azimuth);
  }
}

std::array<BinScore, 2> next_event_score(const Point& point, const Direction& incoming, float energy_kev,
                                         const InteractionShares& shares, const InteractionTable& interaction,
                                         const TransportTables& transport, const AngularDensityTables& angular,
                                         int depth, double u1, double u2) {
  const InteractionPoint at = interaction_point(point, incoming, energy_kev, shares, angular);
  return score_ball(at, depth, interaction, transport, angular, u1, std::cos(kTwoPi * u2), std::sin(kTwoPi * u2));
}

ShellCollision shell_collision(const Point& start, const Direction& direction, double mu_per_cm, double depth_cm,
                               double shell_radius_cm, double u) {
  ShellCollision collision;
  const Vector3 p = to_vector(start);
  const Vector3 v = unit_vector(direction);
  const BallChord shell = ray_ball_chord(p, v, depth_cm, shell_radius_cm);
  if (!shell.meets) return collision;
  const double last = std::min(shell.exit_cm, phantom_exit_distance(p, v));
  // The shell's chord less the ball's: up to two intervals along the ray, in the phantom.
  const BallChord ball = ray_ball_chord(p, v, depth_cm, kBallRadiusCm);
  double low[2] = {shell.entry_cm, 0.0};
  double high[2] = {last, 0.0};
  if (ball.meets) {
    high[0] = std::min(last, ball.entry_cm);
    low[1] = ball.exit_cm;
    high[1] = last;
  }
  double probability[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    if (high[i] > low[i]) {
      probability[i] = std::exp(-mu_per_cm * low[i]) * -std::expm1(-mu_per_cm * (high[i] - low[i]));
    }
  }
  collision.probability = probability[0] + probability[1];
  if (!(collision.probability > 0.0)) return collision;
  // One point from the collision density mu exp(-mu t) on the intervals: pick an interval
  // by its probability, then invert the truncated exponential on it.
  double w = u * collision.probability;
  int i = 0;
  if (w >= probability[0] && probability[1] > 0.0) {
    w -= probability[0];
    i = 1;
  }
  const double fraction = std::clamp(w / probability[i], 0.0, 1.0);
  double t = low[i] - std::log1p(fraction * std::expm1(-mu_per_cm * (high[i] - low[i]))) / mu_per_cm;
  t = std::clamp(t, low[i], high[i]);
  collision.point = {static_cast<float>(p.x + t * v.x), static_cast<float>(p.y + t * v.y),
                     static_cast<float>(p.z + t * v.z)};
  return collision;
}

double in_ball_collision_probability(const Point& start, const Direction& direction, double mu_per_cm,
                                     double depth_cm) {
  const Vector3 p = to_vector(start);
  const Vector3 v = unit_vector(direction);
  const BallChord chord = ray_ball_chord(p, v, depth_cm, kBallRadiusCm);
  if (!chord.meets) return 0.0;
  const double last = std::min(chord.exit_cm, phantom_exit_distance(p, v));
  if (!(last > chord.entry_cm)) return 0.0;
  // exp(-mu a) - exp(-mu b), written so that a short chord keeps its digits.
  return std::exp(-mu_per_cm * chord.entry_cm) * -std::expm1(-mu_per_cm * (last - chord.entry_cm));
}

void in_ball_collision_score(float energy_kev, const InteractionShares& shares, const AngularDensityTables& angular,
                             InBallScore& score) {
  score.coherent = {tally_bin(energy_kev), static_cast<double>(shares.absorbing_or_coherent_share) -
                                               static_cast<double>(shares.photoelectric_share)};
  score.incoherent_share = 1.0 - static_cast<double>(shares.absorbing_or_coherent_share);
  incoherent_outgoing_bin_shares(angular, energy_kev, score.incoherent);
}

}  // namespace drevik
