/*
 * Checks how a JSON value is described in messages and how a double is written as text. Samples of
 * each kind are parsed before being described, so number classification by the parser counts too,
 * while the doubles go straight to the formatter.
 */
#include <string>

#include <gtest/gtest.h>

#include "records/float_text.h"
#include "records/json_node.h"
#include "records/json_text.h"

namespace vellumark::records {
namespace {

TEST(FoundValueTest, DescribesEachKindOfValue) {
  struct Case {
    std::string json;
    std::string found;
  };
  for (const Case& c : {
           Case{"null", "null"},
           Case{"true", "boolean `true`"},
           Case{"false", "boolean `false`"},
           Case{"5", "integer `5`"},
           Case{"-5", "integer `-5`"},
           Case{"18446744073709551615", "integer `18446744073709551615`"},
           Case{"1.5", "floating point `1.5`"},
           Case{"2.0", "floating point `2.0`"},
           Case{"2e0", "floating point `2.0`"},
           Case{"-0", "floating point `-0.0`"},
           Case{"\"abc\"", "string \"abc\""},
           Case{R"("a\"b\\c\n\t\r\u0000\u0001\u007f")", R"(string "a\"b\\c\n\t\r\0\u{1}\u{7f}")"},
           Case{"\"caf\xc3\xa9 'x'\"", "string \"caf\xc3\xa9 'x'\""},
           Case{"[1]", "sequence"},
           Case{"{\"a\":1}", "map"},
       }) {
    auto parsed = parse_json_text(c.json, DuplicateKeys::Refuse);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(found_text(parsed->value), c.found) << c.json;
  }
}

TEST(FoundValueTest, WritesDoublesInTheirShortestForm) {
  struct Case {
    double value;
    std::string text;
  };
  // Exponents start below 0.00001 and from 1e16 upwards; between these, plain digits are used,
  // with `.0` added to whole numbers. Comparing texts also tells -0.0 from 0.0, which are equal as
  // doubles.
  for (const Case& c : {
           Case{1.5, "1.5"},
           Case{2.0, "2.0"},
           Case{0.0, "0.0"},
           Case{-0.0, "-0.0"},
           Case{-2.5, "-2.5"},
           Case{123.456, "123.456"},
           Case{0.1, "0.1"},
           Case{0.0001, "0.0001"},
           Case{0.00001, "0.00001"},
           Case{1e-6, "1e-6"},
           Case{1.5e-7, "1.5e-7"},
           Case{1e15, "1000000000000000.0"},
           Case{1e16, "1e16"},
           Case{1.2345e20, "1.2345e20"},
           Case{18446744073709551616.0, "1.8446744073709552e19"},
           Case{1e300, "1e300"},
           Case{5e-324, "5e-324"},
           Case{1.7976931348623157e308, "1.7976931348623157e308"},
       }) {
    EXPECT_EQ(float_text(c.value), c.text);
  }
}

}  // namespace
}  // namespace vellumark::records
