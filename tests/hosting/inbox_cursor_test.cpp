/*
 * Checks the text form of the inbox search cursor in both directions. The first test writes
 * cursors out and parses one back; the second runs a table of texts through the parser and expects
 * a cursor or one fixed error. Both lean on the same constant text of a cursor that has not
 * started yet.
 */
#include "hosting/inbox_cursor.h"

#include <gtest/gtest.h>

namespace vellumark::hosting {
namespace {

// Compared as a whole string, so member order and spacing count as well as the values.
const std::string kFresh =
    R"({"authored":{"after":null,"done":false},"assigned":{"after":null,"done":false},)"
    R"("review":{"after":null,"done":false},"involved":{"after":null,"done":false},)"
    R"("all":{"after":null,"done":false}})";

TEST(InboxCursorTest, TheWrittenTextReadsBackAsTheSameCursor) {
  EXPECT_EQ(inbox_search_cursor_text(InboxSearchCursor{}), kFresh);
  InboxSearchCursor cursor;
  cursor.authored = {"Y3Vyc29yOjI=", true};
  // The quote inside the value has to be escaped on writing and unescaped on reading for the round
  // trip to hold.
  cursor.review.after = "abc\"d";
  std::string text = inbox_search_cursor_text(cursor);
  EXPECT_TRUE(text.starts_with(R"({"authored":{"after":"Y3Vyc29yOjI=","done":true},)")) << text;
  EXPECT_EQ(parse_inbox_search_cursor_text(text), cursor);
}

TEST(InboxCursorTest, OnlyTheExactShapeIsAccepted) {
  const std::string role = R"({"after":null,"done":false})";
  // Builds an object with four roles and no `all`; extra goes in before the closing brace and so
  // must bring its own leading comma.
  auto four = [&](const std::string& extra) {
    return R"({"authored":)" + role + R"(,"assigned":)" + role + R"(,"review":)" + role +
           R"(,"involved":)" + role + extra + "}";
  };
  const struct {
    std::string name;
    std::string text;
    bool accepted;
  } cases[] = {
      {"the fresh cursor", kFresh, true},
      {"without all", four(""), true},
      {"a role with done only", four(R"(,"all":{"done":true})"), true},
      {"five arrays", R"([[null,false],[null,false],[null,false],[null,false],[null,false]])",
       true},
      {"four arrays", R"([[null,false],[null,false],[null,false],["c",true]])", true},
      {"an extra member", four(R"(,"other":)" + role), false},
      {"an extra role member", four(R"(,"all":{"after":null,"done":false,"x":1})"), false},
      {"a member twice", four(R"(,"review":)" + role), false},
      {"without authored",
       R"({"assigned":)" + role + R"(,"review":)" + role + R"(,"involved":)" + role + "}", false},
      {"a role with after only", four(R"(,"all":{"after":null})"), false},
      {"text after the value", kFresh + "x", false},
      {"blanks around the value", " \n" + kFresh + "\t", true},
      {"the empty text", "", false},
      {"three arrays", R"([[null,false],[null,false],[null,false]])", false},
      {"a role array of three", R"([[null,false,1],[null,false],[null,false],[null,false]])",
       false},
      {"a numeric after", four(R"(,"all":{"after":1,"done":true})"), false},
      {"a text", R"("cursor")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cursor = parse_inbox_search_cursor_text(c.text);
    if (c.accepted) {
      EXPECT_TRUE(cursor.has_value());
    } else {
      // Refused texts share one error, so the result does not tell a wrong member from text that
      // is not a cursor at all.
      EXPECT_EQ(cursor, std::unexpected(std::string(kUnsupportedCursor)));
    }
  }
  // A missing `all` search starts afresh.
  EXPECT_EQ(parse_inbox_search_cursor_text(four(""))->all, InboxRoleCursor{});
}

}  // namespace
}  // namespace vellumark::hosting
