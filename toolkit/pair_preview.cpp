/*
 * Shows two equally sized images side by side with guide lines and coloured joins between matching
 * points. SetPair takes the images over and thins the matches once; Paint works out scale and
 * positions from the current size, then draws images, guide lines and joins in that order, so the
 * joins lie on top.
 */
#include "toolkit/pair_preview.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 6;  // pixels between the two frames on the screen
const QColor kLine(255, 255, 0, 150);

}  // namespace

TPairPreview::TPairPreview(QWidget* parent) : TPaintBox(parent) {}

void TPairPreview::SetPair(QImage left, QImage right, std::vector<TPreviewMatch> matches) {
  if (left.size() != right.size()) {
    Clear();
    return;
  }
  FLeft = std::move(left);
  FRight = std::move(right);
  if (matches.size() > size_t(kMostMatches)) {
    std::vector<TPreviewMatch> sample;
    // Multiplying before dividing spreads the picks over the whole list: of 100 matches it takes
    // 0, 2, 5, 7 and so on up to 97.
    for (int k = 0; k < kMostMatches; ++k) sample.push_back(matches[matches.size() * size_t(k) / kMostMatches]);
    matches = std::move(sample);
  }
  FMatches = std::move(matches);
  update();
}

void TPairPreview::Clear() {
  FLeft = QImage();
  FRight = QImage();
  FMatches.clear();
  update();
}

void TPairPreview::Paint(QPainter& canvas) {
  canvas.fillRect(rect(), palette().color(QPalette::Window));
  if (FLeft.isNull() || FLeft.width() == 0 || FLeft.height() == 0) return;
  // One scale for both frames, the largest at which the two fit side by side.
  const double scale = std::min((width() - kGap) / (2.0 * FLeft.width()), double(height()) / FLeft.height());
  // A control no wider than the gap, or without height, has no room for the frames.
  if (!(scale > 0)) return;
  const double frameWidth = FLeft.width() * scale;
  const double frameHeight = FLeft.height() * scale;
  const double top = (height() - frameHeight) / 2;
  const QRectF leftRect(0, top, frameWidth, frameHeight);
  const QRectF rightRect(frameWidth + kGap, top, frameWidth, frameHeight);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform);
  canvas.drawImage(leftRect, FLeft);
  canvas.drawImage(rightRect, FRight);
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(QPen(kLine, 1));
  for (int k = 1; k <= kLines; ++k) {
    // Dividing by one more than the number of lines keeps them off the frames' top and bottom
    // edges.
    const double y = top + frameHeight * k / (kLines + 1);
    canvas.drawLine(QPointF(0, y), QPointF(rightRect.right(), y));
  }
  // A pixel's centre at x lies at (x + 0.5) * scale from the frame's left edge.
  const auto place = [scale](const QRectF& frame, QPointF p) {
    return QPointF(frame.left() + (p.x() + 0.5) * scale, frame.top() + (p.y() + 0.5) * scale);
  };
  for (size_t k = 0; k < FMatches.size(); ++k) {
    // Spreads the hues round the colour circle: 40 matches lie 9 degrees apart, from 0 to 351.
    const QColor colour = QColor::fromHsv(int(k * 360 / std::max<size_t>(1, FMatches.size())), 255, 255);
    const QPointF from = place(leftRect, FMatches[k].Left);
    const QPointF to = place(rightRect, FMatches[k].Right);
    canvas.setPen(QPen(colour, 1));
    canvas.drawLine(from, to);
    canvas.drawEllipse(from, 2.5, 2.5);
    canvas.drawEllipse(to, 2.5, 2.5);
  }
}
