// The fixed geometry of the simulation, and straight rays in it. Lengths in cm: origin at
// the centre of the phantom's entrance surface, z along the beam axis into the phantom,
// point source on the axis at z = -70 cm. The analog transport works in single precision
// (Point, Direction); the expected-value scores trace rays in double (Vector3).
#pragma once

#include <cmath>

namespace drevik {

constexpr float kSourceToSurfaceCm = 70.0F;
constexpr float kPhantomRadiusCm = 30.0F;
constexpr float kPhantomThicknessCm = 30.0F;

struct Point {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
};

// A flight direction: polar angle from +z, azimuth from +x towards +y.
struct Direction {
  float cos_theta = 1.0F;
  float sin_theta = 0.0F;
  float cos_phi = 1.0F;
  float sin_phi = 0.0F;
};

// Strictly inside the phantom's cylinder r < 30 cm, 0 < z < 30 cm. The side is tested as
// x^2 + y^2 < 900 cm2, which in single precision decides exactly as sqrt(x^2 + y^2) < 30 cm:
// the largest float below 900 has a rounded square root below 30.
constexpr float kPhantomRadiusSquaredCm2 = kPhantomRadiusCm * kPhantomRadiusCm;
inline bool inside_phantom(const Point& p) {
  return p.z > 0.0F && p.z < kPhantomThicknessCm && p.x * p.x + p.y * p.y < kPhantomRadiusSquaredCm2;
}

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(double s, const Vector3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(const Vector3& v) { return std::sqrt(dot(v, v)); }

inline Vector3 to_vector(const Point& p) { return {p.x, p.y, p.z}; }

// The unit vector of a flight direction (sin theta cos phi, sin theta sin phi, cos theta).
inline Vector3 unit_vector(const Direction& d) {
  const Vector3 v{static_cast<double>(d.sin_theta) * d.cos_phi, static_cast<double>(d.sin_theta) * d.sin_phi,
                  d.cos_theta};
  return (1.0 / std::sqrt(dot(v, v))) * v;
}

// Completes the unit vector n to an orthonormal basis (b1, b2, n), without a branch on
// the direction of n (Duff et al., J. Comput. Graph. Tech. 6 (2017) 1).
inline void complete_basis(const Vector3& n, Vector3& b1, Vector3& b2) {
  const double sign = std::copysign(1.0, n.z);
  const double a = -1.0 / (sign + n.z);
  const double b = n.x * n.y * a;
  b1 = {1.0 + sign * n.x * n.x * a, sign * b, -sign * n.x};
  b2 = {b, sign + n.y * n.y * a, -n.y};
}

// Distance along the unit direction from a start point inside the phantom (or on its
// surface) to where the ray leaves the cylinder r < 30 cm, 0 < z < 30 cm. A ray that
// starts on the surface heading out gives 0.
double phantom_exit_distance(const Vector3& start, const Vector3& direction);

// Where the ray start + t direction (t >= 0, unit direction) is inside the sphere of the
// given centre and radius: t from entry_cm to exit_cm. entry_cm is 0 for a start inside the
// sphere (or on its surface); meets is false when the ray passes beside the sphere or the
// sphere lies behind the start.
struct SphereChord {
  bool meets = false;
  double entry_cm = 0.0;
  double exit_cm = 0.0;
};
SphereChord ray_sphere_chord(const Vector3& start, const Vector3& direction, const Vector3& centre, double radius_cm);

}  // namespace drevik
