#pragma once

#include <QRgb>
#include <QString>
#include <vector>

#include "toolkit/paint_box.h"

// A legend for a colour picture: the colours from the lowest value (bottom) to the highest (top)
// with numbers beside them, and below the bar a swatch for pixels that have no value.
class TColourBar : public TPaintBox {
  Q_OBJECT

 public:
  explicit TColourBar(QWidget* parent);

  // ramp[0] stands for `low`, ramp.back() for `high`, evenly spaced between.
  void SetRamp(std::vector<QRgb> ramp, double low, double high);
  void SetNone(QRgb colour, const QString& caption);
  void SetUnit(const QString& unit) { FUnit = unit; update(); }

 protected:
  void Paint(QPainter& canvas) override;

 private:
  std::vector<QRgb> FRamp;
  double FLow = 0;
  double FHigh = 1;
  QRgb FNone = 0;
  QString FNoneCaption;
  QString FUnit;
};
