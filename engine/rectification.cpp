#include "engine/rectification.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/decision.h"
#include "engine/threads.h"

namespace stereoprobe::engine {

namespace {

constexpr int32_t kOutsideCost = 768;  // a window pixel outside either frame, as in the table

using Frame = StereoSnapshot::Frame;

// The costs of one grid pixel against one row offset, for every d of the range, lane k for
// d = dmin + k. Each window pixel adds its difference to every lane at once: the lanes of one
// pixel read consecutive samples of the right row copied in reverse (the right pixel
// x0 + i - dmin - k moves left as k grows), so the inner loop runs over contiguous arrays.
class PixelSearch {
 public:
  PixelSearch(const StereoSnapshot& frames, const RectificationParams& params, int32_t x0, int32_t y0)
      : m_frames(frames), m_params(params), m_x0(x0), m_y0(y0),
        m_count(params.maxDisparity - params.minDisparity + 1),
        m_reversed(size_t(3) * size_t(m_count + 2 * params.radius)) {}

  // C(dmin + k, dy) into costs[k].
  void costs(int32_t dy, std::vector<int32_t>& costs) {
    const int32_t r = m_params.radius;
    std::fill(costs.begin(), costs.end(), 0);
    for (int32_t j = -r; j <= r; ++j) {
      const int32_t leftRow = m_y0 + j;
      const int32_t rightRow = m_y0 + dy + j;
      if (!insideRows(leftRow) || !insideRows(rightRow)) {
        addOutside(costs, 0, m_count, 2 * r + 1);
        continue;
      }
      reverseRightRow(rightRow);
      for (int32_t i = -r; i <= r; ++i) addPixel(costs, leftRow, i);
    }
  }

 private:
  bool insideRows(int32_t row) const { return row >= 0 && row < m_frames.height(); }

  // Lanes [from, to) gain `pixels` window pixels that lie outside the frame.
  static void addOutside(std::vector<int32_t>& costs, int32_t from, int32_t to, int32_t pixels) {
    for (int32_t k = from; k < to; ++k) costs[size_t(k)] += pixels * kOutsideCost;
  }

  // reversed[c][t] = the right sample at x0 + r - dmin - t, for t = 0..count + 2r - 1 where that
  // lies inside the frame (the others are never read).
  void reverseRightRow(int32_t row) {
    const int32_t length = m_count + 2 * m_params.radius;
    const int32_t start = m_x0 + m_params.radius - m_params.minDisparity;
    for (int32_t c = 0; c < 3; ++c) {
      const int16_t* right = m_frames.row(Frame::Right, c, row);
      int16_t* out = m_reversed.data() + size_t(c) * size_t(length);
      for (int32_t t = std::max(0, start - (m_frames.width() - 1)); t < length && start - t >= 0; ++t) {
        out[t] = right[start - t];
      }
    }
  }

  // The window pixel at column x0 + i of the row: lane k compares it with the right pixel
  // x0 + i - dmin - k, 768 where either lies outside the frame.
  void addPixel(std::vector<int32_t>& costs, int32_t leftRow, int32_t i) {
    const int32_t x = m_x0 + i;
    if (x < 0 || x >= m_frames.width()) {
      addOutside(costs, 0, m_count, 1);
      return;
    }
    const int32_t first = std::clamp(x - m_params.minDisparity - (m_frames.width() - 1), 0, m_count);
    const int32_t end = std::clamp(x - m_params.minDisparity + 1, first, m_count);
    addOutside(costs, 0, first, 1);
    addOutside(costs, end, m_count, 1);
    const size_t length = size_t(m_count + 2 * m_params.radius);
    const int16_t* blue = m_reversed.data() + (m_params.radius - i);
    const int16_t* green = blue + length;
    const int16_t* red = green + length;
    const int32_t b = m_frames.row(Frame::Left, 0, leftRow)[x];
    const int32_t g = m_frames.row(Frame::Left, 1, leftRow)[x];
    const int32_t r = m_frames.row(Frame::Left, 2, leftRow)[x];
    int32_t* lanes = costs.data();
    for (int32_t k = first; k < end; ++k) {
      lanes[k] += std::abs(b - blue[k]) + std::abs(g - green[k]) + std::abs(r - red[k]);
    }
  }

  const StereoSnapshot& m_frames;
  const RectificationParams& m_params;
  int32_t m_x0;      // x = X - 1
  int32_t m_y0;      // y = Y - 1
  int32_t m_count;   // disparities
  std::vector<int16_t> m_reversed;  // 3 channels of count + 2r samples
};

// The offsets in the order that settles ties: 0, -1, +1, -2, +2, ...
std::vector<int32_t> offsetsInTieOrder(int32_t k) {
  std::vector<int32_t> offsets = {0};
  for (int32_t dy = 1; dy <= k; ++dy) offsets.insert(offsets.end(), {-dy, dy});
  return offsets;
}

// The best match of one grid pixel over every d and dy; nullopt when stopped.
struct Match {
  int32_t disparity;
  int32_t dy;
  float peakRatio;
};

std::optional<Match> bestMatch(PixelSearch& search, const RectificationParams& params,
                               const std::atomic<bool>* stop) {
  const int32_t count = params.maxDisparity - params.minDisparity + 1;
  std::vector<int32_t> costs(size_t(count), 0);
  std::vector<int32_t> bestCosts;
  int32_t best = std::numeric_limits<int32_t>::max();
  Match match{0, 0, 0};
  for (const int32_t dy : offsetsInTieOrder(params.maxVerticalOffset)) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return std::nullopt;
    search.costs(dy, costs);
    const auto winner = std::min_element(costs.begin(), costs.end());  // the first of equals
    if (*winner < best) {
      best = *winner;
      match = {params.minDisparity + int32_t(winner - costs.begin()), dy, 0};
      bestCosts = costs;
    }
  }
  const int32_t lane = match.disparity - params.minDisparity;
  int32_t rival = detail::kNoRival;
  for (int32_t k = 0; k < count; ++k) {
    if (std::abs(k - lane) > 1) rival = std::min(rival, bestCosts[size_t(k)]);
  }
  match.peakRatio = detail::peakRatioOf(best, rival);
  return match;
}

}  // namespace

RectificationReport rectificationFigures(std::vector<RectificationPoint> points, int32_t gridPixels) {
  RectificationReport report{gridPixels, std::move(points), 0, 0, 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const size_t n = report.points.size();
  if (n == 0) {
    report.dyMedian = report.dyMeanAbs = report.dyAtLeastOnePercent = nan;
    return report;
  }
  std::vector<int32_t> offsets;
  int64_t absoluteSum = 0;
  int64_t offRows = 0;
  for (const RectificationPoint& p : report.points) {
    offsets.push_back(p.dy);
    absoluteSum += std::abs(p.dy);
    offRows += std::abs(p.dy) >= 1;
  }
  std::sort(offsets.begin(), offsets.end());
  report.dyMedian = n % 2 == 1 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2.0;
  report.dyMeanAbs = double(absoluteSum) / double(n);
  report.dyAtLeastOnePercent = 100.0 * double(offRows) / double(n);
  return report;
}

std::optional<std::string> rectificationParamsProblem(const RectificationParams& params) {
  MatchParams range;
  range.radius = params.radius;
  range.minDisparity = params.minDisparity;
  range.maxDisparity = params.maxDisparity;
  if (auto problem = paramsProblem(range)) return problem;
  if (params.maxVerticalOffset < 0 || params.maxVerticalOffset > kMaxVerticalOffset) {
    return "vertical offset " + std::to_string(params.maxVerticalOffset) + " is outside 0..16";
  }
  if (params.gridStep < 1) return "grid step " + std::to_string(params.gridStep) + " is below 1";
  return std::nullopt;
}

RectificationOutcome checkRectification(const StereoSnapshot& frames, const RectificationParams& params,
                                        const ProgressCallback& progress, const std::atomic<bool>* stop,
                                        int32_t threads) {
  if (auto problem = rectificationParamsProblem(params)) {
    return EngineError{EngineStatus::InvalidParams, *problem};
  }
  const int32_t columns = frames.width() / params.gridStep;
  const int32_t rows = frames.height() / params.gridStep;
  const int32_t total = columns * rows;
  std::vector<std::optional<Match>> matches(static_cast<size_t>(total));
  std::atomic<int32_t> next{0};
  std::atomic<int32_t> done{0};
  std::atomic<bool> stopped{false};
  std::mutex reporting;
  auto work = [&] {
    for (int32_t k = next++; k < total && !stopped; k = next++) {
      PixelSearch search(frames, params, (k % columns + 1) * params.gridStep - 1,
                               (k / columns + 1) * params.gridStep - 1);
      matches[size_t(k)] = bestMatch(search, params, stop);
      if (!matches[size_t(k)]) {
        stopped = true;
        return;
      }
      const int32_t finished = ++done;
      // A thread that finds another one reporting skips its report rather than wait.
      if (progress && finished < total && reporting.try_lock()) {
        progress(double(finished) / double(total));
        reporting.unlock();
      }
    }
  };
  const int32_t count = std::clamp(threads > 0 ? threads : detail::usableCores(), 1, std::max(1, total));
  std::vector<std::thread> helpers;
  for (int32_t t = 1; t < count; ++t) {
    if (!detail::tryStartThread(helpers, work)) break;
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (stopped || (stop != nullptr && stop->load())) return EngineError{EngineStatus::Cancelled, "stopped"};

  std::vector<RectificationPoint> points;
  for (int32_t k = 0; k < total; ++k) {
    const Match& m = *matches[size_t(k)];
    if (!(m.peakRatio >= kWellTexturedPeakRatio)) continue;
    points.push_back({(k % columns + 1) * params.gridStep, (k / columns + 1) * params.gridStep,
                      m.disparity, m.dy, m.peakRatio});
  }
  if (progress) progress(1.0);
  return rectificationFigures(std::move(points), total);
}

std::optional<int32_t> rowsOff(const RectificationReport& report) {
  if (report.points.empty()) return std::nullopt;
  return static_cast<int32_t>(std::lround(std::abs(report.dyMedian)));
}

}  // namespace stereoprobe::engine
