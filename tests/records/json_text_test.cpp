/*
 * Tests the JSON parser for its values, its failure messages and the source positions it reports.
 * A successful parse yields the value together with a tree of sources that holds positions and
 * duplicate keys; a failed one yields a message ending in line and column. The caller chooses
 * whether a repeated key is refused or recorded, and syntax errors must read the same in both
 * modes. Other tests cover the nesting limit, which keeps deep input from exhausting the stack,
 * and the boundary where integers become doubles.
 */
#include "records/json_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace vellumark::records {
namespace {

using Json = nlohmann::ordered_json;

// One text that must not parse, with the complete message expected for it, position included.
struct RefusedText {
  std::string text;
  std::string message;
};

class RefusedTextTest : public ::testing::TestWithParam<RefusedText> {};

TEST_P(RefusedTextTest, NamesTheFailureAndWhereTheReaderStopped) {
  // Malformed text has to fail with the same message in both modes, so the choice about duplicate
  // keys cannot alter syntax errors.
  for (DuplicateKeys mode : {DuplicateKeys::Refuse, DuplicateKeys::Record}) {
    auto parsed = parse_json_text(GetParam().text, mode);
    ASSERT_FALSE(parsed.has_value()) << GetParam().text;
    EXPECT_EQ(parsed.error(), GetParam().message) << GetParam().text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReaderMessages, RefusedTextTest,
    ::testing::Values(
        RefusedText{"", "EOF while parsing a value at line 1 column 0"},
        RefusedText{"   ", "EOF while parsing a value at line 1 column 3"},
        RefusedText{"{}x", "trailing characters at line 1 column 3"},
        RefusedText{"{\"a\":1}\n x", "trailing characters at line 2 column 2"},
        RefusedText{"1 2", "trailing characters at line 1 column 3"},
        RefusedText{"[1,]", "trailing comma at line 1 column 4"},
        RefusedText{"[1,\n2,\n]", "trailing comma at line 3 column 1"},
        RefusedText{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        RefusedText{"tru", "EOF while parsing a value at line 1 column 3"},
        RefusedText{"trux", "expected ident at line 1 column 4"},
        RefusedText{"nul", "EOF while parsing a value at line 1 column 3"},
        RefusedText{"fals3", "expected ident at line 1 column 5"},
        RefusedText{"x", "expected value at line 1 column 1"},
        RefusedText{"]", "expected value at line 1 column 1"},
        RefusedText{"[,1]", "expected value at line 1 column 2"},
        RefusedText{"{\"a\":}", "expected value at line 1 column 6"},
        RefusedText{"\n\n  x", "expected value at line 3 column 3"},
        RefusedText{"[", "EOF while parsing a list at line 1 column 1"},
        RefusedText{"[1", "EOF while parsing a list at line 1 column 2"},
        RefusedText{"[1,", "EOF while parsing a value at line 1 column 3"},
        RefusedText{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        RefusedText{"{", "EOF while parsing an object at line 1 column 1"},
        RefusedText{"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        RefusedText{"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        RefusedText{"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        RefusedText{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        RefusedText{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        RefusedText{"{1:2}", "key must be a string at line 1 column 2"},
        RefusedText{"{,}", "key must be a string at line 1 column 2"},
        RefusedText{"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        RefusedText{"\"abc", "EOF while parsing a string at line 1 column 4"},
        RefusedText{"\"a\\", "EOF while parsing a string at line 1 column 3"},
        RefusedText{"\"\\x\"", "invalid escape at line 1 column 3"},
        RefusedText{"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        RefusedText{"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        RefusedText{"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        RefusedText{"\"\\uD800\\u0041\"",
                    "lone leading surrogate in hex escape at line 1 column 13"},
        RefusedText{"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        RefusedText{"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        RefusedText{"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
        RefusedText{"\"a\x01\"",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                    "column 3"},
        RefusedText{"\"a\nb\"",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
                    "column 0"},
        RefusedText{"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        RefusedText{"{\"caf\xc3\":1}", "invalid unicode code point at line 1 column 7"},
        RefusedText{"01", "invalid number at line 1 column 2"},
        RefusedText{"-", "EOF while parsing a value at line 1 column 1"},
        RefusedText{"-a", "invalid number at line 1 column 2"},
        RefusedText{"+1", "expected value at line 1 column 1"},
        RefusedText{"1.", "EOF while parsing a value at line 1 column 2"},
        RefusedText{"1.a", "invalid number at line 1 column 3"},
        RefusedText{"1.\n", "invalid number at line 2 column 0"},
        RefusedText{"1e", "EOF while parsing a value at line 1 column 2"},
        RefusedText{"1e+", "EOF while parsing a value at line 1 column 3"},
        RefusedText{"1ex", "invalid number at line 1 column 3"},
        RefusedText{"1e400", "number out of range at line 1 column 5"},
        RefusedText{"[-2.5e308]", "number out of range at line 1 column 9"},
        RefusedText{"1e99999999999", "number out of range at line 1 column 12"}),
    testing::NumberedBy<&RefusedText::text>{});

// The type is stored beside the value because the JSON library compares numbers across types: an
// integer 100 equals a double 100.0, so the value alone would not show which one was read.
struct AcceptedNumber {
  std::string text;
  Json value;
  Json::value_t type;
};

class AcceptedNumberTest : public ::testing::TestWithParam<AcceptedNumber> {};

TEST_P(AcceptedNumberTest, KeepsIntegersThatFitAndReadsTheRestAsDoubles) {
  auto parsed = parse_json_text(GetParam().text, DuplicateKeys::Refuse);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->value.type(), GetParam().type) << GetParam().text;
  EXPECT_EQ(parsed->value, GetParam().value) << GetParam().text;
}

// 18446744073709551615 is the largest unsigned 64-bit value and stays an integer; one more becomes
// a double. On the negative side the same step lies just below -9223372036854775808. Too small a
// magnitude is not an error: `1e-400` reads as 0.0, although `1e400` is refused. A zero before the
// exponent stays zero whatever the exponent, so `0e99999999999` is accepted.
INSTANTIATE_TEST_SUITE_P(
    Numbers, AcceptedNumberTest,
    ::testing::Values(
        AcceptedNumber{"0", 0u, Json::value_t::number_unsigned},
        AcceptedNumber{"18446744073709551615", std::numeric_limits<std::uint64_t>::max(),
                       Json::value_t::number_unsigned},
        AcceptedNumber{"18446744073709551616", 18446744073709551616.0, Json::value_t::number_float},
        AcceptedNumber{"-5", -5, Json::value_t::number_integer},
        AcceptedNumber{"-9223372036854775808", std::numeric_limits<std::int64_t>::min(),
                       Json::value_t::number_integer},
        AcceptedNumber{"-9223372036854775809", -9223372036854775809.0, Json::value_t::number_float},
        AcceptedNumber{"-0", -0.0, Json::value_t::number_float},
        AcceptedNumber{"1.5", 1.5, Json::value_t::number_float},
        AcceptedNumber{"1E2", 100.0, Json::value_t::number_float},
        AcceptedNumber{"2.5e-3", 0.0025, Json::value_t::number_float},
        AcceptedNumber{"0.1", 0.1, Json::value_t::number_float},
        AcceptedNumber{"1e-400", 0.0, Json::value_t::number_float},
        AcceptedNumber{"0e99999999999", 0.0, Json::value_t::number_float},
        AcceptedNumber{"-1e-99999999999", -0.0, Json::value_t::number_float},
        AcceptedNumber{"4.9e-324", 4.9e-324, Json::value_t::number_float}),
    testing::NumberedBy<&AcceptedNumber::text>{});

TEST(JsonTextTest, MinusZeroKeepsItsSign) {
  auto parsed = parse_json_text("-0", DuplicateKeys::Refuse);
  ASSERT_TRUE(parsed.has_value());
  // Equality cannot check this, as -0.0 == 0.0 holds, so the sign bit is read directly.
  EXPECT_TRUE(std::signbit(parsed->value.get<double>()));
}

TEST(JsonTextTest, ReadsStringsEscapesAndBlanksAroundTheValue) {
  auto parsed = parse_json_text(
      " \t\r\n[\"caf\xc3\xa9\", \"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"\\u00e9\\uD83D\\uDE00\", "
      "\"a\\u0000b\", true, false, null, {}, []] \n",
      DuplicateKeys::Refuse);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // The string with a NUL inside is built with an explicit length of 3; from a bare literal it
  // would end after `a`.
  Json expected =
      Json::array({"caf\xc3\xa9", "\"\\/\b\f\n\r\t", "\xc3\xa9\xf0\x9f\x98\x80",
                   std::string("a\0b", 3), true, false, nullptr, Json::object(), Json::array()});
  EXPECT_EQ(parsed->value, expected);
}

TEST(JsonTextTest, KeepsTheMembersOfAnObjectInTextOrder) {
  auto parsed = parse_json_text("{\"b\":1,\"a\":2,\"c\":3}", DuplicateKeys::Refuse);
  ASSERT_TRUE(parsed.has_value());
  // The keys are deliberately not in alphabetical order, so a sorted object would give a different
  // text here.
  EXPECT_EQ(parsed->value.dump(), "{\"b\":1,\"a\":2,\"c\":3}");
}

// Builds `depth` opening pieces, the innermost text, then as many closing pieces. Arrays may leave
// the innermost text empty, giving `[]` at the core, but an object opened with `{"a":` needs a
// value there to be valid.
std::string nested(std::size_t depth, std::string_view open, std::string_view close,
                   std::string_view innermost = "") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += innermost;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonTextTest, AcceptsNestingOf128AndRefusesThe129thAtItsBracket) {
  // Arrays and objects each reach the full 128 levels; the scalar `1` inside the innermost object
  // does not count as a level.
  EXPECT_TRUE(parse_json_text(nested(128, "[", "]"), DuplicateKeys::Refuse).has_value());
  EXPECT_TRUE(parse_json_text(nested(128, "{\"a\":", "}", "1"), DuplicateKeys::Refuse).has_value());

  auto arrays = parse_json_text(nested(129, "[", "]"), DuplicateKeys::Refuse);
  ASSERT_FALSE(arrays.has_value());
  EXPECT_EQ(arrays.error(), "recursion limit exceeded at line 1 column 129");

  auto objects = parse_json_text(nested(129, "{\"a\":", "}", "1"), DuplicateKeys::Record);
  ASSERT_FALSE(objects.has_value());
  // Each `{"a":` takes 5 bytes, so 128 of them fill 640 columns and the 129th brace stands at
  // column 641.
  EXPECT_EQ(objects.error(), "recursion limit exceeded at line 1 column 641");

  // Unclosed brackets far beyond the limit fail at the limit, not by running out of stack.
  auto deep = parse_json_text(std::string(100000, '['), DuplicateKeys::Refuse);
  ASSERT_FALSE(deep.has_value());
  // The position is the same as for 129 brackets, which shows that nothing after the 129th was
  // read.
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonTextTest, RefusesADuplicateKeyJustAfterIt) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The position is the last byte before the colon, blanks included: in the first text the key's
  // closing quote at column 10, in the second the blank at column 12. In the last text the
  // repeated key is reported although its value `[1,]` is malformed too, so the check comes before
  // the value is read. The third text shows that nested objects are checked as well.
  for (const Case& c : {
           Case{"{\"a\":1,\"a\":2}", "duplicate field `a` at line 1 column 10"},
           Case{"{\"a\":1, \"a\" :2}", "duplicate field `a` at line 1 column 12"},
           Case{"{\"x\":{\"a\":1,\n\"a\":2}}", "duplicate field `a` at line 2 column 3"},
           Case{"[{\"k\":[], \"k\":[1,]}]", "duplicate field `k` at line 1 column 13"},
       }) {
    auto parsed = parse_json_text(c.text, DuplicateKeys::Refuse);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), c.message) << c.text;
  }
}

TEST(JsonTextTest, RecordsADuplicateKeyKeepingTheLastValueInTheFirstPlace) {
  // `a` occurs three times, yet it is recorded as a duplicate once.
  auto parsed = parse_json_text("{\"a\":1,\"b\":2,\"a\":[3],\"a\":4}", DuplicateKeys::Record);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->value.dump(), "{\"a\":4,\"b\":2}");
  EXPECT_EQ(parsed->source.duplicate_keys, std::vector<std::string>{"a"});
  ASSERT_EQ(parsed->source.children.size(), 2u);
  // The source belongs to the surviving value: the final `4` is byte 26 of the text, while the
  // first value, `1`, ended at column 6. Value and source must be replaced together, or later
  // messages would point at a discarded value.
  EXPECT_EQ(parsed->source.children[0].end, (TextPosition{1, 26}));
}

TEST(JsonTextTest, RecordModeKeepsNoSourcesForArraysOfScalarsOnly) {
  // An array of scalars cannot contain a duplicate key, so record mode drops its per-element
  // sources. Code that walks the sources must therefore accept an array whose children are empty
  // although the value has elements.
  auto bytes = parse_json_text("{\"bytes\":[137,80,78,71]}", DuplicateKeys::Record);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->source.children[0].children.empty());

  auto mixed = parse_json_text("[1,2,{\"a\":1,\"a\":2},3]", DuplicateKeys::Record);
  ASSERT_TRUE(mixed.has_value());
  // One object among the elements is enough to keep the sources of all four, so a source's index
  // still matches its element's index.
  ASSERT_EQ(mixed->source.children.size(), 4u);
  EXPECT_EQ(mixed->source.children[2].duplicate_keys, std::vector<std::string>{"a"});

  // Refuse mode keeps a source for each element, even for scalars.
  auto refused = parse_json_text("[137,80]", DuplicateKeys::Refuse);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->source.children.size(), 2u);
}

TEST(JsonTextTest, FindsDuplicatesInLargeObjectsToo) {
  std::string text = "{";
  // Each member ends with a comma, the last one included, so the repeated `k7` can be appended
  // directly.
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k7\":true}";
  auto recorded = parse_json_text(text, DuplicateKeys::Record);
  ASSERT_TRUE(recorded.has_value());
  // Of 41 members, 40 keys remain, and `k7` holds the later value `true` instead of 7.
  EXPECT_EQ(recorded->value.size(), 40u);
  EXPECT_EQ(recorded->value["k7"], true);
  EXPECT_EQ(recorded->source.duplicate_keys, std::vector<std::string>{"k7"});
  EXPECT_FALSE(parse_json_text(text, DuplicateKeys::Refuse).has_value());
}

TEST(JsonTextTest, TellsWhereEachValueStartsAndEnds) {
  auto parsed = parse_json_text("{\"a\": [1, 22],\n \"b\" :\"x\"}", DuplicateKeys::Refuse);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  const JsonSource& root = parsed->source;
  // A start counts the bytes before the value and an end the bytes up to and including its last
  // one. On a single line, end minus start is therefore the value's length in bytes.
  EXPECT_EQ(root.start, (TextPosition{1, 0}));
  EXPECT_EQ(root.end, (TextPosition{2, 10}));
  ASSERT_EQ(root.children.size(), 2u);

  const JsonSource& a = root.children[0];
  // The key `"a"` ends at byte 4. The colon and a blank follow, so the array starts after byte 6,
  // and its closing bracket is byte 13.
  EXPECT_EQ(a.after_key, (TextPosition{1, 4}));
  EXPECT_EQ(a.start, (TextPosition{1, 6}));
  EXPECT_EQ(a.end, (TextPosition{1, 13}));
  ASSERT_EQ(a.children.size(), 2u);
  // `22` covers bytes 11 and 12: start 10, end 12, length 2.
  EXPECT_EQ(a.children[1].start, (TextPosition{1, 10}));
  EXPECT_EQ(a.children[1].end, (TextPosition{1, 12}));

  const JsonSource& b = root.children[1];
  // The position after a key includes blanks up to the colon: `"b"` ends at byte 4 of its line and
  // the blank makes it 5. Duplicate key messages report the same place.
  EXPECT_EQ(b.after_key, (TextPosition{2, 5}));
  EXPECT_EQ(b.start, (TextPosition{2, 6}));
  EXPECT_EQ(b.end, (TextPosition{2, 9}));
}

}  // namespace
}  // namespace vellumark::records
