#include "claude/claude_model_list.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "claude/claude_tools_fixture.h"

namespace vellumark::claude {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// A model catalog file of Claude Code's cache.
std::string catalog(const std::string& fetched_at, const std::string& models,
                    const std::string& surface = "cc") {
  // Both fetched_at and models go in as raw JSON, so a case can pass a fraction or a quoted string
  // as the time. models is a comma-separated run of objects without the brackets around it.
  // Doubled braces are literal braces to fmt.
  return fmt::format(
      R"({{"fetchedAt":{},"catalog":{{"surface":"{}","config":{{"models":[{}]}}}}}})", fetched_at,
      surface, models);
}

// Generous for a run that ends, short for one that never does.
const ClaudeModelQueryLimits kLimits{30s, 30s};
// Just one of the two runs gets the short limit here, so a timeout can be pinned on the version
// run or on the help run.
const ClaudeModelQueryLimits kShortVersionRun{300ms, 30s};
const ClaudeModelQueryLimits kShortHelpRun{30s, 300ms};

// Signal 0 sends nothing and just looks the pid up. A child that has exited but was not waited for
// still counts as existing, so a true result also needs the child to have been reaped.
bool process_gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(ClaudeModelHelp, QuotedNamesOfTheModelOption) {
  struct Case {
    std::string help;
    Texts names;
  };
  // The capital in 'claude-Opus-4' and the dot in 'claude-opus-4.1' get them refused, and 'opus-4'
  // fails because a digit or dash needs the claude- prefix. In "it's 'sonnet'" the apostrophe of
  // "it's" opens a refused text whose closing apostrophe then opens 'sonnet'. A blank line does
  // not end the option's description but the next option does, so the names under --fallback-model
  // stay out.
  const std::vector<Case> cases{
      {"  --model <model>  An alias ('sonnet' or 'opus') or a name ('claude-sonnet-4-5').",
       {"sonnet", "opus", "claude-sonnet-4-5"}},
      // A refused text does not swallow the accepted one after it: its closing apostrophe opens
      // the next quoted text.
      {"  --model <m>  'Sonnet' 'opus' 'two words' 'haiku'", {"opus", "haiku"}},
      {"  --model <m>  'opus' or 'opus' again", {"opus"}},
      {"  --model <m>  'claude-Opus-4' 'claude-opus-4.1' 'claude-' 'claude' 'claude-4x'",
       {"claude-", "claude", "claude-4x"}},
      {"  --model <m>  'opus-4' '' 'x1' 'claude-sonnet'", {"claude-sonnet"}},
      {"  --model <m>  it's 'sonnet'", {"sonnet"}},
      {"  --model <m>  Provide an alias\n"
       "               for the latest model (e.g. 'sonnet')\n"
       "\n"
       "               or a full name ('claude-opus-4-1').\n"
       "  --fallback-model <m>  Enable fallback to 'haiku'\n"
       "               'opus'",
       {"sonnet", "claude-opus-4-1"}},
      {"Options:\r\n  -m, --model=<m>  'opus'\r\n  -h, --help  'help'\r\n", {"opus"}},
      {"Usage: claude 'sonnet'\n  --print  'opus'\n  --models-dir 'haiku'", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(help_text_model_names(c.help), c.names) << c.help;
}

class ClaudeModelCatalogFolder : public testing::ClaudeToolsTest {
 protected:
  fs::path folder() const { return claude_config() / "cache" / "model-catalog"; }
  // Creates the folder on each call because the catalog cases delete it between rounds.
  void file(const std::string& name, const std::string& text) const {
    fs::create_directories(folder());
    testing::write_file(folder() / name, text);
  }
};

TEST_F(ClaudeModelCatalogFolder, TheNewestUsableCatalogOfClaudeCodesSurfaceWins) {
  struct Case {
    const char* title;
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<Texts> models;
  };
  // The search is made for version 2.1.14, so a model that needs 9.0 is dropped; its catalog is
  // then left without models and the older one at 100 answers. In the equal-times case b.json is
  // written first and a.json still wins, so neither writing order nor directory order decides.
  const std::vector<Case> cases{
      {"greater fetchedAt wins",
       {{"a.json", catalog("100", R"({"id":"claude-old"})")},
        {"b.json", catalog("200", R"({"id":"claude-new"},{"id":"claude-two"})")},
        {"c.json", catalog("150", R"({"id":"claude-middle"})")}},
       Texts{"claude-new", "claude-two"}},
      {"another surface, a negative or fractional time never wins",
       {{"a.json", catalog("100", R"({"id":"claude-kept"})")},
        {"b.json", catalog("900", R"({"id":"claude-web"})", "web")},
        {"c.json", catalog("-5", R"({"id":"claude-negative"})")},
        {"d.json", catalog("300.5", R"({"id":"claude-fraction"})")},
        {"e.json", catalog("\"400\"", R"({"id":"claude-text"})")}},
       Texts{"claude-kept"}},
      {"an empty list does not stop the search",
       {{"a.json", catalog("100", R"({"id":"claude-kept"})")},
        {"b.json", catalog("200", R"({"id":"claude-x","min_claude_code_version":"9.0"})")}},
       Texts{"claude-kept"}},
      {"only .json files that are JSON count",
       {{"a.json", "{not json"},
        {"b.txt", catalog("900", R"({"id":"claude-text-file"})")},
        {"c.json", catalog("5", R"({"id":"claude-kept"})")}},
       Texts{"claude-kept"}},
      {"equal times: the first by name stays",
       {{"b.json", catalog("7", R"({"id":"claude-b"})")},
        {"a.json", catalog("7", R"({"id":"claude-a"})")}},
       Texts{"claude-a"}},
      {"nothing qualifies", {{"a.json", catalog("1", R"({"id":"sonnet"})")}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Files left from an earlier case would take part in the next one: b.json of the equal-times
    // case would give the last case claude-b instead of nullopt.
    fs::remove_all(folder());
    for (const auto& [name, text] : c.files) file(name, text);
    EXPECT_EQ(newest_catalog_models(folder(), "2.1.14"), c.models) << c.title;
  }
  fs::remove_all(folder());
  EXPECT_EQ(newest_catalog_models(folder(), "2.1.14"), std::nullopt) << "no folder";
}

TEST_F(ClaudeModelCatalogFolder, TheFolderComesFromClaudeConfigDirElseTheHome) {
  EXPECT_EQ(claude_model_catalog_folder(), folder());
  {
    testing::ScopedEnvironment unset("CLAUDE_CONFIG_DIR", std::nullopt);
    EXPECT_EQ(claude_model_catalog_folder(), home_ / ".claude" / "cache" / "model-catalog");
  }
  {
    // With HOME gone as well there is no base for the path, so the answer is nullopt and not a
    // path relative to the current folder.
    testing::ScopedEnvironment empty("CLAUDE_CONFIG_DIR", "");
    testing::ScopedEnvironment no_home("HOME", std::nullopt);
    EXPECT_EQ(claude_model_catalog_folder(), std::nullopt);
  }
}

TEST_F(ClaudeModelCatalogFolder, ACatalogAnswersWithoutRunningHelp) {
  file("models.json",
       catalog("10", R"({"id":"claude-opus-4-1"},)"
                     R"({"id":"claude-next","min_claude_code_version":"2.2.0"},)"
                     R"({"id":"claude-sonnet-4-5","min_claude_code_version":"2.1.9"})"));
  EXPECT_EQ(query_claude_models_work("", kLimits), (Texts{"claude-opus-4-1", "claude-sonnet-4-5"}));
  EXPECT_EQ(claude_.calls(), (std::vector<Texts>{{"--version"}}));
}

TEST_F(ClaudeModelCatalogFolder, WithoutACatalogTheHelpTextDecides) {
  EXPECT_EQ(query_claude_models_work(claude_.program().string(), kLimits),
            (Texts{"sonnet", "opus", "claude-sonnet-4-5-20250929"}));
  EXPECT_EQ(claude_.calls(), (std::vector<Texts>{{"--version"}, {"--help"}}));
}

TEST_F(ClaudeModelCatalogFolder, AFailedVersionRunSkipsTheCatalog) {
  file("models.json", catalog("10", R"({"id":"claude-opus-4-1"})"));
  // Without a version the minimum versions cannot be judged, so the catalog is passed over even
  // though its one model asks for none.
  claude_.script(testing::ClaudeScenario().set("versionExit", 1));
  EXPECT_EQ(query_claude_models_work("", kLimits),
            (Texts{"sonnet", "opus", "claude-sonnet-4-5-20250929"}));
}

TEST_F(ClaudeModelCatalogFolder, HelpOnStandardErrorCountsAndItsExitCodeDoesNot) {
  // The option appears on standard error alone, next to a standard output that lacks it, so this
  // passes only if both streams are searched.
  claude_.script(testing::ClaudeScenario()
                     .set("help", "Usage: claude\n")
                     .set("helpStderr", "  --model <m>  'opus'\n")
                     .set("helpExit", 3));
  EXPECT_EQ(query_claude_models_work("", kLimits), (Texts{"opus"}));
  claude_.script(testing::ClaudeScenario().set("help", "  --print  'opus'\n"));
  EXPECT_EQ(query_claude_models_work("", kLimits), Texts{});
}

TEST_F(ClaudeModelCatalogFolder, NoClaudeGivesAnEmptyListAndRunsNothing) {
  // Covers a search that finds nothing and a given path with no file behind it. Both give an empty
  // list, not an error.
  search({});
  EXPECT_EQ(query_claude_models_work("", kLimits), Texts{});
  EXPECT_EQ(query_claude_models_work((home_ / "missing").string(), kLimits), Texts{});
  EXPECT_TRUE(claude_.calls().empty());
}

TEST_F(ClaudeModelCatalogFolder, RunsThatNeverEndAreEndedAtTheirLimit) {
  file("models.json", catalog("10", R"({"id":"claude-opus-4-1"})"));
  claude_.script(testing::ClaudeScenario().hang({"--version"}));
  EXPECT_EQ(query_claude_models_work("", kShortVersionRun),
            (Texts{"sonnet", "opus", "claude-sonnet-4-5-20250929"}))
      << "a version run that never ends leaves the help text to decide";

  claude_.script(testing::ClaudeScenario().hang({"--help"}));
  // The version run succeeds again under the new script, so the catalog has to go or it would
  // answer before the hanging help run is reached.
  fs::remove_all(folder());
  EXPECT_EQ(query_claude_models_work("", kShortHelpRun), Texts{});
  // Checked after the queries have returned: by then no recorded run may have left a process
  // behind, whether it was cut off or ended by itself.
  for (const testing::ClaudeCall& call : claude_.call_records()) {
    EXPECT_TRUE(process_gone(call.pid)) << call.argv.front();
  }
}

}  // namespace
}  // namespace vellumark::claude
