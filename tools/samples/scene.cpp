#include "tools/samples/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "tools/samples/random_dot.h"

namespace stereoprobe::samples {

namespace {

constexpr int32_t kMaxNoise = 64;
constexpr uint32_t kTextureLayer = 16;  // random-dot layers used as texture lattices
constexpr uint32_t kNoiseLayer = 64;    // sensor noise, one layer per frame

// Where a surface lies in the left frame, in fractions of the width (u) and height (v) measured
// to pixel centres, v from the bottom. A disc's radius is a fraction of the height, so it stays
// round in pixels.
struct Region {
  enum class Kind { Everywhere, Box, Disc } kind = Kind::Everywhere;
  double u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // Box: u0 <= u < u1, v0 <= v < v1
  double radius = 0;                      // Disc: centre (u0, v0)
};

struct Paint {
  Rgb base;
  double amplitude = 0;   // levels either side of the base
  double fineCell = 1;    // pixels per lattice cell of the fine texture
  double coarseCell = 1;  // pixels per lattice cell of the coarse texture
  double plainU0 = 2, plainU1 = 2;    // a texture-less band in u (none by default)
  double stripeV0 = 2, stripeV1 = 2;  // a band of repeated vertical stripes in v
};

// d / maxDisparity = alpha + beta u + gamma v.
struct Surface {
  double alpha, beta, gamma;
  Region region;
  Paint paint;
};

// The nearest point is the ground's bottom edge at 0.95; the panel's slope stays below 0.8
// pixels of disparity per pixel for maxDisparity <= width / 2, so its right view never folds.
std::array<Surface, 6> sceneSurfaces() {
  using K = Region::Kind;
  return {{
      {0.12, 0, 0, {}, {{140, 160, 170}, 55, 2.5, 7, 2, 2, 0.58, 0.68}},                   // wall
      {0.95, 0, -2.075, {K::Box, 0, 1, 0, 0.4}, {{80, 100, 110}, 65, 2, 9, 0.5, 0.68}},     // ground
      {0.6, 0, 0, {K::Box, 0.08, 0.28, 0.17, 0.6}, {{170, 90, 60}, 85, 3, 11}},             // box
      {0.8, 0, 0, {K::Box, 0.34, 0.37, 0.075, 0.92}, {{50, 60, 200}, 70, 1.5, 6}},          // pole
      {0.35 - 0.35 / 0.22 * 0.42, 0.35 / 0.22, 0, {K::Box, 0.42, 0.64, 0.42, 0.82},
       {{80, 160, 90}, 80, 2.5, 8}},                                                         // panel
      {0.45, 0, 0, {K::Disc, 0.84, 0, 0.38, 0, 0.1}, {{60, 200, 230}, 0}},                  // disc
  }};
}

// Smooth value noise in 0..1: the random-dot lattice, interpolated with a smoothstep so that
// the texture is continuous and the right frame can sample it between pixel centres.
double valueNoise(uint32_t seed, uint32_t layer, double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  auto lattice = [&](double ix, double iy) {
    return randomDot(seed, layer, static_cast<int64_t>(ix), static_cast<int64_t>(iy)).green / 255.0;
  };
  auto fade = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = fade(x - fx);
  const double ty = fade(y - fy);
  const double bottom = lattice(fx, fy) + tx * (lattice(fx + 1, fy) - lattice(fx, fy));
  const double top = lattice(fx, fy + 1) + tx * (lattice(fx + 1, fy + 1) - lattice(fx, fy + 1));
  return bottom + ty * (top - bottom);
}

class Scene {
 public:
  explicit Scene(const SceneLayout& layout, int32_t maxDisparity)
      : m_layout(layout), m_max(maxDisparity), m_surfaces(sceneSurfaces()) {}

  // The nearest surface at the left pixel position x (fractional allowed), or -1.
  int32_t nearestAtLeft(double x, double y) const {
    int32_t best = -1;
    for (int32_t s = 0; s < int32_t(m_surfaces.size()); ++s) {
      if (contains(s, x, y) && (best < 0 || disparity(s, x, y) > disparity(best, x, y))) best = s;
    }
    return best;
  }

  // The nearest surface seen at the right position xr, with the left position it shows.
  int32_t nearestAtRight(double xr, double y, double& leftX) const {
    int32_t best = -1;
    double bestDisparity = 0;
    for (int32_t s = 0; s < int32_t(m_surfaces.size()); ++s) {
      const Surface& f = m_surfaces[s];
      // x_l - d(x_l) = xr with d affine in x_l: one solution while the slope stays below 1.
      const double slope = m_max * f.beta / m_layout.width;
      const double x = (xr + m_max * (f.alpha + 0.5 * f.beta / m_layout.width + f.gamma * v(y))) /
                       (1 - slope);
      if (!contains(s, x, y)) continue;
      const double d = disparity(s, x, y);
      if (best < 0 || d > bestDisparity) {
        best = s;
        bestDisparity = d;
        leftX = x;
      }
    }
    return best;
  }

  double disparity(int32_t s, double x, double y) const {
    const Surface& f = m_surfaces[s];
    return m_max * (f.alpha + f.beta * u(x) + f.gamma * v(y));
  }

  // The sensor noise is the frame pixel's own: (noiseX, noiseY).
  Rgb shade(int32_t s, double x, double y, int32_t frame, int32_t noiseX, int32_t noiseY) const {
    const Paint& p = m_surfaces[s].paint;
    const uint32_t layer = kTextureLayer + 8 * uint32_t(s);
    // In the stripe band the stripes are all there is: windows a period apart are alike, and
    // only the sensor noise tells them apart.
    const bool inStripes = v(y) >= p.stripeV0 && v(y) < p.stripeV1;
    const bool plain = u(x) >= p.plainU0 && u(x) < p.plainU1;
    double offset = 0;
    if (p.amplitude > 0 && !plain && !inStripes) {
      const double fine = valueNoise(m_layout.seed, layer, x / p.fineCell, y / p.fineCell);
      const double coarse = valueNoise(m_layout.seed, layer + 1, x / p.coarseCell, y / p.coarseCell);
      offset = p.amplitude * (1.3 * fine + 0.7 * coarse - 1);
    }
    double stripes = 0;
    if (inStripes) {
      // A period well inside the disparity range: several shifts match the band equally well.
      const double period = std::max(4.0, m_max / 5.0);
      stripes = 70 * std::sin(2 * std::numbers::pi * x / period);
    }
    const Rgb sensor = randomDot(m_layout.seed, kNoiseLayer + uint32_t(frame), noiseX, noiseY);
    auto level = [&](uint8_t base, uint8_t random, double tint) {
      const int32_t noise = int32_t(random % uint32_t(2 * m_layout.noise + 1)) - m_layout.noise;
      const double value = std::round(base + tint * (offset + stripes)) + noise;
      return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    };
    return {level(p.base.blue, sensor.blue, 0.8), level(p.base.green, sensor.green, 1.0),
            level(p.base.red, sensor.red, 1.1)};
  }

 private:
  double u(double x) const { return (x + 0.5) / m_layout.width; }
  double v(double y) const { return (y + 0.5) / m_layout.height; }

  bool contains(int32_t s, double x, double y) const {
    const Region& r = m_surfaces[s].region;
    switch (r.kind) {
      case Region::Kind::Everywhere: return true;
      case Region::Kind::Box: return u(x) >= r.u0 && u(x) < r.u1 && v(y) >= r.v0 && v(y) < r.v1;
      case Region::Kind::Disc: {
        const double dx = (u(x) - r.u0) * m_layout.width;
        const double dy = (v(y) - r.v0) * m_layout.height;
        const double radius = r.radius * m_layout.height;
        return dx * dx + dy * dy < radius * radius;
      }
    }
    return false;
  }

  SceneLayout m_layout;
  double m_max;  // pixels
  std::array<Surface, 6> m_surfaces;
};

struct Position {
  double x;
  double y;  // from the bottom row
};

// The right frame's pixel (x, y) before the frame was moved up by verticalShift rows and turned
// by rightTurn about its centre: the turn undone about the centre, then the shift. Without a
// turn the position is the pixel's own column and row, exactly.
Position unturned(const SceneLayout& layout, int32_t x, int32_t y) {
  if (layout.rightTurn == 0) return {double(x), double(y - layout.verticalShift)};
  const double a = -layout.rightTurn * std::numbers::pi / 180;
  const double cx = (layout.width - 1) / 2.0;
  const double cy = (layout.height - 1) / 2.0;
  const double dx = x - cx;
  const double dy = y - cy;
  return {cx + std::cos(a) * dx - std::sin(a) * dy, cy + std::sin(a) * dx + std::cos(a) * dy - layout.verticalShift};
}

void requireLimits(const SceneLayout& layout) {
  if (layout.width < kMinSceneSize || layout.height < kMinSceneSize ||
      layout.width > 1 << 15 || layout.height > 1 << 15) {
    throw std::invalid_argument("the scene's width and height must lie in 8..32768");
  }
  if (layout.maxDisparity < 0 || layout.maxDisparity > layout.width / 2) {
    throw std::invalid_argument("the largest disparity must lie in 1..width / 2 (0: width / 8)");
  }
  if (layout.noise < 0 || layout.noise > kMaxNoise) {
    throw std::invalid_argument("the sensor noise must lie in 0..64");
  }
  if (layout.verticalShift <= -layout.height || layout.verticalShift >= layout.height) {
    throw std::invalid_argument("the vertical shift must lie within the height");
  }
  if (!(std::abs(layout.rightTurn) <= kMaxRightTurn)) {
    throw std::invalid_argument("the right camera's turn must lie in -10..10 degrees");
  }
}

}  // namespace

StereoScene stereoScene(const SceneLayout& layout) {
  requireLimits(layout);
  const int32_t maxDisparity = layout.maxDisparity > 0 ? layout.maxDisparity : std::max(1, layout.width / 8);
  const Scene scene(layout, maxDisparity);
  const size_t pixels = size_t(layout.width) * size_t(layout.height);
  StereoScene out{Image(layout.width, layout.height), Image(layout.width, layout.height),
                  maxDisparity, std::vector<float>(pixels), std::vector<float>(pixels)};
  const float unknown = std::numeric_limits<float>::quiet_NaN();
  for (int32_t y = 0; y < layout.height; ++y) {
    for (int32_t x = 0; x < layout.width; ++x) {
      const int32_t s = scene.nearestAtLeft(x, y);
      out.left.at(x, y) = scene.shade(s, x, y, 0, x, y);
      double shown = 0;
      // Where this right pixel lies in the right frame before the turn and the shift; rows and
      // columns outside the frame are rendered as well.
      const Position at = unturned(layout, x, y);
      const int32_t r = scene.nearestAtRight(at.x, at.y, shown);
      out.right.at(x, y) = scene.shade(r, shown, at.y, 1, x, y - layout.verticalShift);

      // Known where the right camera sees this very point, inside its frame.
      const double d = scene.disparity(s, x, y);
      const double xr = x - d;
      double back = 0;
      const bool inside = xr >= -0.5 && xr < layout.width - 0.5;
      const bool seen = inside && scene.nearestAtRight(xr, y, back) == s;
      out.groundTruth[size_t(y) * size_t(layout.width) + size_t(x)] =
          seen ? static_cast<float>(d) : unknown;
      out.disparity[size_t(y) * size_t(layout.width) + size_t(x)] = static_cast<float>(d);
    }
  }
  return out;
}

}  // namespace stereoprobe::samples
