/*
 * Feeds JSON text to readJson and checks either the value tree it returns or the problem it
 * reports, then sends a string through jsonString and back. A result with a value is inspected
 * through its kind, members, items, text and raw source. The refusal cases pin the exact wording
 * and byte offset of each message, so a change to either breaks them.
 */
#include "tools/eval/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace stereoprobe::tools {
namespace {

TEST(JsonReader, ReadsEveryKindOfValueWithItsRawText) {
  // The leading space and the final newline are part of the input: whitespace around the value
  // must be accepted.
  const JsonRead read = readJson(
      " {\"a\": [1, -2.5e3, 0.125], \"s\": \"q\\\"\\\\\\/\\n\\u0041\\u00e9\", \"t\": true, \"f\": false,"
      " \"n\": null, \"o\": {\"x\": {}}, \"e\": []}\n");

  // This has to be an ASSERT, since the next line dereferences the value.
  ASSERT_TRUE(read.value) << read.problem;
  const JsonValue& v = *read.value;
  ASSERT_EQ(JsonValue::Kind::Object, v.kind);
  ASSERT_EQ(7u, v.members.size());
  const JsonValue& a = *v.find("a");
  ASSERT_EQ(3u, a.items.size());
  EXPECT_EQ(1, a.items[0].number);
  EXPECT_EQ(-2500, a.items[1].number);
  EXPECT_EQ(0.125, a.items[2].number);
  // The raw text keeps the source's own spelling and spacing: -2.5e3 stays as written, though its
  // number is -2500.
  EXPECT_EQ("[1, -2.5e3, 0.125]", a.raw);
  EXPECT_EQ("q\"\\/\nA\xc3\xa9", v.find("s")->text);
  EXPECT_TRUE(v.find("t")->boolean);
  EXPECT_EQ(JsonValue::Kind::Boolean, v.find("f")->kind);
  EXPECT_FALSE(v.find("f")->boolean);
  EXPECT_EQ(JsonValue::Kind::Null, v.find("n")->kind);
  EXPECT_EQ("{\"x\": {}}", v.find("o")->raw);
  EXPECT_EQ(nullptr, v.find("missing"));
}

// Offsets count from zero and often lie just past the offending bytes: in "1e999" the number fills
// bytes 0 to 4 and is refused at 5. In {"a" 1} the space at byte 4 is skipped, so the report names
// byte 5.
TEST(JsonReader, RefusesWhatTheGrammarDoesNotAllowAndSaysWhere) {
  struct Case {
    std::string text;
    std::string problem;
  } const kCases[] = {
      {"", "at byte 0: the text ends where a value should be"},
      {"{} x", "at byte 3: text after the value"},
      {"{\"a\" 1}", "at byte 5: ':' expected after a key"},
      {"{a: 1}", "at byte 1: an object's key must be a string"},
      {"[1 2]", "at byte 3: ',' or ']' expected in an array"},
      {"\"open", "at byte 5: a string is not closed"},
      {"\"\\x\"", "at byte 3: a bad escape in a string"},
      {"\"\\u12\"", "at byte 3: a bad escape in a string"},
      {"\"a\tb\"", "at byte 3: a control byte inside a string"},
      {"012", "at byte 3: not a JSON value"},
      {"1.", "at byte 2: a number's fraction has no digits"},
      {"1e", "at byte 2: a number's exponent has no digits"},
      {"1e999", "at byte 5: a number out of range"},
      {"+1", "at byte 0: not a JSON value"},
      {"nul", "at byte 0: not a JSON value"},
      {"\"\\ude00\\ud83d\"", "at byte 7: a lone surrogate in a string"},  // the halves reversed
      {"\"\\ud83d\"", "at byte 7: a lone surrogate in a string"},
      {"\"\\ud83dx\"", "at byte 7: a lone surrogate in a string"},
      {"\"\\ud83d\\n\"", "at byte 7: a lone surrogate in a string"},
      {"\"\\ud83d\\u0041\"", "at byte 13: a lone surrogate in a string"},
      {std::string(100, '[') + std::string(100, ']'), "at byte 65: nested too deeply"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);

    const JsonRead read = readJson(c.text);

    EXPECT_FALSE(read.value.has_value());
    EXPECT_EQ(c.problem, read.problem);
  }
}

// Each escape becomes the UTF-8 of its code point; a pair of UTF-16 surrogates, of the one
// code point above U+FFFF it stands for.
TEST(JsonReader, EscapesBecomeTheUtf8OfTheirCodePoints) {
  // The cases sit on the edges of the UTF-8 lengths: 7f is the last one-byte code point, 80 and
  // 7ff bound two bytes, 800 and ffff three. A pair adds up as 0x10000 + 0x3d * 0x400 + 0x200 =
  // 0x1F600 for d83d, de00.
  struct Case {
    std::string text;
    std::string value;
  } const kCases[] = {
      {"\"\\u007f\\u0080\\u07ff\"", "\x7f\xc2\x80\xdf\xbf"},
      {"\"\\u0800\\u20ac\\uffff\"", "\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf"},
      {"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80"},  // U+1F600
      {"\"\\uD800\\uDC00\"", "\xf0\x90\x80\x80"},  // U+10000, the first
      {"\"a\\udbff\\udfffb\"", "a\xf4\x8f\xbf\xbf" "b"},  // U+10FFFF, the last
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);

    const JsonRead read = readJson(c.text);

    // A failure here leaves the whole test, so later cases do not run.
    ASSERT_TRUE(read.value) << read.problem;
    EXPECT_EQ(c.value, read.value->text);
  }
}

TEST(JsonReader, StringsWrittenReadBackAsThemselves) {
  const std::string text = std::string("a \"quoted\" \\ name\twith\ncontrol \x01 bytes and \xc3\xa9");

  const std::string written = jsonString(text);
  const JsonRead read = readJson(written);

  EXPECT_EQ("\"a \\\"quoted\\\" \\\\ name\\u0009with\\u000acontrol \\u0001 bytes and \xc3\xa9\"", written);
  ASSERT_TRUE(read.value) << read.problem;
  EXPECT_EQ(text, read.value->text);
}

}  // namespace
}  // namespace stereoprobe::tools
