/*
 * Reads JSON text into a tree of JsonValue by recursive descent, and quotes strings for writing.
 * valueAt looks at one byte to pick the parser for a kind, and object and array call back into it
 * with the depth raised by one. All of them share one position, m_at, which moves forward past
 * what was accepted, and one problem text. A parser that returns false ends the whole read;
 * document then reports the reason and the byte reached.
 */
#include "tools/eval/json_reader.h"

#include <charconv>
#include <cstdio>

namespace stereoprobe::tools {

namespace {

// Bounds the recursion, and with it the stack used. The document's own value is at depth 0, so a
// value at depth 64 is still read and one at 65 is refused.
constexpr int kMaxDepth = 64;  // far beyond the evaluation's own 3; a deeper text is refused

// Good for one document: position and problem are not reset. The text is viewed, not copied, and
// has to outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  JsonRead document() {
    JsonRead read;
    JsonValue value;
    // The comma expression skips trailing space before testing for the end, so a final line feed
    // is accepted and a second value is not.
    if (!valueAt(value, 0) || (skipSpace(), m_at != m_text.size())) {
      read.problem = "at byte " + std::to_string(m_at) + ": " + (m_problem.empty() ? "text after the value" : m_problem);
      return read;
    }
    read.value = std::move(value);
    return read;
  }

 private:
  bool fail(const char* problem) {
    // The first reason is the innermost one and is kept: a bad escape in a key is reported as
    // such, although object() then fails with its own message too.
    if (m_problem.empty()) m_problem = problem;
    return false;
  }

  void skipSpace() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r' ||
                                    m_text[m_at] == '\t')) {
      ++m_at;
    }
  }

  bool literal(std::string_view word) {
    // Matches the word alone, so "truer" passes here and is refused by the caller, which finds an
    // "r" where a comma, a bracket or the end should be.
    if (m_text.substr(m_at, word.size()) != word) return fail("not a JSON value");
    m_at += word.size();
    return true;
  }

  // Expects a freshly made value: string() appends to the text, and "false" relies on the default
  // of boolean. After a failure the value may be half filled and is discarded.
  bool valueAt(JsonValue& value, int depth) {
    skipSpace();
    if (m_at >= m_text.size()) return fail("the text ends where a value should be");
    if (depth > kMaxDepth) return fail("nested too deeply");
    // Taken after the space is skipped, so raw begins at the value's first byte.
    const size_t start = m_at;
    bool read = false;
    switch (m_text[m_at]) {
      case '{': value.kind = JsonValue::Kind::Object; read = object(value, depth); break;
      case '[': value.kind = JsonValue::Kind::Array; read = array(value, depth); break;
      case '"': value.kind = JsonValue::Kind::String; read = string(value.text); break;
      case 't': value.kind = JsonValue::Kind::Boolean; value.boolean = true; read = literal("true"); break;
      case 'f': value.kind = JsonValue::Kind::Boolean; read = literal("false"); break;
      case 'n': value.kind = JsonValue::Kind::Null; read = literal("null"); break;
      default: value.kind = JsonValue::Kind::Number; read = number(value.number); break;
    }
    if (read) value.raw = std::string(m_text.substr(start, m_at - start));
    return read;
  }

  bool object(JsonValue& value, int depth) {
    ++m_at;
    skipSpace();
    // The empty object is settled before the loop, so that inside it a key is required after each
    // comma and {"a": 1,} is refused.
    if (m_at < m_text.size() && m_text[m_at] == '}') return ++m_at, true;
    for (;;) {
      skipSpace();
      std::string key;
      if (m_at >= m_text.size() || m_text[m_at] != '"' || !string(key)) return fail("an object's key must be a string");
      skipSpace();
      if (m_at >= m_text.size() || m_text[m_at] != ':') return fail("':' expected after a key");
      ++m_at;
      JsonValue member;
      if (!valueAt(member, depth + 1)) return false;
      // Repeated keys are all kept, in order; find returns the first.
      value.members.emplace_back(std::move(key), std::move(member));
      skipSpace();
      if (m_at < m_text.size() && m_text[m_at] == ',') {
        ++m_at;
        continue;
      }
      if (m_at < m_text.size() && m_text[m_at] == '}') return ++m_at, true;
      return fail("',' or '}' expected in an object");
    }
  }

  bool array(JsonValue& value, int depth) {
    ++m_at;
    skipSpace();
    if (m_at < m_text.size() && m_text[m_at] == ']') return ++m_at, true;
    for (;;) {
      JsonValue item;
      // After a comma a value must follow: in "[1,]" the bracket reaches number(), which refuses
      // it.
      if (!valueAt(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      skipSpace();
      if (m_at < m_text.size() && m_text[m_at] == ',') {
        ++m_at;
        continue;
      }
      if (m_at < m_text.size() && m_text[m_at] == ']') return ++m_at, true;
      return fail("',' or ']' expected in an array");
    }
  }

  // Called with m_at on the opening quote, and leaves it after the closing one. Bytes from 0x80 up
  // are copied as they are.
  bool string(std::string& out) {
    ++m_at;
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      const char c = m_text[m_at++];
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control byte inside a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last byte: leaving the loop leads to the "not closed" refusal below.
      if (m_at >= m_text.size()) break;
      const char escape = m_text[m_at++];
      // Two parallel tables: the escape letter's index in kFrom is that of its byte in kTo, so 'n'
      // at 5 gives the line feed at 5.
      static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
      if (const size_t k = kFrom.find(escape); k != std::string_view::npos) {
        out += kTo[k];
        continue;
      }
      unsigned code = 0;
      if (escape != 'u' || !hexQuad(code)) return fail("a bad escape in a string");
      if (!surrogatesJoined(code)) return fail("a lone surrogate in a string");
      appendUtf8(code, out);
    }
    if (m_at >= m_text.size()) return fail("a string is not closed");
    ++m_at;
    return true;
  }

  // The four hex digits of a \u escape, at m_at.
  bool hexQuad(unsigned& code) {
    const char* from = m_text.data() + m_at;
    // The range is cut at the end of the text, so a short escape cannot read past it. from_chars
    // takes no sign, space or 0x for an unsigned, and stopping before the fourth digit counts as
    // failure.
    const auto [end, error] = std::from_chars(from, m_text.data() + std::min(m_at + 4, m_text.size()), code, 16);
    if (error != std::errc() || end != from + 4) return false;
    m_at += 4;
    return true;
  }

  // A code point above U+FFFF is escaped as two UTF-16 halves, high (D800..DBFF) then low
  // (DC00..DFFF): the pair becomes that one code point. The grammar admits a half alone, or a
  // low one first, but no UTF-8 text can hold one; it is refused rather than replaced with
  // U+FFFD, so that a name never reads back as another. false for such a half.
  bool surrogatesJoined(unsigned& code) {
    if (code >= 0xdc00 && code <= 0xdfff) return false;
    if (code < 0xd800 || code > 0xdbff) return true;
    unsigned low = 0;
    if (m_text.substr(m_at, 2) != "\\u") return false;
    m_at += 2;
    if (!hexQuad(low) || low < 0xdc00 || low > 0xdfff) return false;
    // Each half carries 10 bits: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
    return true;
  }

  // One code point, 0..10FFFF and no surrogate, in 1 to 4 bytes.
  static void appendUtf8(unsigned code, std::string& out) {
    // The lead byte tells the length and each later byte holds 6 bits: e9 becomes c3 a9. Shifts
    // bind tighter than & and |, so the unbracketed ones come first.
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xc0 | code >> 6), out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += char(0xe0 | code >> 12), out += char(0x80 | (code >> 6 & 0x3f)), out += char(0x80 | (code & 0x3f));
    } else {
      out += char(0xf0 | code >> 18), out += char(0x80 | (code >> 12 & 0x3f)), out += char(0x80 | (code >> 6 & 0x3f)),
          out += char(0x80 | (code & 0x3f));
    }
  }

  // The grammar's number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(double& out) {
    // The grammar is walked by hand before the conversion because from_chars alone would also take
    // "inf", "nan" or "01".
    const size_t start = m_at;
    auto digits = [&] {
      const size_t from = m_at;
      while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') ++m_at;
      return m_at > from;
    };
    if (m_at < m_text.size() && m_text[m_at] == '-') ++m_at;
    const size_t integer = m_at;
    // A leading zero must stand alone: "0" has one digit and passes, "01" has two and is refused.
    // Any byte that starts no value ends here as well.
    if (!digits() || (m_text[integer] == '0' && m_at - integer > 1)) return fail("not a JSON value");
    if (m_at < m_text.size() && m_text[m_at] == '.' && (++m_at, !digits())) return fail("a number's fraction has no digits");
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
      ++m_at;
      if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) ++m_at;
      if (!digits()) return fail("a number's exponent has no digits");
    }
    // Converts just the bytes walked over, whatever the locale; 1e999 does not fit a double and is
    // refused.
    const auto [end, error] = std::from_chars(m_text.data() + start, m_text.data() + m_at, out);
    if (error != std::errc() || end != m_text.data() + m_at) return fail("a number out of range");
    return true;
  }

  std::string_view m_text;
  // The next unread byte, at most m_text.size().
  size_t m_at = 0;
  std::string m_problem;
};

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
  // The pointer returned leads into members and is good while this value lives unchanged.
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// The result owns its strings, raw included, so the text may go away afterwards.
JsonRead readJson(std::string_view text) { return Reader(text).document(); }

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Room for the backslash, the u, four digits and the closing zero, 7 bytes in all.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace stereoprobe::tools
