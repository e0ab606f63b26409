#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads JSON back, for joining the tables of several machines: the evaluation's own files, but
// any JSON text is read by the standard's grammar (nesting up to 64 levels) or refused. Strings
// come out as UTF-8, a surrogate pair as its one code point; a lone surrogate, which the grammar
// admits but UTF-8 cannot hold, is refused.
namespace stereoprobe::tools {

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                       // a string's value, unescaped
  std::vector<JsonValue> items;                           // an array's
  std::vector<std::pair<std::string, JsonValue>> members; // an object's, in order
  std::string raw;                                        // the value as written in the text

  // The first member of that name; null when there is none or this is no object.
  const JsonValue* find(std::string_view key) const;
};

struct JsonRead {
  std::optional<JsonValue> value;
  std::string problem;  // "at byte N: ..." when refused
};

JsonRead readJson(std::string_view text);

// text as a JSON string, quotes included: '"' and '\' escaped, control bytes as \u00XX.
std::string jsonString(std::string_view text);

}  // namespace stereoprobe::tools
