#include "core/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stereoprobe {
namespace {

constexpr double kNotchDegrees = 15;      // one wheel notch, as every mouse reports it
constexpr double kNotchApproach = 0.8;    // the distance kept by one notch toward the target
constexpr double kNearestOfFar = 1e-4;    // smallest near plane, as a part of the far one

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 along(const Vec3& from, const Vec3& direction, double amount) {
  return {from[0] + direction[0] * amount, from[1] + direction[1] * amount, from[2] + direction[2] * amount};
}

// The size of one screen pixel at the target's depth, in the cloud's unit.
double unitsPerPixel(const OrbitCamera& camera, int32_t viewHeight) {
  return 2 * camera.distance * std::tan(camera.fieldOfView / 2) / std::max(viewHeight, 1);
}

}  // namespace

double fieldOfViewOf(int32_t frameHeight, double focal) {
  return 2 * std::atan(frameHeight / (2 * focal));
}

OrbitCamera homeCamera(double depth, double fieldOfView) {
  return OrbitCamera{{0, 0, depth}, depth, 0, 0, fieldOfView};
}

// Turned by yaw about y and tilted by pitch; with y pointing down, a positive pitch makes the
// view direction point down (+y), so the eye rises above the target.
Vec3 forwardOf(const OrbitCamera& camera) {
  return {std::sin(camera.yaw) * std::cos(camera.pitch), std::sin(camera.pitch),
          std::cos(camera.yaw) * std::cos(camera.pitch)};
}

// Perpendicular to forward by construction, and -y at no tilt: the frame's top stays on top.
Vec3 upOf(const OrbitCamera& camera) {
  return {std::sin(camera.yaw) * std::sin(camera.pitch), -std::cos(camera.pitch),
          std::cos(camera.yaw) * std::sin(camera.pitch)};
}

// forward x up: +x at no turn.
Vec3 rightOf(const OrbitCamera& camera) {
  const Vec3 f = forwardOf(camera);
  const Vec3 u = upOf(camera);
  return {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
}

Vec3 eyeOf(const OrbitCamera& camera) { return along(camera.target, forwardOf(camera), -camera.distance); }

OrbitCamera orbited(const OrbitCamera& camera, double dx, double dy, int32_t viewHeight) {
  constexpr double kHalfTurn = std::numbers::pi;
  const double perPixel = kHalfTurn / std::max(viewHeight, 1);
  OrbitCamera turned = camera;
  turned.yaw = camera.yaw + dx * perPixel;
  turned.pitch = std::clamp(camera.pitch + dy * perPixel, -kHalfTurn / 2, kHalfTurn / 2);
  return turned;
}

OrbitCamera zoomed(const OrbitCamera& camera, double wheelDegrees) {
  OrbitCamera nearer = camera;
  nearer.distance = camera.distance * std::pow(kNotchApproach, wheelDegrees / kNotchDegrees);
  return nearer;
}

OrbitCamera panned(const OrbitCamera& camera, double dx, double dy, int32_t viewHeight) {
  const double unit = unitsPerPixel(camera, viewHeight);
  OrbitCamera moved = camera;
  // The pointer moving right carries the scene right: the eye and target go left; moving down
  // (screen y grows) carries the scene down: they go up.
  moved.target = along(along(camera.target, rightOf(camera), -dx * unit), upOf(camera), dy * unit);
  return moved;
}

ClipRange clipRangeFor(const OrbitCamera& camera, const Vec3& centre, double radius) {
  const Vec3 eye = eyeOf(camera);
  const Vec3 toCentre{centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  const double depth = dot(toCentre, forwardOf(camera));
  const double farPlane = std::max(depth + radius, camera.distance) * 1.01;
  return {std::max(depth - radius, farPlane * kNearestOfFar), farPlane};
}

// The view maps the eye's frame onto OpenGL's (x right, y up, looking along -z); the
// projection is the usual symmetric frustum.
Matrix4 viewProjection(const OrbitCamera& camera, double aspect, const ClipRange& clip) {
  const Vec3 eye = eyeOf(camera);
  const Vec3 s = rightOf(camera);
  const Vec3 u = upOf(camera);
  const Vec3 f = forwardOf(camera);
  const double view[4][4] = {
      {s[0], s[1], s[2], -dot(s, eye)},
      {u[0], u[1], u[2], -dot(u, eye)},
      {-f[0], -f[1], -f[2], dot(f, eye)},
      {0, 0, 0, 1},
  };
  const double focus = 1 / std::tan(camera.fieldOfView / 2);
  const double n = clip.nearPlane;
  const double fa = clip.farPlane;
  const double projection[4][4] = {
      {focus / aspect, 0, 0, 0},
      {0, focus, 0, 0},
      {0, 0, (fa + n) / (n - fa), 2 * fa * n / (n - fa)},
      {0, 0, -1, 0},
  };
  Matrix4 product{};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += projection[row][k] * view[k][col];
      product[col * 4 + row] = static_cast<float>(sum);
    }
  }
  return product;
}

}  // namespace stereoprobe
