/*
 * Checks the conversion between 32-bit integers and decimal text in both directions, up to both
 * ends of the range. Parsing accepts more spellings than printing produces, such as a plus sign or
 * leading zeros.
 */
#include "core/decimal.h"

#include <gtest/gtest.h>

namespace stereoprobe {
namespace {

TEST(DecimalText, PlainDigitsWithMinusForNegatives) {
  struct Case {
    int32_t value;
    const char* text;
  } const kCases[] = {
      {0, "0"}, {7, "7"}, {-79, "-79"}, {338688, "338688"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, decimalText(c.value));
  }
}

TEST(ParseDecimal, AcceptsSignedDigitsWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    int32_t value;
  } const kCases[] = {
      {"0", 0}, {"-0", 0}, {"+5", 5}, {"007", 7}, {"240", 240}, {"-79", -79},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"000000000000010", 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Comparing optionals makes a refused text an ordinary failure, with no empty value read.
    EXPECT_EQ(std::optional<int32_t>(c.value), parseDecimal(c.text));
  }
}

TEST(ParseDecimal, RefusesEverythingElse) {
  // 2147483648 and -2147483649 are each one step past the range, so clamping or wrapping would
  // show here.
  const char* const kTexts[] = {
      "", "-", "+", "--1", "+-1", " 5", "5 ", "1e3", "0x10", "3.0", "abc", "1,000",
      "2147483648", "-2147483649", "99999999999",
      "\xEF\xBC\x95",  // a full-width digit five
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(std::nullopt, parseDecimal(text));
  }
}

}  // namespace
}  // namespace stereoprobe
