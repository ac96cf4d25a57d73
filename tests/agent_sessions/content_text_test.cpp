/*
 * Feeds tables of message contents to the readers of message text, tool result texts and path
 * attributes, and compares what comes back. A row holds its content as JSON source, which the loop
 * parses and also prints when a check fails. Content of an unexpected shape has to give an empty
 * result, not an error.
 */
#include "agent_sessions/content_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark::agent_sessions {
namespace {

using Json = nlohmann::json;
using Texts = std::vector<std::string>;

// The agents differ on the mixed list: Claude takes the parts whose type is "text" and gives
// "a\nc", while Codex goes by the text itself and gives "a\nb\nc". A line feed joins the pieces.
TEST(ContentText, EachAgentReadsItsOwnPartsAndOtherShapesGiveNothing) {
  struct Case {
    std::string content;
    std::string claude;
    std::string codex;
  };
  const std::vector<Case> cases{
      {R"("plain")", "plain", "plain"},
      {R"([{"type":"text","text":"a"},{"type":"tool_use","text":"b"},{"type":"text","text":"c"}])",
       "a\nc", "a\nb\nc"},
      // Codex takes "content" only when a part has no "text" at all.
      {R"([{"type":"input_text","content":"x"},{"text":7,"content":"y"},{"content":["z"]}])", "",
       "x"},
      {R"([{"type":"text","text":7},{"type":"text"}])", "", ""},
      {R"([])", "", ""},
      {R"({"text":"an object"})", "", ""},
      {R"(null)", "", ""},
  };
  for (const Case& c : cases) {
    const Json content = Json::parse(c.content);
    EXPECT_EQ(claude_content_text(content), c.claude) << c.content;
    EXPECT_EQ(codex_content_text(content), c.codex) << c.content;
  }
}

// Texts come back one by one and unjoined, so blanks around " a " survive and an empty text still
// counts as an entry.
TEST(ContentText, ToolResultTextsAreTheStringTextsOfTextParts) {
  struct Case {
    std::string items;
    Texts texts;
  };
  const std::vector<Case> cases{
      {R"([{"type":"tool_use","id":"t"},{"type":"text","text":5}])", {}},
      {R"([{"type":"text","text":" a "},{"type":"image"},{"type":"text","text":""}])", {" a ", ""}},
      {R"("text")", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract_message_text(Json::parse(c.items)), c.texts) << c.items;
  }
}

// The part's type plays no role here, and equal paths are kept: " /a.png " and "/a.png" give two
// entries. A value of blanks gives none.
TEST(ContentText, PathAttributesAreTrimmedValuesUpToTheNextQuote) {
  struct Case {
    std::string content;
    Texts paths;
  };
  const std::vector<Case> cases{
      {R"([{"type":"text","text":"<image path=\"C:\\tmp\\a.png\"> <image path=\"  \">"}])",
       {"C:\\tmp\\a.png"}},
      {R"([{"text":"path=\" /a.png \" path=\"/a.png\""},{"text":"path=\"/b.png\""}])",
       {"/a.png", "/a.png", "/b.png"}},
      {R"([{"text":"path=\"a\\\"b\""}])", {"a\\"}},  // no unescaping: \" ends the value
      {R"([{"text":"path=\"never closed"},{"text":7},{"other":"path=\"x\""}])", {}},
      {R"("path=\"/a.png\"")", {}},  // only a content list is read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract_quoted_path_attribute(Json::parse(c.content)), c.paths) << c.content;
  }
}

}  // namespace
}  // namespace vellumark::agent_sessions
