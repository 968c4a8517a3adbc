#include "transport/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace drevik {

double phantom_exit_distance(const Vector3& start, const Vector3& direction) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const double radius = kPhantomRadiusCm;
  const double thickness = kPhantomThicknessCm;
  // The faces z = 0 and z = thickness.
  double exit = kInfinity;
  if (direction.z > 0.0) exit = (thickness - start.z) / direction.z;
  if (direction.z < 0.0) exit = -start.z / direction.z;
  // The side: |start_xy + t direction_xy|^2 = radius^2, the larger root, written so
  // that neither root loses digits by cancellation.
  const double a = direction.x * direction.x + direction.y * direction.y;
  if (a > 0.0) {
    const double b = start.x * direction.x + start.y * direction.y;
    const double c = start.x * start.x + start.y * start.y - radius * radius;  // <= 0 inside
    const double root = std::sqrt(std::max(0.0, b * b - a * c));
    const double side = b > 0.0 ? -c / (b + root) : (root - b) / a;
    exit = std::min(exit, side);
  }
  return std::max(0.0, exit);
}

SphereChord ray_sphere_chord(const Vector3& start, const Vector3& direction, const Vector3& centre, double radius_cm) {
  const Vector3 offset = start - centre;
  const double b = dot(offset, direction);
  const double c = dot(offset, offset) - radius_cm * radius_cm;
  const double discriminant = b * b - c;
  SphereChord chord;
  if (discriminant < 0.0) return chord;
  // Roots of t^2 + 2 b t + c = 0 without cancellation: q = -(b + sign(b) sqrt(...)).
  const double root = std::sqrt(discriminant);
  const double q = -(b + std::copysign(root, b));
  double near = q;
  double far = q != 0.0 ? c / q : 0.0;
  if (near > far) std::swap(near, far);
  if (far < 0.0) return chord;  // the sphere lies behind the start
  chord.meets = true;
  chord.entry_cm = std::max(0.0, near);
  chord.exit_cm = far;
  return chord;
}

}  // namespace drevik
