#include "scoring/primary_expectation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/gauss_legendre.h"
#include "scoring/primary_cone_integral.h"
#include "transport/geometry.h"

namespace drevik {

namespace {

// The primary integral: composite Gauss-Legendre, panels doubled until two successive
// results agree to this relative tolerance (or the panel limit is reached).
constexpr int kPrimaryRulePoints = 16;
constexpr double kPrimaryTolerance = 1e-10;
constexpr int kPrimaryMaxPanels = 256;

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

enum class PrimaryEvent { reaches_counter, collides_in_counter };

// The share of the source's photons whose first flight reaches the counter, or ends inside it.
double primary_disc_integral(double mu, double field_diameter_cm, double depth_cm, double radius, PrimaryEvent event) {
  if (!(field_diameter_cm > 0.0)) return 0.0;
  const double field_radius = 0.5 * field_diameter_cm;
  const double d = kSourceToSurfaceCm;
  if (depth_cm < radius) {
    // Entry points within sqrt(R^2 - Z^2) of the axis start inside the counter; for a counter
    // centred on the surface every other ray moves away from its centre from the start.
    const double inner = std::min(field_radius, std::sqrt(std::max(0.0, radius * radius - depth_cm * depth_cm)));
    const double share = (inner / field_radius) * (inner / field_radius);
    if (event == PrimaryEvent::reaches_counter) return share;
    // The ray from (rho, 0, 0) along (rho, 0, d) / L leaves the counter (centred on the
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
  // source-to-surface distance, passes the counter's centre at the distance
  // b = W rho / L (W = Z + d, L = sqrt(d^2 + rho^2)), so rho^2 = d^2 b^2 / (W^2 - b^2), and
  // meets the counter for b <= R. Its path from the entry point to the counter's surface is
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
    if (event == PrimaryEvent::collides_in_counter) value *= -std::expm1(-2.0 * mu * half_chord);
    return value;
  };
  return integrate_to_tolerance(integrand, 0.0, top) / (field_radius * field_radius);
}

}  // namespace

double expected_primary_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm, double radius_cm) {
  return primary_disc_integral(mu_per_cm, field_diameter_cm, depth_cm, radius_cm, PrimaryEvent::reaches_counter);
}

double expected_primary_in_counter_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm,
                                            double radius_cm) {
  return primary_disc_integral(mu_per_cm, field_diameter_cm, depth_cm, radius_cm, PrimaryEvent::collides_in_counter);
}

bool on_axis_integral_holds(const Counter& counter) {
  const float depth = counter.centre.z;
  return counter.on_axis && (depth == 0.0F || depth >= counter.radius_cm) &&
         static_cast<double>(depth) + counter.radius_cm <= kPhantomThicknessCm;
}

void expected_primary_fractions(const InteractionTable& interaction, const TransportTables& transport,
                                float field_diameter_cm, int bin_count, const CounterGeometry& counters,
                                PrimaryFractions& fractions) {
  const auto counter_slots = static_cast<std::size_t>(counters.count() + 1);
  fractions.fraction.assign(counter_slots, BinCountArray{});
  fractions.in_counter.assign(counter_slots, BinCountArray{});
  fractions.incident = {};
  const int last = std::clamp(bin_count, 0, kEnergyBinCount);
  const double incident = expected_incident_fraction(field_diameter_cm);
  // The bins that start flights, and their attenuation.
  std::vector<int> bins;
  std::vector<double> mu;
  for (int bin = 1; bin <= last; ++bin) {
    fractions.incident[static_cast<std::size_t>(bin)] = incident;
    const float energy_kev = static_cast<float>(bin) * kBinWidthKev;
    if (energy_kev < kEnergyCutoffKev) continue;  // such photons start no flight
    bins.push_back(bin);
    mu.push_back(interaction_shares(interaction, transport.interaction, energy_kev).total_per_cm);
  }
  std::vector<double> reaching(bins.size());
  std::vector<double> colliding(bins.size());
  for (int number = 1; number <= counters.count(); ++number) {
    const Counter& counter = counters.counter(number);
    auto& fraction = fractions.fraction[static_cast<std::size_t>(number)];
    auto& in_counter = fractions.in_counter[static_cast<std::size_t>(number)];
    if (on_axis_integral_holds(counter)) {
      for (std::size_t i = 0; i < bins.size(); ++i) {
        const auto b = static_cast<std::size_t>(bins[i]);
        fraction[b] = expected_primary_fraction(mu[i], field_diameter_cm, counter.centre.z, counter.radius_cm);
        in_counter[b] =
            expected_primary_in_counter_fraction(mu[i], field_diameter_cm, counter.centre.z, counter.radius_cm);
      }
      continue;
    }
    primary_cone_integral(counter, field_diameter_cm, mu, reaching, colliding);
    for (std::size_t i = 0; i < bins.size(); ++i) {
      fraction[static_cast<std::size_t>(bins[i])] = reaching[i];
      in_counter[static_cast<std::size_t>(bins[i])] = colliding[i];
    }
  }
}

}  // namespace drevik
