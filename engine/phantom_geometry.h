// Straight rays in the phantom, in double precision: where a ray leaves the phantom's
// cylinder and where it enters and leaves a counter ball. The expected-value scores
// need these distances; the counting transport keeps its own single-precision tests.
#pragma once

namespace drevik {

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(double s, const Vector3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Distance along the unit direction from a start point inside the phantom (or on its
// surface) to where the ray leaves the cylinder r < 30 cm, 0 < z < 30 cm. A ray that
// starts on the surface heading out gives 0.
double phantom_exit_distance(const Vector3& start, const Vector3& direction);

// Where the ray start + t direction (t >= 0, unit direction) is inside the ball of the
// given radius centred on the axis at depth_cm: t from entry_cm to exit_cm. entry_cm is
// 0 for a start inside the ball (or on its surface); meets is false when the ray passes
// beside the ball or the ball lies behind the start.
struct BallChord {
  bool meets = false;
  double entry_cm = 0.0;
  double exit_cm = 0.0;
};
BallChord ray_ball_chord(const Vector3& start, const Vector3& direction, double depth_cm, double radius_cm);

}  // namespace drevik
