/*
 * Checks how a user message becomes either a short preview or nothing, the latter when the text
 * was put there by a tool and not typed by the user. A second table covers the test for quoted
 * transcript lines such as "[12] user: hello", which also decides some rows of the first table.
 * Both tables pair near misses with real matches, so loosening or tightening a rule shows up in a
 * row.
 */
#include "agent_sessions/injected_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark::agent_sessions {
namespace {

// Repeats whole pieces, so a two-byte character such as é counts once per repeat.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.append(piece);
  return text;
}

TEST(InjectedContext, UserPromptsGetPreviewsAndInjectedTextNone) {
  struct Case {
    std::string text;
    std::optional<std::string> preview;
  };
  // A preview holds at most 96 characters: 96 stay as they are, while 97 are cut to 96 and get an
  // ellipsis. Runs of blanks, the wide blank U+3000 included, become one space. The C1 row splits
  // its literal because "b" is a hex digit and would otherwise be read as part of the \x85 escape.
  const std::vector<Case> cases{
      {"[Request interrupted by user]", std::nullopt},
      {"[Request interrupted by user for tool use]", std::nullopt},
      {"[message from user] fix the build", "fix the build"},
      {"[ USER ]   fix it", "fix it"},
      {"[message from user]", std::nullopt},  // nothing left after the tag
      {"[wip] fix the build", "[wip] fix the build"},
      {"[Non-User note] refresh", std::nullopt},
      {"[not user input] x", std::nullopt},
      {"[Mode switch] plan", std::nullopt},
      {"<environment_context>\n<cwd>/w</cwd>", std::nullopt},
      {" \n<environment_context>", std::nullopt},  // controls and leading blanks go first
      {"Fix  the\ttypo", "Fix thetypo"},           // the tab is removed, not replaced
      {"a\xc2\x85"
       "b",
       "ab"},  // a C1 control too
      {"  one\u3000two  ", "one two"},
      {repeated("x", 100), repeated("x", 96) + "…"},
      {repeated("x", 96), repeated("x", 96)},
      {repeated("é", 97), repeated("é", 96) + "…"},  // characters, not bytes
      {"[12] user: hello", std::nullopt},
      {"[12a] user: hello", "[12a] user: hello"},
      {"[] user: hello", "[] user: hello"},
      {"you are codex", "you are codex"},  // prefixes compare case-sensitively
      {"You are Codex, a coding agent", std::nullopt},
      {"<turn_aborted>", std::nullopt},
      {"## Memory\nfacts", std::nullopt},
      {"The following is the Codex agent history of", std::nullopt},
      {"<permissions instructions> on", std::nullopt},
      {">>> TRANSCRIPT", std::nullopt},
      {"## Skills", std::nullopt},
      {"Hello memory agent, note", std::nullopt},
      {"<recommended_plugins>", std::nullopt},
      {"You are a Claude-Mem observer", std::nullopt},
      {"# AGENTS.md instructions for /w", std::nullopt},
      {"Your previous response had no visible output.", std::nullopt},
      {"[Your previous response had no visible output]", std::nullopt},
      {"# Context from my IDE setup:\n## Open tabs", std::nullopt},
      {"<ide_opened_file>a.txt</ide_opened_file>", std::nullopt},
      {"<observed_from_primary_session>", std::nullopt},
      {"<system-reminder>remember</system-reminder>", std::nullopt},
      {"", std::nullopt},
      {" \t\n ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_injected_user_context(c.text), c.preview) << c.text;
  }
}

// The five bytes are counted after the bracket and its blank: "user:" has exactly five, and "tool"
// has four and fails. "toolbox" is long enough but fails because "tool" needs a blank after it.
TEST(InjectedContext, QuotedTranscriptLinesNeedDigitsASpeakerAndFiveBytes) {
  struct Case {
    std::string_view text;
    bool quoted;
  };
  const std::vector<Case> cases{
      {"[12] user: hello", true}, {"[0] assistant: ok", true}, {"[3] system:", true},
      {"[3] tool run", true},     {"[3] tool", false},         {"[3] toolbox", false},
      {"[12a] user: hi", false},  {"[] user: hi", false},      {"[1]user: hi", false},
      {"12] user: hi", false},    {"[1] User: hi", false},     {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_transcript_line_prefix(c.text), c.quoted) << c.text;
  }
}

}  // namespace
}  // namespace vellumark::agent_sessions
