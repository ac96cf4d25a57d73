/*
 * Tests the reading of dotted version numbers, the filtering of a JSON model catalog by the
 * installed version, and the picking of the model option's lines out of a help text. Each test
 * runs a table of inputs, and unusable input gives no version or an empty list rather than an
 * error.
 */
#include "agent_sessions/claude_model_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/deep_json.h"

namespace vellumark::agent_sessions {
namespace {

using Texts = std::vector<std::string>;
using Version = std::optional<std::vector<std::uint32_t>>;

// A piece may reach 4294967295; one more gives no version instead of wrapping round. A leading
// plus is accepted, but an empty piece, a space or a suffix spoils the whole text.
TEST(ClaudeModelCatalog, DottedVersionsAreUnsigned32BitPieces) {
  struct Case {
    std::string_view text;
    Version version;
  };
  const std::vector<Case> cases{
      {"2.1.0", std::vector<std::uint32_t>{2, 1, 0}},
      {"+3.4294967295", std::vector<std::uint32_t>{3, 4294967295u}},
      {"7", std::vector<std::uint32_t>{7}},
      {"2.1.0-beta", std::nullopt},
      {"2.x", std::nullopt},
      {"4294967296", std::nullopt},
      {"2..1", std::nullopt},
      {"2.1.", std::nullopt},
      {" 2.1", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dotted_version(c.text), c.version) << c.text;
  // A list that is the start of another is the smaller one, so 2.1 is below 2.1.0. Pieces compare
  // as numbers: 9 is below 10.
  EXPECT_LT(*parse_dotted_version("2.1"), *parse_dotted_version("2.1.0"));
  EXPECT_LT(*parse_dotted_version("2.9"), *parse_dotted_version("2.10"));
}

// At 2.5.1 claude-b waits for 3.0, and the second claude-a is dropped as a repeat. "sonnet",
// "Claude-d" and the numeric id never qualify.
TEST(ClaudeModelCatalog, ModelsNeedThePrefixAReachedMinimumAndNoRepeat) {
  const std::string catalog = R"({"catalog":{"surface":"cc","config":{"models":[
      {"id":"claude-a","min_claude_code_version":"2.0.0"},{"id":"sonnet"},
      {"id":"claude-b","min_claude_code_version":"3.0"},{"id":"claude-a"},
      {"id":"claude-c","min_claude_code_version":7},{"id":"Claude-d"},{"id":5}]}}})";
  struct Case {
    std::string catalog;
    std::string_view installed;
    Texts models;
  };
  // A minimum of 2.1.0 is not reached by 2.1, while the reverse passes. A minimum that cannot be
  // read, such as 2.x, blocks its model even at version 9.
  const std::vector<Case> cases{
      {R"({"catalog":{"config":{"models":[{"id":"claude-a","min_claude_code_version":"2.0.0"},)"
       R"({"id":"sonnet"},{"id":"claude-b","min_claude_code_version":"3.0"},{"id":"claude-a"}]}}})",
       "2.5.1",
       {"claude-a"}},
      {catalog, "2.5.1", {"claude-a", "claude-c"}},  // a minimum that is no string is no check
      {catalog, "3.0", {"claude-a", "claude-b", "claude-c"}},
      // No installed version: only the entries without a minimum text, so the second claude-a.
      {catalog, "", {"claude-a", "claude-c"}},
      {R"({"catalog":{"config":{"models":[{"id":"claude-x","min_claude_code_version":"2.1.0"}]}}})",
       "2.1",
       {}},
      {R"({"catalog":{"config":{"models":[{"id":"claude-x","min_claude_code_version":"2.1"}]}}})",
       "2.1.0",
       {"claude-x"}},
      {R"({"catalog":{"config":{"models":[{"id":"claude-x","min_claude_code_version":"2.x"}]}}})",
       "9",
       {}},
      {"not json", "2.0", {}},
      {testing::deeply_nested_json(testing::kHostileJsonDepth, false), "2.0", {}},
      {testing::deeply_nested_json(testing::kHostileJsonDepth, true), "2.0", {}},
      {R"({"catalog":{"config":{"models":{"id":"claude-a"}}}})", "2.0", {}},
      {R"({"catalog":{"models":[{"id":"claude-a"}]}})", "2.0", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_claude_model_catalog(c.catalog, c.installed), c.models)
        << c.catalog << " at " << c.installed;
  }
}

// The blank line before the next option stays in the block. A dash followed by a space is a
// bullet, not an option, so it does not end the block. A line that begins with "Model:" can start
// one too.
TEST(ClaudeModelCatalog, TheModelOptionsBlockEndsAtTheNextOption) {
  struct Case {
    std::vector<std::string_view> lines;
    Texts block;
  };
  const std::vector<Case> cases{
      {{"  --model <model>   Model for the session. Provide an alias",
        "                    for the latest model (e.g. 'sonnet')",
        "                    or a full name ('claude-sonnet-4').", "",
        "  --fallback-model <model>  Enable fallback", "  more"},
       {"  --model <model>   Model for the session. Provide an alias",
        "                    for the latest model (e.g. 'sonnet')",
        "                    or a full name ('claude-sonnet-4').", ""}},
      {{"  -m, --model=<name>  the model", "  - a bullet that --model names"},
       {"  -m, --model=<name>  the model", "  - a bullet that --model names"}},
      {{"  --print  not the model option", "  x"}, {}},
      {{"Model: 'sonnet'"}, {"Model: 'sonnet'"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_model_option_help_lines(c.lines), c.block) << c.lines.size();
  }
}

}  // namespace
}  // namespace vellumark::agent_sessions
