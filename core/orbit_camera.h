#pragma once

#include <array>
#include <cstdint>

// The camera of the 3-D view: it looks at a target point from a distance and turns around it.
// Coordinates are the left camera's, as the point cloud has them: x right, y down, z forward,
// in the baseline's unit. Screen offsets are in widget pixels, x to the right, y downward.
namespace stereoprobe {

using Vec3 = std::array<double, 3>;
using Matrix4 = std::array<float, 16>;  // column-major, element (row, col) at [col * 4 + row]

struct OrbitCamera {
  Vec3 target{0, 0, 1};     // the point the view looks at and turns around
  double distance = 1;      // from the eye to the target, > 0
  double yaw = 0;           // radians about the frame's vertical axis; > 0 puts the eye to the left
  double pitch = 0;         // radians, within +-pi/2; > 0 puts the eye above, looking down
  double fieldOfView = 1;   // vertical, radians, in (0, pi)
};

// The vertical angle a frame of `frameHeight` rows covers through a lens of focal length
// `focal` pixels: with it the home view shows the cloud as the left frame shows the scene.
double fieldOfViewOf(int32_t frameHeight, double focal);

// The left camera's own view: the eye at the origin looking along +z at the point of the
// optical axis `depth` away, which the view then turns around.
OrbitCamera homeCamera(double depth, double fieldOfView);

Vec3 eyeOf(const OrbitCamera& camera);
Vec3 forwardOf(const OrbitCamera& camera);  // unit vector from the eye to the target
Vec3 upOf(const OrbitCamera& camera);       // unit vector that shows as "up" on the screen
Vec3 rightOf(const OrbitCamera& camera);    // unit vector that shows as "right" on the screen

// A drag of the whole view's height turns the view by half a turn, sideways or up and down,
// as if the cloud were held by the pointer; the pitch stops at straight down or up.
OrbitCamera orbited(const OrbitCamera& camera, double dx, double dy, int32_t viewHeight);

// `wheelDegrees` as a wheel reports them (15 a notch, > 0 away from the user): every notch
// brings the eye 20 % nearer to the target, or backs off by the inverse step.
OrbitCamera zoomed(const OrbitCamera& camera, double wheelDegrees);

// Moves the target and the eye together so that points at the target's depth follow the
// pointer exactly.
OrbitCamera panned(const OrbitCamera& camera, double dx, double dy, int32_t viewHeight);

// The near and far planes that hold a sphere of the cloud seen from the camera's eye. The near
// plane never comes closer than a ten-thousandth of the far one, which keeps depth precision
// when the eye is inside the cloud.
struct ClipRange {
  double nearPlane;
  double farPlane;
};
ClipRange clipRangeFor(const OrbitCamera& camera, const Vec3& centre, double radius);

// Projection times view, for a view `aspect` = width / height.
Matrix4 viewProjection(const OrbitCamera& camera, double aspect, const ClipRange& clip);

}  // namespace stereoprobe
