/*
 * Converts 32-bit integers to decimal text and back, with an empty optional for text that is
 * refused.
 */
#include "core/decimal.h"

#include <charconv>

namespace stereoprobe {

std::string decimalText(int32_t value) {
  return std::to_string(value);
}

std::optional<int32_t> parseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that -2147483648 fits.
  int64_t magnitude = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    magnitude = magnitude * 10 + (ch - '0');
    // Stopping at 2^31 after each digit keeps the 64-bit product from overflowing on long input.
    if (magnitude > int64_t{1} << 31) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // 2147483648 passes the loop's limit but fits only when negative.
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace stereoprobe
