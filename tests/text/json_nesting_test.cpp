#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/deep_json.h"
#include "text/json_nesting.h"

namespace vellumark::text {
namespace {

using testing::deeply_nested_json;

TEST(JsonNesting, TheBoundCountsArraysAndObjectsOutsideStrings) {
  struct Case {
    std::string text;
    bool within;
  };
  const Case cases[] = {
      {deeply_nested_json(kOutsideJsonDepthLimit, false), true},
      {deeply_nested_json(kOutsideJsonDepthLimit + 1, false), false},
      {deeply_nested_json(kOutsideJsonDepthLimit, true), true},
      {deeply_nested_json(kOutsideJsonDepthLimit + 1, true), false},
      // Brackets in strings, escaped quotes included, are text.
      {"[\"" + std::string(2000, '[') + "\\\"" + std::string(2000, '{') + "\"]", true},
      // Depth, not count: siblings at one level never add up.
      {"[" + std::string(1200, ' ') +
           [] {
             std::string siblings;
             for (int i = 0; i < 600; ++i) siblings += i ? ",[]" : "[]";
             return siblings;
           }() +
           "]",
       true},
      {"not json at all", true},
      {"]]]]}}}}", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json_nesting_within(c.text), c.within) << c.text.substr(0, 40);
}

TEST(JsonNesting, TextTooDeepParsesAsADiscardedValueAndTheNextLineStillParses) {
  for (const std::string& line : testing::hostile_json_lines()) {
    EXPECT_TRUE(parse_outside_json<nlohmann::json>(line).is_discarded());
    EXPECT_TRUE(parse_outside_json<nlohmann::ordered_json>(line).is_discarded());
  }
  EXPECT_EQ(parse_outside_json<nlohmann::json>(R"({"type":"ping"})").at("type"), "ping");
  EXPECT_TRUE(parse_outside_json<nlohmann::json>("{oops").is_discarded());
}

}  // namespace
}  // namespace vellumark::text
