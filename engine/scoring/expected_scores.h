// The expected-value scores of the scattered photons, point by point and flight by flight:
// the next-event scores of an interaction point, the expected collisions inside a counter
// and in a shell around it. See expected_scorer.h for how they make one estimator.
#pragma once

#include <array>
#include <limits>
#include <vector>

#include "foundation/energy_grid.h"
#include "physics/angular_densities.h"
#include "physics/interaction_coefficients.h"
#include "scoring/counter_kerma.h"
#include "transport/counter_geometry.h"
#include "transport/geometry.h"
#include "transport/transport_tables.h"

namespace drevik {

// ---- Scatter: next-event scores at an interaction point -----------------------------

struct BinScore {
  int bin = 0;  // tally bin; 0: nothing scored
  double weight = 0.0;
  float energy_kev = 0.0F;  // the outgoing energy itself, at which its kerma is scored
  float log_energy = std::numeric_limits<float>::quiet_NaN();  // ln of it where already known
};

// Per counter 1..count (element 0 unused): [0] the coherent score, [1] the incoherent score
// (either may be empty; their bins may coincide). All are scatter counts. Sized by its user
// before the first history.
struct NextEventScores {
  std::vector<std::array<BinScore, 2>> counter;
};

// The next-event scores of an interaction point (photoabsorptions included), before the
// interaction is chosen: for each counter, (mu_coh / mu) P_coh + (mu_incoh / mu) P_incoh,
// P = Omega f(theta) exp(-mu(E') t) for one direction drawn uniformly in solid angle
// within the cone Omega of directions from the point that meet the counter (u1, u2 in
// [0, 1), the same pair for all counters), f the normalised angular density per steradian
// at the angle theta between the incoming direction and that direction, t the path in
// the phantom to the counter's surface, E' the outgoing energy at theta (E for coherent,
// Compton for incoherent); binned at E', nothing below the energy cut-off. From inside a
// counter the cone is the whole sphere and t = 0 (every next flight counts).
// Counters whose centre lies within skip_within_radii times their radius of the point score
// nothing here, because the collisions that near them are scored along the flights instead:
// 0 skips none, 1 skips the counter containing the point (in_counter_collision_probability),
// kShellToCounterRadius skips the shell too (shell_collision).
// shares are interaction_shares at energy_kev; scores.counter holds counters.count() + 1.
void next_event_scores(const Point& point, const Direction& incoming, float energy_kev, const InteractionShares& shares,
                       const InteractionTable& interaction, const TransportTables& transport,
                       const AngularDensityTables& angular, const CounterGeometry& counters, double u1, double u2,
                       double skip_within_radii, NextEventScores& scores);

// The same for one counter.
std::array<BinScore, 2> next_event_score(const Point& point, const Direction& incoming, float energy_kev,
                                         const InteractionShares& shares, const InteractionTable& interaction,
                                         const TransportTables& transport, const AngularDensityTables& angular,
                                         const Counter& counter, double u1, double u2);

// ---- Collisions inside a counter ----------------------------------------------------------

// Probability that a flight from start in direction (attenuation mu) ends inside the
// counter and inside the phantom: exp(-mu a) - exp(-mu b) with [a, b] the part of the ray in
// counter and phantom (a flight ending outside the phantom escapes).
double in_counter_collision_probability(const Point& start, const Direction& direction, double mu_per_cm,
                                        const Counter& counter);

// The expected count of a collision inside a counter, whose next flight always counts:
// (mu_coh / mu) in the bin of E, plus (mu_incoh / mu) spread over the bins of the
// outgoing energy by the incoherent angular density, nothing below the cut-off.
// With kerma, also the expected kerma of that next flight in the counter, its outgoing
// energies taken exactly (not at their bins' labels): kerma_ugy = (mu_coh / mu) k(E) +
// (mu_incoh / mu) x the integral of k(E') over the incoherent outgoing energies, integrated
// here or, with a table, interpolated in it (InCounterKermaTable).
// It depends on the energy only; callers may keep it for the last energy seen.
struct InCounterScore {
  BinScore coherent;
  double incoherent_share = 0.0;  // mu_incoh / mu
  OutgoingBinShares incoherent;   // weight of bin b: incoherent_share x incoherent.share[b]
  KermaPair kerma_ugy{};
};
// The integral of k(E') over the incoherent outgoing energies above the cut-off (per incoherent
// scattering, microgray per flight) at the energies E_j = 2.5 keV x (300 / 2.5)^(j / (count - 1)),
// interpolated linearly in ln E between them (relative error below 1e-5, see the tests); it
// spares the scattered flights through a counter an integration over their outgoing bins for
// each material (about 10 us a flight). Below 2.5 keV, where the share of outgoing energies
// above the cut-off changes steeply, the integral is computed.
constexpr double kInCounterKermaFirstKev = 2.5;
constexpr double kInCounterKermaLastKev = 300.0;
constexpr int kInCounterKermaNodeCount = 2400;
struct InCounterKermaTable {
  std::array<KermaPair, kInCounterKermaNodeCount> incoherent_ugy{};
};
void prepare_in_counter_kerma(const AngularDensityTables& angular, const CounterKerma& kerma,
                              InCounterKermaTable& table);
// The table's value at E (integrated outside its energies).
KermaPair incoherent_kerma_ugy(const InCounterKermaTable& table, const AngularDensityTables& angular,
                               const CounterKerma& kerma, float energy_kev);

void in_counter_collision_score(float energy_kev, const InteractionShares& shares, const AngularDensityTables& angular,
                                InCounterScore& score, const CounterKerma* kerma = nullptr,
                                const InCounterKermaTable* table = nullptr);

// ---- Collisions in a shell around a counter ---------------------------------------------

// The shell about a counter reaches this many times the counter's radius from its centre
// (1.5 cm about the depth counters).
constexpr double kShellToCounterRadius = 3.0;

// The next region by variance: interaction points just outside a counter, whose next-event
// scores are large (the cone is wide) but rare. Instead of the next-event score of the
// collisions that happen there, every flight crossing the shell between the counter and
// shell_radius_cm scores probability x next_event_score(point) for the counter, the point
// drawn (with u) from the flight's collision density mu exp(-mu t) on the part of its ray
// inside the shell, outside the counter and inside the phantom; probability is that part's
// collision probability. The mean is that of the replaced scores (the expected-value idea once
// more); next_event_scores must then skip the counter within the shell. point is unset when
// probability is 0.
struct ShellCollision {
  double probability = 0.0;
  Point point;
};
ShellCollision shell_collision(const Point& start, const Direction& direction, double mu_per_cm, const Counter& counter,
                               double shell_radius_cm, double u);

// The same in two steps, so that u need only be drawn for a flight that crosses the shell:
// the parts of the ray and their probability, then the point.
struct ShellChords {
  double probability = 0.0;
  std::array<double, 2> low{};
  std::array<double, 2> high{};
  std::array<double, 2> part_probability{};
};
ShellChords shell_chords(const Point& start, const Direction& direction, double mu_per_cm, const Counter& counter,
                         double shell_radius_cm);
Point shell_point(const ShellChords& chords, const Point& start, const Direction& direction, double mu_per_cm,
                  double u);

// Whether the ray start + t direction (t >= 0, unit direction) comes within radius_cm of the
// beam axis, on which the depth counters lie; a flight that does not scores nothing along its
// way at any of them.
bool ray_passes_near_axis(const Vector3& start, const Vector3& direction, double radius_cm);

}  // namespace drevik
