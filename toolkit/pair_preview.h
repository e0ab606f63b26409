#pragma once

#include <QImage>
#include <QPointF>
#include <vector>

#include "toolkit/paint_box.h"

// A point of the left frame and its match in the right one, in the frames' pixels (x from 0 at
// the left column's centre, y from 0 at the top row's centre).
struct TPreviewMatch {
  QPointF Left;
  QPointF Right;
};

// Two frames of one size side by side, scaled together to fit, with horizontal lines across
// both at even rows and a few matches joined left to right: on a rectified pair every join runs
// along a row, so a user sees at a glance whether the rows agree.
class TPairPreview : public TPaintBox {
  Q_OBJECT

 public:
  explicit TPairPreview(QWidget* parent);

  // Frames of two sizes show nothing. Every match is drawn up to kMostMatches, beyond that an
  // even sample of them in the order given.
  void SetPair(QImage left, QImage right, std::vector<TPreviewMatch> matches);
  void Clear();
  bool Empty() const { return FLeft.isNull(); }
  const std::vector<TPreviewMatch>& Matches() const { return FMatches; }

  static constexpr int kLines = 12;        // horizontal lines across both frames
  static constexpr int kMostMatches = 40;  // joins drawn at most

 protected:
  void Paint(QPainter& canvas) override;

 private:
  QImage FLeft;
  QImage FRight;
  std::vector<TPreviewMatch> FMatches;
};
