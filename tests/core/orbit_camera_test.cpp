#include "core/orbit_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace stereoprobe {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTolerance = 1e-9;  // double geometry: exact up to rounding

struct Screen {
  double x, y;  // pixels from the view's top-left corner
};

// Where `point` shows in a view of width x height pixels, through the float matrix a GPU gets.
Screen project(const Matrix4& m, const Vec3& point, int32_t width, int32_t height) {
  double clip[4];
  for (int row = 0; row < 4; ++row) {
    clip[row] = m[row] * point[0] + m[4 + row] * point[1] + m[8 + row] * point[2] + m[12 + row];
  }
  return {(clip[0] / clip[3] + 1) / 2 * width, (1 - clip[1] / clip[3]) / 2 * height};
}

void expectVec(const Vec3& expected, const Vec3& actual) {
  for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(expected[axis], actual[axis], kTolerance) << "axis " << axis;
}

TEST(OrbitCamera, HomeViewShowsEveryPointWhereTheLeftFrameShowsItsPixel) {
  // A 640 x 480 frame, focal 500 px, principal point in the middle: a pixel (u, v) at depth Z
  // is the point ((u - 320) Z / 500, (v - 240) Z / 500, Z).
  constexpr int32_t kWidth = 640, kHeight = 480;
  const OrbitCamera home = homeCamera(2000, fieldOfViewOf(kHeight, 500));
  const Matrix4 m = viewProjection(home, double(kWidth) / kHeight, clipRangeFor(home, {0, 0, 2000}, 1500));
  struct Case {
    double u, v, z;
  } const kCases[] = {{320, 240, 2000}, {0, 0, 1000}, {640, 480, 3000}, {17.5, 401, 1234}, {600, 12, 800}};

  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.u << ", " << c.v);
    const Screen shown = project(m, {(c.u - 320) * c.z / 500, (c.v - 240) * c.z / 500, c.z}, kWidth, kHeight);

    EXPECT_NEAR(c.u, shown.x, 1e-3);  // the matrix is float: a thousandth of a pixel
    EXPECT_NEAR(c.v, shown.y, 1e-3);
  }
}

TEST(OrbitCamera, DragsTurnTheEyeAroundTheTarget) {
  const OrbitCamera home = homeCamera(10, 1);
  struct Case {
    double dx, dy;
    Vec3 eye;
  } const kCases[] = {
      {0, 0, {0, 0, 0}},
      {400, 0, {0, 0, 20}},     // the view's height: half a turn, behind the target
      {200, 0, {-10, 0, 10}},   // a quarter turn right-ward drag: the eye to the left
      {-200, 0, {10, 0, 10}},
      {0, 200, {0, -10, 10}},   // down-ward drag: the eye above (y points down), looking down
      {0, 800, {0, -10, 10}},   // the tilt stops at straight down
      {0, -200, {0, 10, 10}},
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "drag " << c.dx << ", " << c.dy);
    const OrbitCamera turned = orbited(home, c.dx, c.dy, 400);

    expectVec(c.eye, eyeOf(turned));
    expectVec(home.target, turned.target);
    EXPECT_EQ(home.distance, turned.distance);
  }
}

TEST(OrbitCamera, AxesStayOrthonormalAtEveryTurn) {
  const double kAngles[] = {-kPi / 2, -1, -0.25, 0, 0.3, 1.2, kPi / 2, 4};
  for (double yaw : kAngles) {
    for (double pitch : kAngles) {
      if (std::abs(pitch) > kPi / 2) continue;
      SCOPED_TRACE(testing::Message() << "yaw " << yaw << " pitch " << pitch);
      OrbitCamera camera;
      camera.yaw = yaw;
      camera.pitch = pitch;
      const Vec3 axes[3] = {rightOf(camera), upOf(camera), forwardOf(camera)};

      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          const double product = axes[a][0] * axes[b][0] + axes[a][1] * axes[b][1] + axes[a][2] * axes[b][2];
          EXPECT_NEAR(a == b ? 1 : 0, product, kTolerance) << a << " . " << b;
        }
      }
    }
  }
}

TEST(OrbitCamera, WheelNotchesApproachByAFifthAndBackOffByItsInverse) {
  const OrbitCamera home = homeCamera(10, 1);
  struct Case {
    double degrees, distance;
  } const kCases[] = {{0, 10}, {15, 8}, {30, 6.4}, {-15, 12.5}, {7.5, 10 * std::sqrt(0.8)}};

  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
    const OrbitCamera nearer = zoomed(home, c.degrees);

    EXPECT_NEAR(c.distance, nearer.distance, kTolerance);
    expectVec(home.target, nearer.target);
  }
}

TEST(OrbitCamera, PanCarriesPointsAtTheTargetsDepthWithThePointer) {
  constexpr int32_t kWidth = 800, kHeight = 600;
  OrbitCamera camera = orbited(homeCamera(50, 0.9), 130, -70, kHeight);
  const Vec3 onPlane = [&] {
    const Vec3 r = rightOf(camera), u = upOf(camera);
    return Vec3{camera.target[0] + 3 * r[0] - 2 * u[0], camera.target[1] + 3 * r[1] - 2 * u[1],
                camera.target[2] + 3 * r[2] - 2 * u[2]};
  }();
  const ClipRange clip{1, 500};
  const Screen before = project(viewProjection(camera, double(kWidth) / kHeight, clip), onPlane, kWidth, kHeight);

  const OrbitCamera moved = panned(camera, 37, -21, kHeight);
  const Screen after = project(viewProjection(moved, double(kWidth) / kHeight, clip), onPlane, kWidth, kHeight);

  EXPECT_NEAR(before.x + 37, after.x, 1e-3);
  EXPECT_NEAR(before.y - 21, after.y, 1e-3);
  EXPECT_EQ(camera.distance, moved.distance);
  EXPECT_EQ(camera.yaw, moved.yaw);
}

TEST(OrbitCamera, ClipRangeHoldsTheCloudAndStaysPositiveInsideIt) {
  const OrbitCamera home = homeCamera(100, 1);
  struct Case {
    Vec3 centre;
    double radius, nearPlane, farPlane;
  } const kCases[] = {
      {{0, 0, 100}, 30, 70, 130 * 1.01},
      {{0, 0, 100}, 150, 250 * 1.01e-4, 250 * 1.01},  // the eye inside the cloud
      {{0, 0, 10}, 1, 9, 100 * 1.01},                  // never nearer than the target's distance
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    const ClipRange clip = clipRangeFor(home, c.centre, c.radius);

    EXPECT_NEAR(c.nearPlane, clip.nearPlane, kTolerance);
    EXPECT_NEAR(c.farPlane, clip.farPlane, kTolerance);
  }
}

}  // namespace
}  // namespace stereoprobe
