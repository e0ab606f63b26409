#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stereoprobe {

// Plain decimal text: a minus sign for negatives, no leading zeros, no spaces or separators.
std::string decimalText(int32_t value);

// The inverse of decimalText, a little wider: an optional '+' or '-', then one or more ASCII
// digits (leading zeros allowed), with a value that fits in 32 bits. Anything else — empty
// text, a lone sign, spaces, exponents, non-ASCII digits — is not an integer.
std::optional<int32_t> parseDecimal(std::string_view text);

}  // namespace stereoprobe
