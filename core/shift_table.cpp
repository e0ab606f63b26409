#include "core/shift_table.h"

#include <algorithm>
#include <cstdlib>

namespace stereoprobe {

namespace {

// Half-open range [begin, end) of window offsets for which an index base + offset - 1 lands in
// 0..size-1. 64-bit, because an aim typed into the command line may be any 32-bit value.
struct OffsetRange {
  int64_t begin;
  int64_t end;
  int64_t count() const { return std::max<int64_t>(0, end - begin); }
};

OffsetRange insideOffsets(int64_t base, int32_t radius, int32_t size) {
  // index = base - 1 + d must satisfy 0 <= index < size.
  const int64_t lowest = std::max<int64_t>(-radius, 1 - base);
  const int64_t highest = std::min<int64_t>(radius, size - base);
  return {lowest, highest + 1};
}

OffsetRange intersect(OffsetRange a, OffsetRange b) {
  return {std::max(a.begin, b.begin), std::min(a.end, b.end)};
}

// Sum of |l - r| over one contiguous run of a column's samples.
int32_t columnDifference(const int32_t* left, const int32_t* right, int64_t count) {
  int32_t sum = 0;
  for (int64_t k = 0; k < count; ++k) sum += std::abs(left[k] - right[k]);
  return sum;
}

int32_t cellCost(const TStereoPair& pair, FramePoint leftAim, FramePoint rightAim,
                 int32_t radius, int32_t i, int32_t n) {
  const int32_t side = 2 * radius + 1;
  const int64_t rightX = int64_t{rightAim.x} + i;
  const int64_t rightY = int64_t{rightAim.y} + n;
  const OffsetRange columns = intersect(insideOffsets(leftAim.x, radius, pair.FrameWidth),
                                        insideOffsets(rightX, radius, pair.FrameWidth));
  const OffsetRange rows = intersect(insideOffsets(leftAim.y, radius, pair.FrameHeight),
                                     insideOffsets(rightY, radius, pair.FrameHeight));
  const int64_t insidePixels = columns.count() * rows.count();
  int32_t sum = static_cast<int32_t>((int64_t{side} * side - insidePixels) * kOutsideCost);
  if (insidePixels == 0) return sum;

  // A column's samples are contiguous in y, so each window column is one run of 3 x rows.
  const int64_t firstLeftY = leftAim.y - 1 + rows.begin;
  const int64_t firstRightY = rightY - 1 + rows.begin;
  const int64_t runLength = rows.count() * kChannels;
  for (int64_t dx = columns.begin; dx < columns.end; ++dx) {
    const auto& leftColumn = pair.LeftPixels[static_cast<size_t>(leftAim.x - 1 + dx)];
    const auto& rightColumn = pair.RightPixels[static_cast<size_t>(rightX - 1 + dx)];
    sum += columnDifference(leftColumn[static_cast<size_t>(firstLeftY)].data(),
                            rightColumn[static_cast<size_t>(firstRightY)].data(), runLength);
  }
  return sum;
}

}  // namespace

int32_t effectiveRadius(int32_t typedRadius) {
  return std::clamp(typedRadius, kMinRadius, kMaxRadius);
}

ShiftTable compareNeighbourhoods(const TStereoPair& pair, FramePoint leftAim,
                                 FramePoint rightAim, int32_t radius) {
  const int32_t r = effectiveRadius(radius);
  ShiftTable table{};
  for (int32_t line = 0; line < kTableSide; ++line) {
    const int32_t n = kShiftLimit - line;
    for (int32_t column = 0; column < kTableSide; ++column) {
      const int32_t i = column - kShiftLimit;
      table[line][column] = cellCost(pair, leftAim, rightAim, r, i, n);
    }
  }
  return table;
}

std::string shiftTableText(const ShiftTable& table) {
  std::string text;
  text.reserve(kTableSide * (kTableSide * 7 + 2));
  for (const auto& line : table) {
    for (int32_t cell : line) {
      text += std::to_string(cell);
      text += '\t';
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace stereoprobe
