/*
 * Checks that a version number is picked out of free text and that a tool's version line is read
 * by running it. The reading tests write small scripts that print, fail or hang, and compare the
 * exact text that results.
 */
#include <gtest/gtest.h>

#include "git_command/tool_version.h"
#include "git_test_support.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// Text is taken token by token, and the first token with a usable major.minor wins. In "x2.5y 7.8"
// the leading letter is skipped and "y" ends the number, giving 2.5.0; in "v2.x 3.4" the first
// token has no minor part, so 3.4.0 follows.
TEST(ParseToolVersion, Table) {
  struct Case {
    std::string text;
    std::optional<ToolVersion> version;
  };
  // Parts fit 32 bits: 4294967295 is accepted, and one more rejects the token rather than wrapping
  // round.
  const Case cases[] = {
      {"git version 2.45.1.windows.1", ToolVersion{2, 45, 1}},
      {"git version 2.17", ToolVersion{2, 17, 0}},
      {"2.3.4.5", ToolVersion{2, 3, 4}},
      {"v1.2.3", ToolVersion{1, 2, 3}},
      {"1.0.0-beta", ToolVersion{1, 0, 0}},
      {"x2.5y 7.8", ToolVersion{2, 5, 0}},
      {"2", std::nullopt},
      {"2.", std::nullopt},
      {"2..3", std::nullopt},
      {"2.3.", std::nullopt},
      {"2.5.x", std::nullopt},
      {"2.3.4.", ToolVersion{2, 3, 4}},
      {"v2.x 3.4", ToolVersion{3, 4, 0}},
      {"99999999999.1 4.5", ToolVersion{4, 5, 0}},
      {"4294967295.4294967295.4294967295", ToolVersion{4294967295u, 4294967295u, 4294967295u}},
      {"4294967296.1", std::nullopt},
      {"2.3.99999999999.1", std::nullopt},
      {"1.2\xe3\x80\x80"
       "3.4",
       ToolVersion{1, 2, 0}},  // U+3000 separates tokens
      {"no digits here", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_tool_version(c.text), c.version) << c.text;
}

TEST(ReadToolVersion, FirstLineOrTheFixedFailures) {
  TempDir folder;
  struct Case {
    std::string script;
    std::expected<std::string, std::string> result;
  };
  std::string long_line(200, 'v');
  // Only the first line counts, trimmed and cut to 160 characters. On a failing status the message
  // quotes standard error if there is any.
  const Case cases[] = {
      {"echo '  git version 2.40.0  '; echo second", "git version 2.40.0"},
      {"echo " + long_line, std::string(160, 'v')},
      {"echo", std::unexpected("The executable returned no version.")},
      {"echo broken >&2; exit 1", std::unexpected("Version check failed: broken")},
      {"exit 2", std::unexpected("Version check failed.")},
  };
  int i = 0;
  for (const Case& c : cases) {
    auto tool = folder / ("tool" + std::to_string(i++));
    testing::write_script(tool, c.script + "\n");
    EXPECT_EQ(read_tool_version(tool.string(), 2000ms), c.result) << c.script;
  }

  auto slow = folder / "slow";
  // With exec the sleep takes over the script's process, so ending that process leaves no child
  // behind.
  testing::write_script(slow, "exec sleep 30\n");
  EXPECT_EQ(read_tool_version(slow.string(), 1000ms),
            std::unexpected("Version check for " + slow.string() + " timed out after 1 seconds."));

  std::string missing = (folder / "missing").string();
  auto not_started = read_tool_version(missing, 1000ms);
  ASSERT_FALSE(not_started);
  EXPECT_EQ(
      not_started.error(),
      "Could not run " + missing + " to read its version: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vellumark
