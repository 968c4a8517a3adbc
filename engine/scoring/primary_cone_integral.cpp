#include "scoring/primary_cone_integral.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/adaptive_quadrature.h"
#include "transport/geometry.h"

namespace drevik {

namespace {

// The inner integral (over psi) must be finer than the outer one (over phi), whose error
// estimate sees the inner one's errors as noise.
constexpr QuadratureTolerance kAzimuthTolerance{1e-8, 1e-12, 30};
constexpr QuadratureTolerance kImpactTolerance{1e-10, 1e-14, 30};

Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The cone of rays from the source that meet the sphere.
struct Cone {
  double source_distance = 0.0;  // d: source to the entrance surface
  Vector3 axis;                  // a: unit, source to centre
  Vector3 e1;                    // unit, perpendicular to a, in the mirror plane
  Vector3 e2;                    // a x e1
  double distance = 0.0;         // W: source to centre
  double radius = 0.0;           // R
  Vector3 centre;
};

// The points along one azimuth: the direction of the rays for tan(gamma) = t is a + t e.
struct Azimuth {
  Vector3 e;
  double tan_edge = 0.0;  // tan(gamma) at the cone's edge
};

// Appends the psi (in (0, pi/2)) where (f0 + t f1)^2 + (g0 + t g1)^2 = k (h0 + t h1)^2, t the
// tangent of the angle from the axis: where the line of entry points crosses a circle.
void add_crossings(const Cone& cone, const Azimuth& azimuth, double f0, double f1, double g0, double g1, double h0,
                   double h1, double k, std::vector<double>& psi) {
  const double a = f1 * f1 + g1 * g1 - k * h1 * h1;
  const double b = 2.0 * (f0 * f1 + g0 * g1 - k * h0 * h1);
  const double c = f0 * f0 + g0 * g0 - k * h0 * h0;
  double roots[2] = {-1.0, -1.0};
  const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  if (!(scale > 0.0)) return;
  if (std::fabs(a) <= 1e-14 * scale) {
    if (b != 0.0) roots[0] = -c / b;
  } else {
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0) return;
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    roots[0] = q / a;
    if (q != 0.0) roots[1] = c / q;
  }
  for (const double t : roots) {
    if (!(t > 0.0 && t < azimuth.tan_edge)) continue;
    const double sin_gamma = t / std::sqrt(1.0 + t * t);
    const double sin_psi = sin_gamma * cone.distance / cone.radius;
    if (sin_psi > 0.0 && sin_psi < 1.0) psi.push_back(std::asin(sin_psi));
  }
}

// The integrand over psi at one azimuth, for every attenuation: reaching into values[0, n),
// colliding into values[n, 2n).
class ImpactIntegrand {
 public:
  ImpactIntegrand(const Cone& cone, const Azimuth& azimuth, std::span<const double> mu)
      : cone_(cone), azimuth_(azimuth), mu_(mu) {}

  // The ray of impact angle psi and its entry point.
  struct Ray {
    Vector3 direction;
    Vector3 entry;
    double sin_gamma = 0.0;
    double cos_gamma = 1.0;
  };
  [[nodiscard]] Ray ray(double psi) const {
    Ray ray;
    ray.sin_gamma = cone_.radius / cone_.distance * std::sin(psi);
    ray.cos_gamma = std::sqrt(std::max(0.0, 1.0 - ray.sin_gamma * ray.sin_gamma));
    ray.direction = ray.cos_gamma * cone_.axis + ray.sin_gamma * azimuth_.e;
    const double to_entry = cone_.source_distance / ray.direction.z;
    ray.entry = {to_entry * ray.direction.x, to_entry * ray.direction.y, 0.0};
    return ray;
  }

  void operator()(double psi, std::span<double> values) const {
    const std::size_t n = mu_.size();
    std::fill(values.begin(), values.end(), 0.0);
    const Ray r = ray(psi);
    const double uz = r.direction.z;
    const double to_entry = cone_.source_distance / uz;
    // Along the ray from the source: the sphere from s1 to s2 about the closest approach.
    const double closest = cone_.distance * r.cos_gamma;
    const double half_chord = cone_.radius * std::cos(psi);
    const double s2 = closest + half_chord;
    if (!(s2 > to_entry)) return;  // the sphere lies before the entry point
    const double entry_to_sphere = std::max(0.0, closest - half_chord - to_entry);
    const double entry_to_far_side = s2 - to_entry;
    const double to_exit = phantom_exit_distance(r.entry, r.direction);
    const double reach = std::min(entry_to_sphere, to_exit);
    const double last = std::min(entry_to_far_side, to_exit);
    const double d = cone_.source_distance;
    const double area_per_solid_angle = d * d / (uz * uz * uz);
    const double solid_angle_per_psi =
        cone_.radius * cone_.radius * std::sin(psi) * std::cos(psi) / (cone_.distance * cone_.distance * r.cos_gamma);
    const double jacobian = area_per_solid_angle * solid_angle_per_psi;
    for (std::size_t k = 0; k < n; ++k) {
      const double attenuated = std::exp(-mu_[k] * reach);
      values[k] = jacobian * attenuated;
      if (last > entry_to_sphere) {
        values[n + k] =
            jacobian * std::exp(-mu_[k] * entry_to_sphere) * -std::expm1(-mu_[k] * (last - entry_to_sphere));
      }
    }
  }

 private:
  const Cone& cone_;
  const Azimuth& azimuth_;
  std::span<const double> mu_;
};

}  // namespace

void primary_cone_integral(const Counter& counter, double field_diameter_cm, std::span<const double> mu_per_cm,
                           std::span<double> reaching, std::span<double> colliding) {
  const std::size_t n = mu_per_cm.size();
  std::fill(reaching.begin(), reaching.end(), 0.0);
  std::fill(colliding.begin(), colliding.end(), 0.0);
  const double field_radius = 0.5 * field_diameter_cm;
  if (!(field_radius > 0.0) || n == 0) return;
  Cone cone;
  cone.source_distance = kSourceToSurfaceCm;
  cone.centre = to_vector(counter.centre);
  cone.radius = counter.radius_cm;
  const Vector3 to_centre = cone.centre - Vector3{0.0, 0.0, -cone.source_distance};
  cone.distance = length(to_centre);
  cone.axis = (1.0 / cone.distance) * to_centre;
  const double off_axis = std::hypot(cone.centre.x, cone.centre.y);
  const Vector3 radial =
      off_axis > 0.0 ? Vector3{cone.centre.x / off_axis, cone.centre.y / off_axis, 0.0} : Vector3{1.0, 0.0, 0.0};
  const Vector3 e1 = radial - dot(radial, cone.axis) * cone.axis;
  cone.e1 = (1.0 / length(e1)) * e1;
  cone.e2 = cross(cone.axis, cone.e1);
  const double sin_edge = cone.radius / cone.distance;
  const double tan_edge = sin_edge / std::sqrt(1.0 - sin_edge * sin_edge);
  const double section_squared = cone.radius * cone.radius - cone.centre.z * cone.centre.z;
  const double d = cone.source_distance;

  auto azimuth_integrand = [&](double phi, std::span<double> values) {
    std::fill(values.begin(), values.end(), 0.0);
    Azimuth azimuth;
    azimuth.e = std::cos(phi) * cone.e1 + std::sin(phi) * cone.e2;
    azimuth.tan_edge = tan_edge;
    const Vector3& a = cone.axis;
    const Vector3& e = azimuth.e;
    std::vector<double> psi = {0.0, 0.5 * std::numbers::pi};
    // The field's edge, and the sphere's section by the entrance surface.
    add_crossings(cone, azimuth, d * a.x, d * e.x, d * a.y, d * e.y, a.z, e.z, field_radius * field_radius, psi);
    if (section_squared > 0.0) {
      add_crossings(cone, azimuth, d * a.x - cone.centre.x * a.z, d * e.x - cone.centre.x * e.z,
                    d * a.y - cone.centre.y * a.z, d * e.y - cone.centre.y * e.z, a.z, e.z, section_squared, psi);
    }
    std::sort(psi.begin(), psi.end());
    const ImpactIntegrand integrand(cone, azimuth, mu_per_cm);
    for (std::size_t i = 0; i + 1 < psi.size(); ++i) {
      if (!(psi[i + 1] > psi[i])) continue;
      const ImpactIntegrand::Ray middle = integrand.ray(0.5 * (psi[i] + psi[i + 1]));
      if (std::hypot(middle.entry.x, middle.entry.y) > field_radius) continue;
      integrate_adaptively(integrand, psi[i], psi[i + 1], kImpactTolerance, values);
    }
  };
  std::vector<double> shares(2 * n, 0.0);
  integrate_adaptively(azimuth_integrand, 0.0, std::numbers::pi, kAzimuthTolerance, std::span<double>(shares));
  // Both halves of the mirror, over the field's area.
  const double scale = 2.0 / (std::numbers::pi * field_radius * field_radius);
  for (std::size_t k = 0; k < n; ++k) {
    reaching[k] = scale * shares[k];
    colliding[k] = scale * shares[n + k];
  }
}

}  // namespace drevik
