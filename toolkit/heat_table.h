#pragma once

#include <QStringList>
#include <vector>

#include "toolkit/paint_box.h"

// A table of integers as a heat map: each cell coloured from pale (the smallest value shown)
// to deep blue (the largest), its number written in it, captions across the top and down the
// left, and chosen cells outlined.
class THeatTable : public TPaintBox {
  Q_OBJECT

 public:
  explicit THeatTable(QWidget* parent);

  // values[line * columns + column]; outlined has one flag per cell (or is empty).
  void SetCells(int columns, std::vector<int32_t> values, std::vector<bool> outlined);
  void SetCaptions(QStringList across, QStringList down);
  const std::vector<int32_t>& Values() const { return FValues; }
  const std::vector<bool>& Outlined() const { return FOutlined; }

 protected:
  void Paint(QPainter& canvas) override;

 private:
  int FColumns = 0;
  std::vector<int32_t> FValues;
  std::vector<bool> FOutlined;
  QStringList FAcross;
  QStringList FDown;
};
