/*
 * Adjusts a pair of row-aligning homographies so that the warped frames are upright, little
 * distorted and inside the frame. Each correction multiplies from the left, so it acts on points
 * the homography has already mapped. Shared rows survive because a change to y is made to both
 * frames alike, while changes to x alone may differ between them. The functions keep no state and
 * return new matrices, and the final fit measures its disparities through the same point mapping
 * that callers can use for the inliers.
 */
#include "rectify/homographies.h"

#include "rectify/disparity_range.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace stereoprobe::rectify {

namespace {

// The midpoints of the top, right, bottom and left sides of the pixel centres' rectangle.
struct Midpoints {
  cv::Point2d top, right, bottom, left;
};

// Pixel centres run from 0 to size - 1, so a 5 x 3 frame gives top (2, 0), right (4, 1), bottom
// (2, 2) and left (0, 1).
Midpoints midpointsOf(cv::Size size) {
  const double w = size.width - 1;
  const double h = size.height - 1;
  return {{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
}

cv::Point2d centreOf(cv::Size size) { return {(size.width - 1) / 2.0, (size.height - 1) / 2.0}; }

// The corners of the frame's area (pixel centres at whole numbers, so the area reaches half a
// pixel beyond them).
std::array<cv::Point2d, 4> cornersOf(cv::Size size) {
  const double right = size.width - 0.5;
  const double bottom = size.height - 0.5;
  return {{{-0.5, -0.5}, {right, -0.5}, {right, bottom}, {-0.5, bottom}}};
}

// The divisor that applied() uses; its sign tells on which side of the vanishing line a point
// lies.
double homogeneousW(const cv::Matx33d& h, const cv::Point2d& p) { return h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2); }

// Where one step right and one step down from the centre go.
struct Directions {
  cv::Point2d across;
  cv::Point2d down;
};

// Differences of mapped points, so a shift in h cancels and only the local turn, mirroring and
// stretch remain.
Directions directionsAt(const cv::Matx33d& h, cv::Size size) {
  const cv::Point2d c = centreOf(size);
  const cv::Point2d at = applied(h, c);
  return {applied(h, c + cv::Point2d(1, 0)) - at, applied(h, c + cv::Point2d(0, 1)) - at};
}

// The box around both warped frames.
struct Box {
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();
};

// Corners are enough as long as w is positive over the whole frame: straight sides then stay
// straight, and the warped frame lies within its corners' extent. framed() checks this before it
// calls here.
Box boxOf(const HomographyPair& pair, cv::Size size) {
  Box box;
  for (const cv::Matx33d* h : {&pair.left, &pair.right}) {
    for (const cv::Point2d& corner : cornersOf(size)) {
      const cv::Point2d p = applied(*h, corner);
      box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
  }
  return box;
}

// Both flips mirror about a coordinate axis, which puts the frame at negative coordinates until a
// later shift brings it back.
const cv::Matx33d kFlipColumns(-1, 0, 0, 0, 1, 0, 0, 0, 1);
const cv::Matx33d kFlipRows(1, 0, 0, 0, -1, 0, 0, 0, 1);

Refusal refusal(std::string reason) { return {Status::Refused, std::move(reason)}; }

}  // namespace

// The division cancels any common factor of h, its sign included. A point with w = 0 has no finite
// image.
cv::Point2d applied(const cv::Matx33d& h, const cv::Point2d& p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

Homography arrayOf(const cv::Matx33d& h) {
  Homography values{};
  std::copy(h.val, h.val + 9, values.begin());
  return values;
}

// A frame that is not bent gives 90 degrees and a ratio of 1. Under the identity a 5 x 3 frame has
// across (4, 0) and down (0, 2), and 4 / 2 divided by the original 4 / 2 is 1.
Shape shapeOf(const cv::Matx33d& h, cv::Size size) {
  const Midpoints m = midpointsOf(size);
  const cv::Point2d across = applied(h, m.right) - applied(h, m.left);
  const cv::Point2d down = applied(h, m.bottom) - applied(h, m.top);
  const double cosine = across.dot(down) / (cv::norm(across) * cv::norm(down));
  const double originalRatio = double(size.width - 1) / (size.height - 1);
  // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
  return {std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi,
          cv::norm(across) / cv::norm(down) / originalRatio};
}

cv::Matx33d sheared(const cv::Matx33d& h, cv::Size size) {
  const Midpoints m = midpointsOf(size);
  const cv::Point2d x = applied(h, m.right) - applied(h, m.left);
  const cv::Point2d y = applied(h, m.bottom) - applied(h, m.top);
  const double w = size.width - 1;
  const double ht = size.height - 1;
  // k1 and k2 solve two conditions, perpendicular midlines and the original ratio of their
  // lengths. For a frame that is not bent, x = (w, 0) and y = (0, ht) give k1 = -1 and k2 = 0,
  // which the sign change below turns into the identity.
  double k1 = (ht * ht * x.y * x.y + w * w * y.y * y.y) / (ht * w * (x.y * y.x - x.x * y.y));
  double k2 = (ht * ht * x.x * x.y + w * w * y.x * y.y) / (ht * w * (x.x * y.y - x.y * y.x));
  // Both conditions are quadratic in k1 and k2, so negating the two together solves them as well.
  if (k1 < 0) {
    k1 = -k1;
    k2 = -k2;
  }
  return cv::Matx33d(k1, k2, 0, 0, 1, 0, 0, 0, 1) * h;
}

std::variant<HomographyPair, Refusal> oriented(const HomographyPair& pair, cv::Size size) {
  HomographyPair turned = pair;
  // Tested before any flip, which is enough because flips change signs and not the magnitudes
  // compared here.
  for (const cv::Matx33d* h : {&turned.left, &turned.right}) {
    const Directions d = directionsAt(*h, size);
    if (std::abs(d.across.y) > std::abs(d.across.x)) {
      return refusal("the epipolar lines run up and down (one camera was above the other): the rows "
                     "would be the frames' columns; take the photos side by side");
    }
  }
  // Read from the left frame alone but applied to both, since flipping one frame's rows would
  // break their match with the other's.
  if (directionsAt(turned.left, size).down.y < 0) {
    turned.left = kFlipRows * turned.left;
    turned.right = kFlipRows * turned.right;
  }
  for (cv::Matx33d* h : {&turned.left, &turned.right}) {
    if (directionsAt(*h, size).across.x < 0) *h = kFlipColumns * *h;
  }
  return turned;
}

std::variant<HomographyPair, Refusal> framed(const HomographyPair& pair, cv::Size size,
                                             const std::vector<cv::Point2f>& leftInliers,
                                             const std::vector<cv::Point2f>& rightInliers) {
  HomographyPair h = pair;
  // The sign of a homography is free; taken so that w is positive at the frame's centre, a corner
  // with w <= 0 lies at or beyond infinity.
  for (cv::Matx33d* one : {&h.left, &h.right}) {
    *one *= 1 / homogeneousW(*one, centreOf(size));
    // w is linear in x and y, so positive values at the four corners mean positive values
    // everywhere in the frame. The negated comparison also refuses NaN.
    for (const cv::Point2d& corner : cornersOf(size)) {
      if (!(homogeneousW(*one, corner) > 0)) {
        return refusal("rectifying would send part of a frame to infinity: the epipole lies too near "
                       "the frame for homographies that align the rows");
      }
    }
  }
  const double least = disparityRangeOf(matchedThrough(h, leftInliers, rightInliers), size).least;
  // Adding least to xRight takes it off every disparity: with least = -12 the right points move 12
  // pixels left and a disparity of -12 becomes 0. Lone matches left out of the range can still end
  // up below 0.
  h.right = cv::Matx33d(1, 0, least, 0, 1, 0, 0, 0, 1) * h.right;
  // Taken after the right frame's move, which changes the box.
  const Box box = boxOf(h, size);
  const double width = box.right - box.left;
  const double height = box.bottom - box.top;
  // The tighter side decides: a 1250 x 800 box in a 1000 x 800 frame gives min(0.8, 1) = 0.8, and
  // the 640 rows it then fills leave 80 above and below.
  const double scale = std::min(size.width / width, size.height / height);
  // The box, scaled, centred in the frame's area from -0.5 to size - 0.5.
  const double shiftX = (size.width - scale * width) / 2 - 0.5 - scale * box.left;
  const double shiftY = (size.height - scale * height) / 2 - 0.5 - scale * box.top;
  const cv::Matx33d fit(scale, 0, shiftX, 0, scale, shiftY, 0, 0, 1);
  // One fit for both frames keeps the rows shared and a disparity of 0 at 0; the other disparities
  // are multiplied by scale.
  return HomographyPair{fit * h.left, fit * h.right};
}

// Pairs the lists by index, so the right one must be at least as long as the left; the order is
// kept.
std::vector<MatchedPoints> matchedThrough(const HomographyPair& h, const std::vector<cv::Point2f>& leftInliers,
                                          const std::vector<cv::Point2f>& rightInliers) {
  std::vector<MatchedPoints> matched;
  for (size_t k = 0; k < leftInliers.size(); ++k) {
    const cv::Point2d l = applied(h.left, leftInliers[k]);
    const cv::Point2d r = applied(h.right, rightInliers[k]);
    matched.push_back({l.x, l.y, r.x, r.y});
  }
  return matched;
}

}  // namespace stereoprobe::rectify
