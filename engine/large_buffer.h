#pragma once

#include <cstddef>
#include <vector>

#include "core/page_memory.h"

namespace stereoprobe::engine::detail {

using stereoprobe::reserveOnPages;

// `count` copies of value in a vector on pages advised and mapped before they are filled (see
// reserveOnPages).
template <typename T>
std::vector<T> filledVector(size_t count, T value) {
  std::vector<T> values;
  reserveOnPages(values, count);
  values.assign(count, value);
  return values;
}

}  // namespace stereoprobe::engine::detail
