#include "scoring/expected_scores.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace drevik {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The coherent forward peak. The coherent density per steradian grows like 1 / sin(theta/2)
// toward theta = 0, so a direction drawn uniformly in a counter's cone that holds the incoming
// direction scores it with a variance that grows without bound as the cone narrows (a
// logarithmic divergence). Where the peak and the cone overlap, the coherent score draws its
// direction from a mixture instead ("defensive" mixture importance sampling: Hesterberg,
// Technometrics 37 (1995) 185): with probability kForwardMixtureShare sin(theta/2) uniform on
// [0, s_f] about the incoming direction, whose density per steradian 1 / (8 pi s_f sin(theta/2))
// follows the peak, else uniform in the cone as before; the score divides by the mixture's
// density. s_f = kForwardMomentumTransfer x 12.4 / E (at most 1): the momentum transfer
// within which the form factor of water and soft tissue holds most of the coherent scattering.
constexpr double kForwardMixtureShare = 0.5;
constexpr double kForwardMomentumTransfer = 1.0;  // 1/A

}  // namespace

namespace {

// What the next-event scores of one interaction point share across the counters.
struct InteractionPoint {
  Vector3 position;
  Vector3 incoming;  // unit
  float energy_kev = 0.0F;
  EnergyDensities densities;
  double mu = 0.0;
  double coherent_share = 0.0;    // mu_coh / mu
  double incoherent_share = 0.0;  // mu_incoh / mu
  int coherent_bin = 0;
  // The coherent forward peak's cone about the incoming direction: sin(theta_f / 2), cos and
  // sin of theta_f, and the basis (b1, b2) about the incoming direction.
  double forward_half_angle_sine = 0.0;
  double forward_cos = 1.0;
  double forward_sin = 0.0;
  Vector3 forward_b1;
  Vector3 forward_b2;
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
  if (at.coherent_share > 0.0) {
    const double s = std::min(1.0, kForwardMomentumTransfer / at.densities.momentum_scale);
    at.forward_half_angle_sine = s;
    at.forward_cos = 1.0 - 2.0 * s * s;
    at.forward_sin = 2.0 * s * std::sqrt(std::max(0.0, 1.0 - s * s));
    complete_basis(at.incoming, at.forward_b1, at.forward_b2);
  }
  return at;
}

// The counter's cone seen from the point: its axis towards the centre, the distance to the
// centre, 1 - cos(alpha) and its solid angle; from inside the counter the whole sphere.
struct CounterCone {
  bool inside = false;
  Vector3 axis{0.0, 0.0, 1.0};
  double distance = 0.0;
  double one_minus_cos = 2.0;
  double solid_angle = 2.0 * kTwoPi;
};

CounterCone counter_cone(const InteractionPoint& at, const Counter& counter) {
  CounterCone cone;
  const Vector3 to_centre = to_vector(counter.centre) - at.position;
  const double distance_squared = dot(to_centre, to_centre);
  cone.inside = distance_squared <= counter.radius_squared_cm2;
  if (!cone.inside) {
    cone.distance = std::sqrt(distance_squared);
    cone.axis = (1.0 / cone.distance) * to_centre;
    // 1 - cos(alpha) with sin(alpha) = R / D, without cancellation for a far counter.
    const double q = counter.radius_squared_cm2 / distance_squared;
    cone.one_minus_cos = q / (1.0 + std::sqrt(1.0 - q));
    cone.solid_angle = kTwoPi * cone.one_minus_cos;
  }
  return cone;
}

// Path from the interaction point (outside the counter) to the counter's surface along the unit
// direction v at the angle gamma (cos, sin) from the cone's axis, cut where the ray leaves the
// phantom. A counter wholly inside the phantom is reached before the ray can leave it (the
// cylinder is convex); only a counter partly outside needs the exit.
double path_to_counter(const InteractionPoint& at, const Counter& counter, const CounterCone& cone, double cos_gamma,
                       double sin_gamma, const Vector3& v) {
  const double off_axis = cone.distance * sin_gamma;
  const double entry =
      cone.distance * cos_gamma - std::sqrt(std::max(0.0, counter.radius_squared_cm2 - off_axis * off_axis));
  return counter.partly_outside_phantom ? std::min(entry, phantom_exit_distance(at.position, v)) : entry;
}

// Whether the forward peak's cone and the counter's cone may overlap: the angle between the
// incoming direction and the counter's axis is below alpha + theta_f.
bool forward_peak_meets_cone(const InteractionPoint& at, const Counter& counter, const CounterCone& cone) {
  if (cone.inside || at.forward_half_angle_sine >= 1.0) return true;
  const double cos_alpha = 1.0 - cone.one_minus_cos;
  const double sin_alpha = counter.radius_cm / cone.distance;
  return dot(at.incoming, cone.axis) >= cos_alpha * at.forward_cos - sin_alpha * at.forward_sin;
}

// The coherent score of a counter whose cone the forward peak meets, its direction drawn from
// the mixture (u1, azimuth as for the uniform draw).
BinScore mixture_coherent_score(const InteractionPoint& at, const Counter& counter, const CounterCone& cone,
                                const AngularDensityTables& angular, double u1, double cos_azimuth,
                                double sin_azimuth) {
  const double share = kForwardMixtureShare;
  const double s_f = at.forward_half_angle_sine;
  Vector3 v;
  if (u1 < share) {
    const double s = s_f * (u1 / share);
    const double cos_theta = 1.0 - 2.0 * s * s;
    const double sin_theta = 2.0 * s * std::sqrt(std::max(0.0, 1.0 - s * s));
    v = cos_theta * at.incoming + (sin_theta * cos_azimuth) * at.forward_b1 + (sin_theta * sin_azimuth) * at.forward_b2;
  } else {
    const double one_minus_cos = cone.one_minus_cos * ((u1 - share) / (1.0 - share));
    const double cos_gamma = 1.0 - one_minus_cos;
    const double sin_gamma = std::sqrt(std::max(0.0, one_minus_cos * (2.0 - one_minus_cos)));
    Vector3 b1;
    Vector3 b2;
    complete_basis(cone.axis, b1, b2);
    v = cos_gamma * cone.axis + (sin_gamma * cos_azimuth) * b1 + (sin_gamma * sin_azimuth) * b2;
  }
  // Whether v meets the counter, and the path to it.
  double path = 0.0;
  if (!cone.inside) {
    const double cos_gamma = dot(v, cone.axis);
    const double sin_gamma = std::sqrt(std::max(0.0, 1.0 - cos_gamma * cos_gamma));
    if (!(cos_gamma > 0.0) || cone.distance * sin_gamma > counter.radius_cm) return {};
    path = path_to_counter(at, counter, cone, cos_gamma, sin_gamma, v);
  }
  const double half_angle_sine = 0.5 * length(v - at.incoming);
  const double coherent = scattering_densities_per_sr(angular, at.densities, half_angle_sine).coherent;
  if (!(coherent > 0.0)) return {};
  // The mixture's density per steradian at v (the uniform part: v lies in the cone).
  double density = (1.0 - share) / cone.solid_angle;
  if (half_angle_sine < s_f) density += share / (8.0 * std::numbers::pi * s_f * half_angle_sine);
  return {at.coherent_bin, at.coherent_share * coherent / density * std::exp(-at.mu * path), at.energy_kev};
}

// The score of one counter: one direction v uniform in solid angle over the cone (or, from
// inside the counter, the sphere) of directions that meet it: 1 - cos(gamma) uniform on
// [0, 1 - cos(alpha)] about the axis toward the centre, azimuth (cos, sin) uniform. Where the
// coherent forward peak meets the cone, the coherent score draws its own direction from the
// mixture (mixture_coherent_score).
std::array<BinScore, 2> score_counter(const InteractionPoint& at, const Counter& counter,
                                      const InteractionTable& interaction, const TransportTables& transport,
                                      const AngularDensityTables& angular, double u1, double cos_azimuth,
                                      double sin_azimuth) {
  std::array<BinScore, 2> score{};
  const CounterCone cone = counter_cone(at, counter);
  const double one_minus_cos = cone.inside ? 2.0 * u1 : u1 * cone.one_minus_cos;
  const double cos_gamma = 1.0 - one_minus_cos;
  const double sin_gamma = std::sqrt(std::max(0.0, one_minus_cos * (2.0 - one_minus_cos)));
  Vector3 b1;
  Vector3 b2;
  complete_basis(cone.axis, b1, b2);
  const Vector3 v = cos_gamma * cone.axis + (sin_gamma * cos_azimuth) * b1 + (sin_gamma * sin_azimuth) * b2;
  // Path to the counter's surface (0 from inside).
  const double path = cone.inside ? 0.0 : path_to_counter(at, counter, cone, cos_gamma, sin_gamma, v);
  // sin(theta/2) = |v - u| / 2 for the scattering angle theta between u and v.
  const double half_angle_sine = 0.5 * length(v - at.incoming);
  const ScatteringDensities density = scattering_densities_per_sr(angular, at.densities, half_angle_sine);
  if (at.coherent_share > 0.0) {
    if (forward_peak_meets_cone(at, counter, cone)) {
      score[0] = mixture_coherent_score(at, counter, cone, angular, u1, cos_azimuth, sin_azimuth);
    } else if (density.coherent > 0.0) {
      score[0] = {at.coherent_bin, at.coherent_share * cone.solid_angle * density.coherent * std::exp(-at.mu * path),
                  at.energy_kev};
    }
  }
  if (at.incoherent_share > 0.0 && density.incoherent > 0.0) {
    // Compton: E' = E / (1 + (E / 511) (1 - cos theta)), 1 - cos theta = 2 sin^2(theta/2).
    const auto outgoing_kev = static_cast<float>(
        at.densities.energy_kev / (1.0 + at.densities.compton_ratio * 2.0 * half_angle_sine * half_angle_sine));
    if (!(outgoing_kev < kEnergyCutoffKev)) {
      // ln E' serves the attenuation here and the kerma of the score.
      const float log_outgoing = std::log(outgoing_kev);
      const double outgoing_mu =
          interaction_shares(interaction, transport.interaction, outgoing_kev, log_outgoing).total_per_cm;
      score[1] = {tally_bin(outgoing_kev),
                  at.incoherent_share * cone.solid_angle * density.incoherent * std::exp(-outgoing_mu * path),
                  outgoing_kev, log_outgoing};
    }
  }
  return score;
}

}  // namespace

void next_event_scores(const Point& point, const Direction& incoming, float energy_kev, const InteractionShares& shares,
                       const InteractionTable& interaction, const TransportTables& transport,
                       const AngularDensityTables& angular, const CounterGeometry& counters, double u1, double u2,
                       double skip_within_radii, NextEventScores& scores) {
  const InteractionPoint at = interaction_point(point, incoming, energy_kev, shares, angular);
  const double cos_azimuth = std::cos(kTwoPi * u2);
  const double sin_azimuth = std::sin(kTwoPi * u2);
  for (int number = 1; number <= counters.count(); ++number) {
    const Counter& counter = counters.counter(number);
    auto& score = scores.counter[static_cast<std::size_t>(number)];
    score = {};
    const Vector3 from_centre = at.position - to_vector(counter.centre);
    const double skip = skip_within_radii * counter.radius_cm;
    if (skip > 0.0 && dot(from_centre, from_centre) <= skip * skip) continue;
    score = score_counter(at, counter, interaction, transport, angular, u1, cos_azimuth, sin_azimuth);
  }
}

std::array<BinScore, 2> next_event_score(const Point& point, const Direction& incoming, float energy_kev,
                                         const InteractionShares& shares, const InteractionTable& interaction,
                                         const TransportTables& transport, const AngularDensityTables& angular,
                                         const Counter& counter, double u1, double u2) {
  const InteractionPoint at = interaction_point(point, incoming, energy_kev, shares, angular);
  return score_counter(at, counter, interaction, transport, angular, u1, std::cos(kTwoPi * u2), std::sin(kTwoPi * u2));
}

ShellChords shell_chords(const Point& start, const Direction& direction, double mu_per_cm, const Counter& counter,
                         double shell_radius_cm) {
  ShellChords chords;
  const Vector3 p = to_vector(start);
  const Vector3 v = unit_vector(direction);
  const Vector3 centre = to_vector(counter.centre);
  const SphereChord shell = ray_sphere_chord(p, v, centre, shell_radius_cm);
  if (!shell.meets) return chords;
  const double last = std::min(shell.exit_cm, phantom_exit_distance(p, v));
  // The shell's chord less the counter's: up to two intervals along the ray, in the phantom.
  const SphereChord inner = ray_sphere_chord(p, v, centre, counter.radius_cm);
  chords.low = {shell.entry_cm, 0.0};
  chords.high = {last, 0.0};
  if (inner.meets) {
    chords.high[0] = std::min(last, inner.entry_cm);
    chords.low[1] = inner.exit_cm;
    chords.high[1] = last;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (chords.high[i] > chords.low[i]) {
      chords.part_probability[i] =
          std::exp(-mu_per_cm * chords.low[i]) * -std::expm1(-mu_per_cm * (chords.high[i] - chords.low[i]));
    }
  }
  chords.probability = chords.part_probability[0] + chords.part_probability[1];
  return chords;
}

Point shell_point(const ShellChords& chords, const Point& start, const Direction& direction, double mu_per_cm,
                  double u) {
  // One point from the collision density mu exp(-mu t) on the intervals: pick an interval
  // by its probability, then invert the truncated exponential on it.
  const Vector3 p = to_vector(start);
  const Vector3 v = unit_vector(direction);
  double w = u * chords.probability;
  std::size_t i = 0;
  if (w >= chords.part_probability[0] && chords.part_probability[1] > 0.0) {
    w -= chords.part_probability[0];
    i = 1;
  }
  const double low = chords.low[i];
  const double high = chords.high[i];
  const double fraction = std::clamp(w / chords.part_probability[i], 0.0, 1.0);
  double t = low - std::log1p(fraction * std::expm1(-mu_per_cm * (high - low))) / mu_per_cm;
  t = std::clamp(t, low, high);
  return {static_cast<float>(p.x + t * v.x), static_cast<float>(p.y + t * v.y), static_cast<float>(p.z + t * v.z)};
}

ShellCollision shell_collision(const Point& start, const Direction& direction, double mu_per_cm, const Counter& counter,
                               double shell_radius_cm, double u) {
  ShellCollision collision;
  const ShellChords chords = shell_chords(start, direction, mu_per_cm, counter, shell_radius_cm);
  collision.probability = chords.probability;
  if (collision.probability > 0.0) collision.point = shell_point(chords, start, direction, mu_per_cm, u);
  return collision;
}

double in_counter_collision_probability(const Point& start, const Direction& direction, double mu_per_cm,
                                        const Counter& counter) {
  const Vector3 p = to_vector(start);
  const Vector3 v = unit_vector(direction);
  const SphereChord chord = ray_sphere_chord(p, v, to_vector(counter.centre), counter.radius_cm);
  if (!chord.meets) return 0.0;
  const double last = std::min(chord.exit_cm, phantom_exit_distance(p, v));
  if (!(last > chord.entry_cm)) return 0.0;
  // exp(-mu a) - exp(-mu b), written so that a short chord keeps its digits.
  return std::exp(-mu_per_cm * chord.entry_cm) * -std::expm1(-mu_per_cm * (last - chord.entry_cm));
}

namespace {

const double kInCounterKermaLogStep =
    std::log(kInCounterKermaLastKev / kInCounterKermaFirstKev) / (kInCounterKermaNodeCount - 1);

// The integral of k over the incoherent outgoing energies at E, by quadrature.
KermaPair integrated_incoherent_kerma_ugy(const AngularDensityTables& angular, const CounterKerma& kerma,
                                          float energy_kev, OutgoingBinShares& shares) {
  const AbsorberPair absorbers = {&kerma.air(), &kerma.phantom()};
  incoherent_outgoing_bin_shares(angular, energy_kev, shares, &absorbers);
  return {shares.absorbed[0] * kMicrograyPerFlightPerKevCm2PerG, shares.absorbed[1] * kMicrograyPerFlightPerKevCm2PerG};
}

}  // namespace

void prepare_in_counter_kerma(const AngularDensityTables& angular, const CounterKerma& kerma,
                              InCounterKermaTable& table) {
  auto shares = std::make_unique<OutgoingBinShares>();
  for (int node = 0; node < kInCounterKermaNodeCount; ++node) {
    const auto energy = static_cast<float>(kInCounterKermaFirstKev * std::exp(node * kInCounterKermaLogStep));
    table.incoherent_ugy[static_cast<std::size_t>(node)] =
        integrated_incoherent_kerma_ugy(angular, kerma, energy, *shares);
  }
}

KermaPair incoherent_kerma_ugy(const InCounterKermaTable& table, const AngularDensityTables& angular,
                               const CounterKerma& kerma, float energy_kev) {
  const double position = std::log(energy_kev / kInCounterKermaFirstKev) / kInCounterKermaLogStep;
  if (!(position >= 0.0) || !(position <= kInCounterKermaNodeCount - 1)) {
    auto shares = std::make_unique<OutgoingBinShares>();
    return integrated_incoherent_kerma_ugy(angular, kerma, energy_kev, *shares);
  }
  const int node = std::min(static_cast<int>(position), kInCounterKermaNodeCount - 2);
  const double t = position - node;
  const KermaPair& low = table.incoherent_ugy[static_cast<std::size_t>(node)];
  const KermaPair& high = table.incoherent_ugy[static_cast<std::size_t>(node + 1)];
  return {low[0] + t * (high[0] - low[0]), low[1] + t * (high[1] - low[1])};
}

void in_counter_collision_score(float energy_kev, const InteractionShares& shares, const AngularDensityTables& angular,
                                InCounterScore& score, const CounterKerma* kerma, const InCounterKermaTable* table) {
  score.coherent = {
      tally_bin(energy_kev),
      static_cast<double>(shares.absorbing_or_coherent_share) - static_cast<double>(shares.photoelectric_share),
      energy_kev};
  score.incoherent_share = 1.0 - static_cast<double>(shares.absorbing_or_coherent_share);
  score.kerma_ugy = {};
  if (kerma == nullptr || table != nullptr) incoherent_outgoing_bin_shares(angular, energy_kev, score.incoherent);
  if (kerma == nullptr) return;
  const KermaPair incoherent = table != nullptr
                                   ? incoherent_kerma_ugy(*table, angular, *kerma, energy_kev)
                                   : integrated_incoherent_kerma_ugy(angular, *kerma, energy_kev, score.incoherent);
  const KermaPair coherent = kerma->per_flight_ugy(energy_kev);
  for (std::size_t m = 0; m < score.kerma_ugy.size(); ++m) {
    score.kerma_ugy[m] = score.coherent.weight * coherent[m] + score.incoherent_share * incoherent[m];
  }
}

bool ray_passes_near_axis(const Vector3& start, const Vector3& direction, double radius_cm) {
  const double radius_squared = radius_cm * radius_cm;
  const double c = start.x * start.x + start.y * start.y;
  if (c <= radius_squared) return true;
  const double b = start.x * direction.x + start.y * direction.y;
  if (b >= 0.0) return false;  // moving away from the axis, or parallel to it
  const double a = direction.x * direction.x + direction.y * direction.y;
  // The least of c + 2 b t + a t^2, at t = -b / a > 0.
  return c - b * b / a <= radius_squared;
}

}  // namespace drevik
