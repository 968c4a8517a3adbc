// The expected-value scores against brute-force sampling with the engine's own samplers
// and free flights: the primary integral against a direct Monte Carlo of the same rays,
// the next-event scores of single interaction points, and the collisions in a counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>

#include "engine_test_support.h"
#include "foundation/lagged_fibonacci.h"
#include "io/data_files.h"
#include "physics/angular_densities.h"
#include "physics/scattering_samplers.h"
#include "scattering_fixtures.h"
#include "scoring/expected_scorer.h"
#include "transport/counter_geometry.h"
#include "transport/geometry.h"
#include "transport/photon_loop.h"

namespace drevik {
namespace {

constexpr double kPi = std::numbers::pi;

class WaterPhantom : public drevik::testing::WaterTablesTest {
 protected:
  static InteractionShares shares_at(float energy_kev) {
    return interaction_shares(material_->interaction, transport_->interaction, energy_kev);
  }
};

Direction direction_of(double theta, double phi) {
  return {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(phi)),
          static_cast<float>(std::sin(phi))};
}

bool outside_phantom(const Point& p) {
  return p.z <= 0.0F || p.z >= kPhantomThicknessCm || std::sqrt(p.x * p.x + p.y * p.y) >= kPhantomRadiusCm;
}

// Whether a flight of length s from start counts at the depth, as the counters count it:
// the segment to its end point, or the half-line when that end point is outside the phantom.
bool flight_counts(const Point& start, const Direction& d, float s, float depth_cm) {
  const float dx = d.cos_phi * d.sin_theta;
  const float dy = d.sin_theta * d.sin_phi;
  Point end{start.x + s * dx, start.y + s * dy, start.z + s * d.cos_theta};
  if (outside_phantom(end)) {
    constexpr float kFar = 1000.0F;
    end = {start.x + kFar * dx, start.y + kFar * dy, start.z + kFar * d.cos_theta};
  }
  return segment_meets_counter(start, end, depth_cm);
}

// Running mean and its standard error, per depth, of a count and of the count times its bin.
struct DepthStatistics {
  std::array<double, kDepthCount + 1> sum{};
  std::array<double, kDepthCount + 1> sum_squares{};
  std::array<double, kDepthCount + 1> bin_sum{};
  std::array<double, kDepthCount + 1> bin_sum_squares{};
  double samples = 0.0;
  void add(int depth, double weight, double bin_weight) {
    sum[depth] += weight;
    sum_squares[depth] += weight * weight;
    bin_sum[depth] += bin_weight;
    bin_sum_squares[depth] += bin_weight * bin_weight;
  }
  [[nodiscard]] double mean(int depth) const { return sum[depth] / samples; }
  [[nodiscard]] double error(int depth) const {
    return std::sqrt(std::max(0.0, sum_squares[depth] / samples - mean(depth) * mean(depth)) / samples);
  }
  [[nodiscard]] double bin_mean(int depth) const { return bin_sum[depth] / samples; }
  [[nodiscard]] double bin_error(int depth) const {
    return std::sqrt(std::max(0.0, bin_sum_squares[depth] / samples - bin_mean(depth) * bin_mean(depth)) / samples);
  }
};

// Agreement within four combined standard errors (and a floor for two exact zeros).
void expect_agreement(const char* what, int depth, double a, double a_error, double b, double b_error) {
  const double sigma = std::sqrt(a_error * a_error + b_error * b_error);
  EXPECT_LE(std::fabs(a - b), 4.0 * sigma + 1e-12)
      << what << ", depth index " << depth << ": " << a << " +- " << a_error << " vs " << b << " +- " << b_error;
}

// The same for a count of trials: its binomial error taken at the larger of the two
// means, so that a count of 0 against a small expected value is judged fairly.
void expect_count_agreement(const char* what, int depth, double trials, double counted, double counted_error,
                            double scored, double scored_error) {
  const double p = std::max(counted, scored);
  const double sigma =
      std::sqrt(std::max(counted_error * counted_error, p * (1.0 - p) / trials) + scored_error * scored_error);
  const double a = counted;
  const double b = scored;
  const double a_error = counted_error;
  const double b_error = scored_error;
  EXPECT_LE(std::fabs(a - b), 4.0 * sigma + 1e-12)
      << what << ", depth index " << depth << ": " << a << " +- " << a_error << " vs " << b << " +- " << b_error;
}

// ---- Primaries ------------------------------------------------------------------------

// The same integrals over the disc by the midpoint rule in rho^2 with the ray geometry,
// independent of the substitution the scorer uses: the share of first flights reaching
// the counter and the share ending inside it.
struct PrimaryShares {
  double reaching = 0.0;
  double colliding = 0.0;
};
PrimaryShares primary_shares_by_midpoint_rule(double mu, double field_diameter, double depth) {
  const double field_radius = 0.5 * field_diameter;
  const double d = kSourceToSurfaceCm;
  const double w = depth + d;
  const double shadow = d * 0.5 / std::sqrt(w * w - 0.25);
  const double top = std::min(field_radius, shadow);
  constexpr int kSteps = 1000000;
  PrimaryShares shares;
  for (int i = 0; i < kSteps; ++i) {
    const double rho = std::sqrt((i + 0.5) / kSteps) * top;
    const Vector3 start{rho, 0.0, 0.0};
    const double length = std::sqrt(d * d + rho * rho);
    const Vector3 direction{rho / length, 0.0, d / length};
    const SphereChord chord = ray_sphere_chord(start, direction, {0.0, 0.0, depth}, 0.5);
    if (!chord.meets) continue;
    const double exit = phantom_exit_distance(start, direction);
    shares.reaching += std::exp(-mu * std::min(chord.entry_cm, exit));
    shares.colliding += std::exp(-mu * chord.entry_cm) - std::exp(-mu * std::min(chord.exit_cm, exit));
  }
  const double area_share = (top / field_radius) * (top / field_radius) / kSteps;
  shares.reaching *= area_share;
  shares.colliding *= area_share;
  return shares;
}

TEST(ExpectedPrimaryFraction, AgreesWithAnIndependentQuadratureToBetterThanOnePartInAMillion) {
  const struct {
    double mu;
    double field_diameter;
    double depth;
  } cases[] = {{0.2, 10.0, 10.0}, {0.6, 10.0, 2.0}, {0.25, 0.8, 20.0}, {1.5, 30.0, 5.0}, {0.3, 10.0, 0.0}};
  for (const auto& c : cases) {
    const PrimaryShares reference = primary_shares_by_midpoint_rule(c.mu, c.field_diameter, c.depth);
    const double reaching = expected_primary_fraction(c.mu, c.field_diameter, c.depth);
    const double colliding = expected_primary_in_counter_fraction(c.mu, c.field_diameter, c.depth);
    std::printf(
        "primary shares mu %.2f, field %4.1f cm, depth %4.1f cm: reaching %.10e (relative difference %.1e), "
        "colliding %.10e (%.1e)\n",
        c.mu, c.field_diameter, c.depth, reaching, reaching / reference.reaching - 1.0, colliding,
        colliding / reference.colliding - 1.0);
    EXPECT_NEAR(reaching / reference.reaching, 1.0, 1e-6);
    EXPECT_NEAR(colliding / reference.colliding, 1.0, 1e-6);
  }
  // The counter on the surface: exactly the entry points within its radius; the incident share.
  EXPECT_DOUBLE_EQ(expected_primary_fraction(0.3, 10.0, 0.0), 0.01);
  EXPECT_DOUBLE_EQ(expected_incident_fraction(10.0), 0.01);
  EXPECT_DOUBLE_EQ(expected_incident_fraction(0.8), 1.0);
  EXPECT_DOUBLE_EQ(expected_primary_fraction(0.3, 0.8, 0.0), 1.0);
}

TEST(ExpectedPrimaryFraction, AgreesWithADirectMonteCarloOfTheSameRays) {
  // Entry points uniform on the disc (by rejection in the square, as the source draws
  // them), rays from the focal spot, exponential free paths, and the counters' own test
  // for reaching the counter. Points are drawn only within a disc somewhat wider than the
  // counter's shadow, and the rates are scaled by that disc's share of the field.
  std::mt19937_64 engine(12345);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const struct {
    double mu;
    double field_diameter;
    double depth;
  } cases[] = {{0.2, 10.0, 10.0}, {0.35, 0.8, 5.0}, {0.2, 10.0, 20.0}, {0.8, 10.0, 0.0}};
  for (const auto& c : cases) {
    const double field_radius = 0.5 * c.field_diameter;
    const double sampled_radius = std::min(field_radius, 0.5 * 1.05);
    constexpr int kRays = 1000000;
    int reached = 0;
    int collided = 0;
    for (int i = 0; i < kRays; ++i) {
      double x = 0.0;
      double y = 0.0;
      do {
        x = (uniform(engine) - 0.5) * 2.0 * sampled_radius;
        y = (uniform(engine) - 0.5) * 2.0 * sampled_radius;
      } while (x * x + y * y > sampled_radius * sampled_radius);
      const double rho = std::sqrt(x * x + y * y);
      const double distance = std::sqrt(kSourceToSurfaceCm * kSourceToSurfaceCm + rho * rho);
      const double path = -std::log(1.0 - uniform(engine)) / c.mu;
      const Point start{static_cast<float>(x), static_cast<float>(y), 0.0F};
      const Point end{static_cast<float>(x + path * x / distance), static_cast<float>(y + path * y / distance),
                      static_cast<float>(path * kSourceToSurfaceCm / distance)};
      if (segment_meets_counter(start, end, static_cast<float>(c.depth))) ++reached;
      const double dz = end.z - c.depth;
      if (!outside_phantom(end) && double(end.x) * end.x + double(end.y) * end.y + dz * dz <= 0.25) ++collided;
    }
    const double share = (sampled_radius / field_radius) * (sampled_radius / field_radius);
    const struct {
      const char* what;
      int count;
      double expected;
    } checks[] = {{"reaching", reached, expected_primary_fraction(c.mu, c.field_diameter, c.depth)},
                  {"colliding", collided, expected_primary_in_counter_fraction(c.mu, c.field_diameter, c.depth)}};
    for (const auto& check : checks) {
      const double p = static_cast<double>(check.count) / kRays;
      const double error = std::sqrt(p * (1.0 - p) / kRays) * share;
      std::printf("primary %s, mu %.2f, field %4.1f cm, depth %4.1f cm: integral %.6e, Monte Carlo %.6e +- %.1e\n",
                  check.what, c.mu, c.field_diameter, c.depth, check.expected, p * share, error);
      EXPECT_NEAR(p * share, check.expected, 4.0 * error) << check.what;
    }
  }
}

TEST_F(WaterPhantom, PrimaryFractionsPerBinStartNoFlightBelowTheCutoff) {
  auto fractions = std::make_unique<PrimaryFractions>();
  expected_primary_fractions(material_->interaction, *transport_, 10.0F, 300, CounterGeometry(), *fractions);
  for (int depth = 1; depth <= kDepthCount; ++depth) {
    EXPECT_EQ(fractions->fraction[depth][3], 0.0);  // 1.5 keV
    EXPECT_EQ(fractions->fraction[depth][301], 0.0);
  }
  EXPECT_DOUBLE_EQ(fractions->incident[3], 0.01);
  EXPECT_DOUBLE_EQ(fractions->fraction[1][4], 0.01);
  const double mu = shares_at(60.0F).total_per_cm;
  EXPECT_EQ(fractions->fraction[4][120], expected_primary_fraction(mu, 10.0F, 10.0));
  EXPECT_EQ(fractions->in_counter[4][120], expected_primary_in_counter_fraction(mu, 10.0F, 10.0));
  EXPECT_EQ(fractions->in_counter[4][3], 0.0);
}

// ---- Next-event scores ------------------------------------------------------------------

// Brute force: the next flight of an interaction point, over and over, with the engine's
// samplers (interaction type, scattering angle and energy, azimuth, free path).
DepthStatistics brute_force_next_flights(const Point& point, const Direction& incoming, float energy_kev,
                                         const InteractionShares& shares, const MaterialTables& material,
                                         const TransportTables& tables, int trials,
                                         std::array<std::array<double, kEnergyBinCount + 1>, kDepthCount + 1>* bins) {
  RandomGenerator generator;
  seed_generator(generator);
  std::mt19937_64 engine(99);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  DepthStatistics statistics;
  statistics.samples = trials;
  for (int i = 0; i < trials; ++i) {
    const double r = uniform(engine);
    if (r < shares.photoelectric_share) continue;
    float energy = energy_kev;
    float mu = shares.total_per_cm;
    ScatteringAngle angle;
    if (r < shares.absorbing_or_coherent_share) {
      angle = sample_coherent(energy_kev, material.form_factor, tables.scattering, generator);
    } else {
      const IncoherentResult result = sample_incoherent(energy_kev, material.form_factor, tables.scattering, generator);
      energy = result.energy_kev;
      angle = result.angle;
      if (energy < kEnergyCutoffKev) continue;
      mu = interaction_shares(material.interaction, tables.interaction, energy).total_per_cm;
    }
    const double psi = 2.0 * kPi * uniform(engine);
    const Direction d = rotate_direction(incoming, angle.cos_theta, angle.sin_theta, static_cast<float>(std::cos(psi)),
                                         static_cast<float>(std::sin(psi)));
    const auto s = static_cast<float>(-std::log(1.0 - uniform(engine)) / mu);
    const int bin = tally_bin(energy);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      if (!flight_counts(point, d, s, kCounterDepthCm[depth])) continue;
      statistics.add(depth, 1.0, bin);
      if (bins != nullptr) (*bins)[depth][bin] += 1.0;
    }
  }
  return statistics;
}

DepthStatistics scored_next_flights(const Point& point, const Direction& incoming, float energy_kev,
                                    const InteractionShares& shares, const MaterialTables& material,
                                    const TransportTables& tables, const AngularDensityTables& angular,
                                    double skip_within_cm, int samples,
                                    std::array<std::array<double, kEnergyBinCount + 1>, kDepthCount + 1>* bins) {
  std::mt19937_64 engine(2024);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  DepthStatistics statistics;
  statistics.samples = samples;
  const CounterGeometry counters;
  NextEventScores scores;
  scores.counter.resize(static_cast<std::size_t>(counters.count() + 1));
  for (int i = 0; i < samples; ++i) {
    const double u1 = uniform(engine);
    const double u2 = uniform(engine);
    next_event_scores(point, incoming, energy_kev, shares, material.interaction, tables, angular, counters, u1, u2,
                      skip_within_cm / kCounterRadiusCm, scores);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      double weight = 0.0;
      double bin_weight = 0.0;
      for (const BinScore& score : scores.counter[depth]) {
        if (score.bin == 0) continue;
        weight += score.weight;
        bin_weight += score.weight * score.bin;
        if (bins != nullptr) (*bins)[depth][score.bin] += score.weight;
      }
      statistics.add(depth, weight, bin_weight);
    }
  }
  return statistics;
}

TEST_F(WaterPhantom, NextEventScoresAgreeWithTheSampledNextFlights) {
  // The coherent cases are judged at the counters ahead only: the engine's deviates take
  // 16384 values, so its coherent sampler gives only a few momentum transfers near
  // backscatter (where the cumulative is nearly flat), and a counter behind the point can
  // lie between them; the density describes continuous deviates.
  const struct {
    const char* what;
    Point point;
    Direction incoming;
    float energy_kev;
    bool coherent_only;
    double skip_within_cm;
  } cases[] = {
      {"next to the 10 cm counter, oblique",
       {0.3F, 0.2F, 9.3F},
       direction_of(0.7, 0.5),
       60.0F,
       false,
       kCounterRadiusCm},
      {"inside the 5 cm counter, whole sphere", {0.1F, -0.2F, 5.1F}, direction_of(0.0, 0.0), 40.0F, false, 0.0},
      {"coherent, counters straight ahead", {0.0F, 0.0F, 4.0F}, direction_of(0.0, 0.0), 60.0F, true, kCounterRadiusCm},
      {"coherent, counters nearly straight ahead",
       {0.05F, 0.0F, 1.0F},
       direction_of(0.01, 0.0),
       100.0F,
       true,
       kCounterRadiusCm},
      {"near the surface, toward the 0 cm counter",
       {0.9F, 0.0F, 0.15F},
       direction_of(2.6, kPi),
       15.0F,
       false,
       kCounterRadiusCm},
  };
  for (const auto& c : cases) {
    InteractionShares shares = shares_at(c.energy_kev);
    if (c.coherent_only) {
      shares.photoelectric_share = 0.0F;
      shares.absorbing_or_coherent_share = 1.0F;
    }
    const DepthStatistics brute =
        brute_force_next_flights(c.point, c.incoming, c.energy_kev, shares, *material_, *transport_, 1000000, nullptr);
    const DepthStatistics scored = scored_next_flights(c.point, c.incoming, c.energy_kev, shares, *material_,
                                                       *transport_, *angular_, c.skip_within_cm, 200000, nullptr);
    std::printf("%s:\n", c.what);
    for (int depth = 1; depth <= kDepthCount; ++depth) {
      if (c.coherent_only && kCounterDepthCm[depth] < c.point.z) continue;
      std::printf("  %4.1f cm: sampled %.4e +- %.1e, scored %.4e +- %.1e\n", kCounterDepthCm[depth], brute.mean(depth),
                  brute.error(depth), scored.mean(depth), scored.error(depth));
      expect_count_agreement(c.what, depth, brute.samples, brute.mean(depth), brute.error(depth), scored.mean(depth),
                             scored.error(depth));
      if (brute.sum[depth] >= 100.0) {
        expect_agreement(c.what, depth, brute.bin_mean(depth), brute.bin_error(depth), scored.bin_mean(depth),
                         scored.bin_error(depth));
      }
    }
  }
}

TEST_F(WaterPhantom, NextEventScoresAtTheCutoffCountOnlyEnergiesAboveIt) {
  // Incoherent scattering only, inside the 2 cm counter (every next flight counts): at 2.01
  // keV the outgoing energies from 2 keV up count in bins 4 and 5 and those below are
  // lost; at 2 keV every outgoing energy lies below the cut-off.
  for (const float energy : {2.01F, 2.0F}) {
    const Point point{0.1F, 0.1F, 2.1F};
    const Direction incoming = direction_of(0.4, 1.0);
    InteractionShares shares = shares_at(energy);
    shares.photoelectric_share = 0.0F;
    shares.absorbing_or_coherent_share = 0.0F;
    auto brute_bins = std::make_unique<std::array<std::array<double, kEnergyBinCount + 1>, kDepthCount + 1>>();
    constexpr int kTrials = 200000;
    brute_force_next_flights(point, incoming, energy, shares, *material_, *transport_, kTrials, brute_bins.get());
    // The scores per bin, with their spread.
    constexpr int kSamples = 200000;
    std::array<double, kEnergyBinCount + 1> sum{};
    std::array<double, kEnergyBinCount + 1> squares{};
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const CounterGeometry counters;
    NextEventScores scores;
    scores.counter.resize(static_cast<std::size_t>(counters.count() + 1));
    for (int i = 0; i < kSamples; ++i) {
      const double u1 = uniform(engine);
      const double u2 = uniform(engine);
      next_event_scores(point, incoming, energy, shares, material_->interaction, *transport_, *angular_, counters, u1,
                        u2, 0.0, scores);
      for (const BinScore& score : scores.counter[2]) {
        sum[score.bin] += score.weight;
        squares[score.bin] += score.weight * score.weight;
      }
    }
    for (int bin = 1; bin <= kEnergyBinCount; ++bin) {
      const double counted = (*brute_bins)[2][bin] / kTrials;
      const double scored = sum[bin] / kSamples;
      if (counted == 0.0 && scored == 0.0) continue;
      EXPECT_TRUE(energy == 2.01F && (bin == 4 || bin == 5)) << energy << " keV, bin " << bin;
      const double counted_error = std::sqrt(counted * (1.0 - counted) / kTrials);
      const double scored_error = std::sqrt((squares[bin] / kSamples - scored * scored) / kSamples);
      std::printf("%.2f keV, bin %d: sampled %.5f +- %.5f, scored %.5f +- %.5f\n", energy, bin, counted, counted_error,
                  scored, scored_error);
      expect_agreement("cut-off", bin, counted, counted_error, scored, scored_error);
    }
  }
}

// ---- Collisions in a counter ----------------------------------------------------------------

TEST(InCounterCollisionProbability, AgreesWithSampledFlights) {
  const struct {
    const char* what;
    Point start;
    Direction direction;
    float mu;
    float depth;
  } cases[] = {
      {"through the 10 cm counter, off-centre", {0.2F, 0.1F, 7.0F}, direction_of(0.05, 3.5), 0.2F, 10.0F},
      {"starting inside the 15 cm counter", {0.1F, 0.0F, 15.2F}, direction_of(1.2, 0.3), 0.5F, 15.0F},
      {"out through the surface across the 0 cm counter", {0.2F, 0.0F, 1.5F}, direction_of(kPi, 0.0), 0.3F, 0.0F},
      {"beside the counter", {0.7F, 0.0F, 3.0F}, direction_of(0.0, 0.0), 0.3F, 5.0F},
  };
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (const auto& c : cases) {
    constexpr int kFlights = 1000000;
    int collisions = 0;
    for (int i = 0; i < kFlights; ++i) {
      const auto s = static_cast<float>(-std::log(1.0 - uniform(engine)) / c.mu);
      const Direction& d = c.direction;
      const Point end{c.start.x + s * d.cos_phi * d.sin_theta, c.start.y + s * d.sin_theta * d.sin_phi,
                      c.start.z + s * d.cos_theta};
      if (outside_phantom(end)) continue;
      const float dz = end.z - c.depth;
      if (end.x * end.x + end.y * end.y + dz * dz <= 0.25F) ++collisions;
    }
    const double p = static_cast<double>(collisions) / kFlights;
    const double expected =
        in_counter_collision_probability(c.start, c.direction, c.mu, make_counter(0.0, 0.0, c.depth, 0.5));
    std::printf("%s: sampled %.5f +- %.5f, expected %.5f\n", c.what, p, std::sqrt(p * (1 - p) / kFlights), expected);
    EXPECT_NEAR(p, expected, 4.0 * std::sqrt(p * (1.0 - p) / kFlights) + 1e-12) << c.what;
  }
}

TEST(RayPassesNearAxis, AgreesWithTheClosestApproachFoundByStepping) {
  // The flight-level rejection must keep every ray that comes within the radius of the axis
  // for t >= 0: starting beside it, crossing it ahead, passing it behind the start, parallel
  // to it, and grazing the radius from either side.
  const struct {
    const char* what;
    Vector3 start;
    Vector3 direction;
    bool near;
  } cases[] = {
      {"starting within the radius", {1.0, 1.0, 5.0}, {1.0, 0.0, 0.0}, true},
      {"crossing the axis ahead", {10.0, 0.0, 5.0}, {-0.8, 0.0, 0.6}, true},
      {"the axis behind the start", {10.0, 0.0, 5.0}, {0.8, 0.0, 0.6}, false},
      {"parallel to the axis, outside", {2.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, false},
      {"passing at 1.4 cm", {-20.0, 1.4, 3.0}, {1.0, 0.0, 0.0}, true},
      {"passing at 1.6 cm", {-20.0, 1.6, 3.0}, {1.0, 0.0, 0.0}, false},
  };
  constexpr double kRadius = 1.5;
  for (const auto& c : cases) {
    const Vector3 v = (1.0 / length(c.direction)) * c.direction;
    double closest = 1e300;
    for (int step = 0; step <= 400000; ++step) {
      const Vector3 p = c.start + (step * 1e-4) * v;
      closest = std::min(closest, std::hypot(p.x, p.y));
    }
    EXPECT_EQ(closest <= kRadius, c.near) << c.what;
    EXPECT_EQ(ray_passes_near_axis(c.start, v, kRadius), c.near) << c.what;
  }
}

TEST(ShellCollision, ItsProbabilityAndPointsFollowTheSampledFlights) {
  // The flights that end in the shell (outside the counter, inside the phantom) against the
  // probability, and their mean distance from the centre and mean depth against those of
  // the drawn points weighted by it.
  const struct {
    const char* what;
    Point start;
    Direction direction;
    float mu;
    float depth;
  } cases[] = {
      {"through shell and counter", {0.3F, 0.2F, 6.0F}, direction_of(0.08, 2.0), 0.3F, 10.0F},
      {"starting in the shell", {0.6F, -0.5F, 15.3F}, direction_of(1.9, 0.4), 0.6F, 15.0F},
      {"starting inside the counter", {0.1F, 0.0F, 2.2F}, direction_of(0.5, 0.0), 0.4F, 2.0F},
      {"out through the surface beside the 0 cm counter", {0.7F, 0.0F, 1.2F}, direction_of(2.7, 3.0), 0.5F, 0.0F},
  };
  constexpr double kShellRadius = 1.5;
  std::mt19937_64 engine(11);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (const auto& c : cases) {
    constexpr int kFlights = 1000000;
    double hits = 0.0;
    double distance_sum = 0.0;
    double distance_squares = 0.0;
    double depth_sum = 0.0;
    double depth_squares = 0.0;
    double expected = 0.0;
    double expected_distance = 0.0;
    double expected_depth = 0.0;
    for (int i = 0; i < kFlights; ++i) {
      const auto s = static_cast<float>(-std::log(1.0 - uniform(engine)) / c.mu);
      const Direction& d = c.direction;
      const Point end{c.start.x + s * d.cos_phi * d.sin_theta, c.start.y + s * d.sin_theta * d.sin_phi,
                      c.start.z + s * d.cos_theta};
      const double dz = end.z - c.depth;
      const double distance = std::sqrt(double(end.x) * end.x + double(end.y) * end.y + dz * dz);
      if (!outside_phantom(end) && distance > 0.5 && distance <= kShellRadius) {
        hits += 1.0;
        distance_sum += distance;
        distance_squares += distance * distance;
        depth_sum += end.z;
        depth_squares += double(end.z) * end.z;
      }
      const ShellCollision drawn = shell_collision(c.start, c.direction, c.mu, make_counter(0.0, 0.0, c.depth, 0.5),
                                                   kShellRadius, uniform(engine));
      if (drawn.probability > 0.0) {
        const Point& q = drawn.point;
        const double qz = q.z - c.depth;
        expected += drawn.probability;
        expected_distance += drawn.probability * std::sqrt(double(q.x) * q.x + double(q.y) * q.y + qz * qz);
        expected_depth += drawn.probability * q.z;
      }
    }
    const double p = hits / kFlights;
    const double p_error = std::sqrt(p * (1.0 - p) / kFlights);
    expected /= kFlights;
    std::printf("%s: sampled %.5f +- %.5f, probability %.5f\n", c.what, p, p_error, expected);
    EXPECT_NEAR(p, expected, 4.0 * p_error) << c.what;
    // Means per flight of distance and depth over the shell's collisions; the drawn points'
    // spread adds little next to the sampled flights'.
    const double distance_error = std::sqrt(distance_squares / kFlights - std::pow(distance_sum / kFlights, 2)) /
                                  std::sqrt(static_cast<double>(kFlights));
    const double depth_error = std::sqrt(depth_squares / kFlights - std::pow(depth_sum / kFlights, 2)) /
                               std::sqrt(static_cast<double>(kFlights));
    EXPECT_NEAR(distance_sum / kFlights, expected_distance / kFlights, 5.0 * distance_error) << c.what;
    EXPECT_NEAR(depth_sum / kFlights, expected_depth / kFlights, 5.0 * depth_error) << c.what;
  }
}

TEST_F(WaterPhantom, InCounterScoreIsTheMeanOfTheWholeSphereNextEventScore) {
  // Every next flight from inside a counter counts: the whole-sphere next-event score at a
  // point inside, averaged over directions, must give the in-counter score, bin by bin.
  const float energy = 50.0F;
  const InteractionShares shares = shares_at(energy);
  auto in_counter = std::make_unique<InCounterScore>();
  in_counter_collision_score(energy, shares, *angular_, *in_counter);
  auto scored_bins = std::make_unique<std::array<std::array<double, kEnergyBinCount + 1>, kDepthCount + 1>>();
  constexpr int kSamples = 200000;
  const DepthStatistics scored =
      scored_next_flights({0.0F, 0.2F, 15.1F}, direction_of(0.3, 0.0), energy, shares, *material_, *transport_,
                          *angular_, 0.0, kSamples, scored_bins.get());
  double total = in_counter->coherent.weight;
  for (int b = in_counter->incoherent.lowest_bin; b <= in_counter->incoherent.highest_bin; ++b) {
    total += in_counter->incoherent_share * in_counter->incoherent.share[b];
  }
  std::printf("in-counter score at %.0f keV: %.5f; mean whole-sphere next-event score %.5f +- %.5f\n", energy, total,
              scored.mean(5), scored.error(5));
  EXPECT_NEAR(scored.mean(5), total, 4.0 * scored.error(5));
  EXPECT_NEAR(total, 1.0 - shares.photoelectric_share, 1e-6);  // nothing below the cut-off at 50 keV
  EXPECT_EQ(in_counter->coherent.bin, 100);
}

TEST_F(WaterPhantom, TabulatedInCounterKermaMatchesTheIntegral) {
  // The in-counter kerma of scattered flights comes from a table in ln E; it must give the
  // integral over the exact outgoing energies to 1e-5, between nodes and near the cut-off.
  const CounterKerma kerma(testing::committed_energy_absorption(), 1);
  auto table = std::make_unique<InCounterKermaTable>();
  prepare_in_counter_kerma(*angular_, kerma, *table);
  auto tabulated = std::make_unique<InCounterScore>();
  auto integrated = std::make_unique<InCounterScore>();
  double largest = 0.0;
  for (const float energy : {2.003F, 2.7F, 3.2F, 7.31F, 19.99F, 33.3F, 61.7F, 149.9F, 250.1F, 299.9F}) {
    const InteractionShares shares = shares_at(energy);
    in_counter_collision_score(energy, shares, *angular_, *tabulated, &kerma, table.get());
    in_counter_collision_score(energy, shares, *angular_, *integrated, &kerma);
    for (std::size_t m = 0; m < kKermaMaterialCount; ++m) {
      const double difference = std::fabs(tabulated->kerma_ugy[m] / integrated->kerma_ugy[m] - 1.0);
      largest = std::max(largest, difference);
      EXPECT_LT(difference, 1e-5) << energy << " keV, material " << m;
    }
    // The counts are the same either way.
    EXPECT_EQ(tabulated->incoherent.lowest_bin, integrated->incoherent.lowest_bin) << energy;
    EXPECT_EQ(tabulated->incoherent.share, integrated->incoherent.share) << energy;
  }
  std::printf("tabulated in-counter kerma: largest relative difference %.2e\n", largest);
}

}  // namespace
}  // namespace drevik
