// The scores of the expected-value estimator of the counter tallies. Instead of counting
// the flights that happen to pass through a counter ball, every history scores the
// expected number of its flights through each ball, which has the same mean and far less
// noise (expected-value or "next-event" estimation: Kalos, Nucl. Sci. Eng. 16 (1963) 111;
// Spanier and Gelbard, Monte Carlo Principles and Neutron Transport Problems (1969),
// ch. 4; Lux and Koblinger, Monte Carlo Particle Transport Methods (1991), ch. 6).
//
// - Primaries: the probability that a source photon's first flight meets a ball is an
//   integral over the field disc, computed here without random numbers.
// - Scatter: at each interaction point, before the interaction is chosen, the probability
//   that the next flight meets each ball, per outgoing energy bin (next_event_scores).
// - Collisions inside a ball, whose next flight always counts: every flight scores the
//   probability of colliding inside the ball times the (position-independent) score of
//   such a collision (in_ball_collision_probability, in_ball_collision_score); the
//   next-event score then skips the ball that contains the interaction point.
// - Optionally the same for a shell around each ball (shell_collision).
//
// A flight meets a ball when its segment comes within the ball's radius of the centre; a
// flight that leaves the phantom continues as a half-line. So a flight from p in
// direction v reaches the ball with probability exp(-mu t), t the path inside the
// phantom from p to the ball's surface. Arithmetic in double; nothing allocates.
//
// How the pieces make one estimator (the random walk itself stays analog; no flight is
// counted):
// - per source bin b with n histories: primary[d][b] += n fraction[d][b] and the incident
//   count += n incident[b]; with exact primary collisions also, per ball, n in_ball[d][b]
//   times in_ball_collision_score at b x 0.5 keV, as scatter;
// - per flight, before its free path (scattered flights only when the primaries' share is
//   exact): per ball, in_ball_collision_probability x in_ball_collision_score at the
//   flight's energy (keep the score of the last energy: it costs about 2 us); with the
//   shell, also shell_collision's probability x next_event_score at its point (three
//   deviates);
// - per interaction point (the flight ended inside the phantom), before the interaction is
//   chosen: next_event_scores with skip_within_cm = kCounterRadiusCm, or the shell radius
//   (two deviates).
// All of these are scatter counts. Deviates from a stream of their own keep the walk
// identical to the counting estimator's.
#pragma once

#include <array>

#include "angular_densities.h"
#include "counters.h"
#include "run_state.h"
#include "transport.h"

namespace drevik {

// ---- Primaries --------------------------------------------------------------------

// Probability that the first flight of a source photon of attenuation mu meets the ball
// at depth_cm, over entry points uniform on the field disc (diameter at z = 0) with rays
// from the point source: exp(-mu t) with t the path to the ball's surface, 1 for a ray
// that starts inside the ball, 0 for one that misses it. For a ball wholly below the
// surface (depth >= radius) by Gauss-Legendre quadrature over the ball's shadow on the
// disc to a relative accuracy of 1e-10; for the ball centred on the surface the share of
// entry points inside it (a ray from any other entry point diverges away from it).
// (A ball centred between the surface and its radius below it is not handled.)
double expected_primary_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm);

// Probability that the first flight of a source photon ends inside the ball (and the
// phantom): the same integral of exp(-mu a) - exp(-mu b), [a, b] the ray's chord of the
// ball. Times in_ball_collision_score at the source energy it replaces the primaries'
// share of the collisions in the ball (in_ball_collision_probability is then needed for
// the scattered flights only), which is a large share of the variance at 0 and 2 cm.
double expected_primary_in_ball_fraction(double mu_per_cm, double field_diameter_cm, double depth_cm);

// Share of the entry points within 0.5 cm of the axis (the incident count).
double expected_incident_fraction(double field_diameter_cm);

// The fractions per source bin: fraction[d][b] and in_ball[d][b] for depth index
// d = 1..6 and bins b = 1..bin_count (0 above), mu from interaction_shares at b x 0.5 keV;
// 0 for source energies below the cut-off, which start no flight. incident[b] for every
// bin.
struct PrimaryFractions {
  std::array<BinCountArray, kDepthCount + 1> fraction{};
  std::array<BinCountArray, kDepthCount + 1> in_ball{};
  BinCountArray incident{};
};
void expected_primary_fractions(const InteractionTable& interaction, const TransportTables& transport,
                                float field_diameter_cm, int bin_count, PrimaryFractions& fractions);

// ---- Scatter: next-event scores at an interaction point -----------------------------

struct BinScore {
  int bin = 0;  // tally bin; 0: nothing scored
  double weight = 0.0;
};

// Per depth index 1..6: [0] the coherent score, [1] the incoherent score (either may be
// empty; their bins may coincide). All are scatter counts.
struct NextEventScores {
  std::array<std::array<BinScore, 2>, kDepthCount + 1> depth{};
};

// The next-event scores of an interaction point (photoabsorptions included), before the
// interaction is chosen: for each ball, (mu_coh / mu) P_coh + (mu_incoh / mu) P_incoh,
// P = Omega f(theta) exp(-mu(E') t) for one direction drawn uniformly in solid angle
// within the cone Omega of directions from the point that meet the ball (u1, u2 in
// [0, 1), the same pair for all balls), f the normalised angular density per steradian
// at the angle theta between the incoming direction and that direction, t the path in
// the phantom to the ball's surface, E' the outgoing energy at theta (E for coherent,
// Compton for incoherent); binned at E', nothing below the energy cut-off. From inside a
// ball the cone is the whole sphere and t = 0 (every next flight counts).
// Balls whose centre lies within skip_within_cm of the point score nothing here, because
// the collisions that near them are scored along the flights instead: 0 skips none,
// kCounterRadiusCm skips the ball containing the point (in_ball_collision_probability),
// a shell radius skips the shell too (shell_collision).
// shares are interaction_shares at energy_kev.
void next_event_scores(const Point& point, const Direction& incoming, float energy_kev, const InteractionShares& shares,
                       const InteractionTable& interaction, const TransportTables& transport,
                       const AngularDensityTables& angular, double u1, double u2, double skip_within_cm,
                       NextEventScores& scores);

// The same for the one ball at depth index depth.
std::array<BinScore, 2> next_event_score(const Point& point, const Direction& incoming, float energy_kev,
                                         const InteractionShares& shares, const InteractionTable& interaction,
                                         const TransportTables& transport, const AngularDensityTables& angular,
                                         int depth, double u1, double u2);

// ---- Collisions inside a ball ----------------------------------------------------------

// Probability that a flight from start in direction (attenuation mu) ends inside the
// ball at depth_cm and inside the phantom: exp(-mu a) - exp(-mu b) with [a, b] the part
// of the ray in ball and phantom (a flight ending outside the phantom escapes).
double in_ball_collision_probability(const Point& start, const Direction& direction, double mu_per_cm, double depth_cm);

// The expected count of a collision inside a ball, whose next flight always counts:
// (mu_coh / mu) in the bin of E, plus (mu_incoh / mu) spread over the bins of the
// outgoing energy by the incoherent angular density, nothing below the cut-off.
// It depends on the energy only; callers may keep it for the last energy seen.
struct InBallScore {
  BinScore coherent;
  double incoherent_share = 0.0;  // mu_incoh / mu
  OutgoingBinShares incoherent;   // weight of bin b: incoherent_share x incoherent.share[b]
};
void in_ball_collision_score(float energy_kev, const InteractionShares& shares, const AngularDensityTables& angular,
                             InBallScore& score);

// ---- Collisions in a shell around a ball ---------------------------------------------

// The next region by variance: interaction points just outside a ball, whose next-event
// scores are large (the cone is wide) but rare. Instead of the next-event score of the
// collisions that happen there, every flight crossing the shell between the ball and
// shell_radius_cm scores probability x next_event_score(point) for the ball at depth_cm,
// the point drawn (with u) from the flight's collision density mu exp(-mu t) on the part
// of its ray inside the shell, outside the ball and inside the phantom; probability is
// that part's collision probability. The mean is that of the replaced scores (the
// expected-value idea once more); next_event_scores must then skip the ball within
// shell_radius_cm. point is unset when probability is 0.
struct ShellCollision {
  double probability = 0.0;
  Point point;
};
ShellCollision shell_collision(const Point& start, const Direction& direction, double mu_per_cm, double depth_cm,
                               double shell_radius_cm, double u);

}  // namespace drevik
