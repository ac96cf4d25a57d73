/*
 * Pins down how fields of GitHub's JSON answers are read: required numbers and texts, optional and
 * nullable texts, and lists of messages. Bad values come back as an error text, an empty optional
 * or a skipped item, depending on the reader.
 */
#include "hosting/gh_json_fields.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

using Json = nlohmann::json;

TEST(GhJsonFieldsTest, NumbersMustBeNonNegativeIntegers) {
  const std::string missing = "GitHub workflow was missing id.";
  struct Case {
    std::string object;
    std::expected<std::uint64_t, std::string> read;
  };
  // The largest accepted value is 2^64 − 1, the top of the return type. Nothing is converted: 1.5
  // is not rounded and "7" is not parsed. An array in place of the object gives the same error as
  // a missing field.
  const std::vector<Case> cases{
      {R"({"id":7})", 7},
      {R"({"id":0})", 0},
      {R"({"id":18446744073709551615})", 18446744073709551615ULL},
      {R"({"id":-1})", std::unexpected(missing)},
      {R"({"id":1.5})", std::unexpected(missing)},
      {R"({"id":"7"})", std::unexpected(missing)},
      {R"({"id":null})", std::unexpected(missing)},
      {R"({})", std::unexpected(missing)},
      {R"([7])", std::unexpected(missing)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(require_u64_field(Json::parse(c.object), "id", "workflow"), c.read);
  }
}

TEST(GhJsonFieldsTest, TextReadersTellAbsentNullAndOtherValuesApart) {
  Json object = Json::parse(R"({"empty":"","text":"x","null":null,"number":1})");
  EXPECT_EQ(require_string_field(object, "empty", "run"), "");
  // The last word of the message is the field's name, which here happens to be "null".
  EXPECT_EQ(require_string_field(object, "null", "run"),
            std::unexpected(std::string("GitHub run was missing null.")));
  EXPECT_EQ(optional_string_field(object, "text"), "x");
  // The optional reader treats a wrong type like an absent field, without an error.
  EXPECT_EQ(optional_string_field(object, "number"), std::nullopt);
  EXPECT_EQ(optional_string_field(object, "absent"), std::nullopt);
  using Nullable = std::expected<std::optional<std::string>, std::string>;
  // Here null is a valid answer, an empty optional inside a success, whereas an absent field or a
  // number is an error.
  EXPECT_EQ(nullable_string_field(object, "null"), Nullable(std::nullopt));
  EXPECT_EQ(nullable_string_field(object, "text"), Nullable("x"));
  EXPECT_EQ(nullable_string_field(object, "absent"),
            std::unexpected(std::string("GitHub returned unexpected absent.")));
  EXPECT_EQ(nullable_string_field(object, "number"),
            std::unexpected(std::string("GitHub returned unexpected number.")));
}

TEST(GhJsonFieldsTest, MessagesAreTheTextMessagesOfTheItemsInOrder) {
  struct Case {
    std::string items;
    std::vector<std::string> messages;
  };
  // Items without a text message are skipped, but an empty text is kept as "". A value that is no
  // list yields no messages at all.
  const std::vector<Case> cases{
      {R"([{"message":"A"},{"message":"B"}])", {"A", "B"}},
      {R"([{"code":1},{"message":7},"message",{"message":""},{"message":"C","path":["x"]}])",
       {"", "C"}},
      {R"([])", {}},
      {R"({"message":"not a list"})", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_json_message_field(Json::parse(c.items)), c.messages) << c.items;
  }
}

}  // namespace
}  // namespace vellumark::hosting
