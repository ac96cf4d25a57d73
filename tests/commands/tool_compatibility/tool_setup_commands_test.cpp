#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "commands/onboarding/onboarding_commands.h"
#include "commands/tool_compatibility/tool_compatibility_commands.h"
#include "git_command/version_gate.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::StandInTools;

// An empty executablePath means that no path was chosen for the agent, which is still a valid
// setting.
const json kAgentsOn = {{"claude", {{"enabled", true}, {"executablePath", ""}}},
                        {"codex", {{"enabled", true}, {"executablePath", ""}}}};

class ToolSetupCommands : public StandInTools {
 protected:
  ToolSetupCommands() {
    // Handlers of both modules go into one list, because a path saved by an onboarding command
    // must show in the answers of the compatibility commands. They are moved out of the list each
    // module returns.
    for (auto module : {onboarding_commands, tool_compatibility_commands}) {
      for (CommandHandler& handler : module()) handlers_.push_back(std::move(handler));
    }
  }
  std::expected<json, std::string> call(std::string_view name,
                                        const json& arguments = json::object()) {
    // Arguments and replies pass through JSON text, so the handler's own parsing is tested too. A
    // refusal comes back as its message, not as a failed assertion.
    auto outcome = testing::call_handler(handlers_, name, arguments.dump());
    if (!outcome) return std::unexpected(outcome.error());
    return json::parse(*outcome);
  }
  std::expected<json, std::string> set_path(std::string_view tool, std::string_view path) {
    return call("set_setup_tool_path", {{"tool", tool}, {"path", path}});
  }
  static fs::path onboarding_file() { return settings_folder() / "onboarding.json"; }

  std::vector<CommandHandler> handlers_;
};

TEST_F(ToolSetupCommands, SetSetupToolPathAcceptsOnlyFullPathsOfExecutables) {
  fs::path gh = versioned("gh", "gh version 2.40.0");
  testing::write_file(folder_ / "plain", "not a program\n");
  fs::path before = fs::current_path();
  // The relative row is judged against the working folder, so this is set to a known place. It
  // belongs to the whole process and is put back at the end.
  fs::current_path(folder_.path());
  const std::string refusal = "Choose an existing executable using its full path";
  const struct {
    std::string tool, path;
    // Holds three cases: an error is the expected refusal, an empty optional means the choice is
    // cleared, and a string is the path to be stored.
    std::expected<std::optional<std::string>, std::string> gh_path;
  } cases[] = {
      {"gh", "  " + gh.string() + "\t", gh.string()},
      {"gh", "bin/gh", std::unexpected(refusal)},
      {"gh", bin().string(), std::unexpected(refusal)},
      {"gh", (folder_ / "plain").string(), std::unexpected(refusal)},
      {"gh", (folder_ / "missing").string(), std::unexpected(refusal)},
      {"Git", gh.string(), std::unexpected("Unsupported tool")},
      {"ssh", "  ", std::unexpected("Unsupported tool")},
      {"ssh", "relative", std::unexpected(refusal)},
      {"gh", " ", std::nullopt},
  };
  // The rows build on each other: the first stores a path with the surrounding blanks trimmed off,
  // and the last clears it with a blank one. The ssh rows show the order of the checks: "relative"
  // is refused for its path before the tool name matters, while a blank path skips that check and
  // reaches "Unsupported tool".
  for (const auto& row : cases) {
    auto state = set_path(row.tool, row.path);
    if (!row.gh_path) {
      EXPECT_EQ(state, std::unexpected(row.gh_path.error())) << row.tool << " " << row.path;
      continue;
    }
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ((*state)["ghPath"], row.gh_path.value() ? json(*row.gh_path.value()) : json(nullptr));
    EXPECT_EQ(configured_gh_path(), row.gh_path.value());
  }
  fs::current_path(before);
}

TEST_F(ToolSetupCommands, ASavedGitIsCheckedByTheNextGitCommandAndASavedGhChangesNothingElse) {
  // Fills the git check and adds one capability record, so that there is something for a saved git
  // to clear.
  ASSERT_TRUE(resolve_checked_git_executable());
  record_tool_capability("git", "/usr/bin/git", "git_untrack_paths", "supported", "seen");
  std::uint64_t generation = tool_configuration_generation();
  const struct {
    std::string tool;
    bool forgets;
  } cases[] = {{"gh", false}, {"git", true}};
  // gh has to come first: saving git clears the check and the records, and the gh row expects to
  // find both still there. The generation stays the same after gh and is one higher after git.
  for (const auto& row : cases) {
    fs::path program = row.tool == "git" ? fs::path("/usr/bin/git") : versioned("gh", "gh 2.0.0");
    auto state = set_path(row.tool, program.string());
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ((*state)[row.tool + "Path"], program.string());
    EXPECT_EQ(git_startup_check().has_value(), !row.forgets) << row.tool;
    EXPECT_EQ(tool_capability_records().empty(), row.forgets) << row.tool;
    EXPECT_EQ(tool_configuration_generation(), generation + (row.forgets ? 1 : 0)) << row.tool;
  }
  auto report = call("query_tool_compatibility", {{"settings", kAgentsOn}});
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)[0]["path"], "/usr/bin/git") << "the report already names the saved git";
}

TEST_F(ToolSetupCommands, AFailedSaveLeavesMemoryAndFileAsTheyWere) {
  fs::path gh = versioned("gh", "gh version 2.40.0");
  ASSERT_TRUE(set_path("gh", gh.string()));
  std::string saved = testing::read_file(onboarding_file());
  fs::path aside = settings_folder().string() + ".aside";
  // With a plain file in the folder's place, the save has nowhere to write. The stored file stays
  // untouched under the other name, so it can be compared afterwards.
  fs::rename(settings_folder(), aside);
  testing::write_file(settings_folder(), "a file where the folder was\n");
  auto refused = set_path("gh", "");
  // The folder is put back before the assertions, because a failing ASSERT leaves the test at
  // once.
  fs::remove(settings_folder());
  fs::rename(aside, settings_folder());
  ASSERT_FALSE(refused);
  EXPECT_EQ(configured_gh_path(), gh.string());
  EXPECT_EQ(testing::read_file(onboarding_file()), saved);
}

TEST_F(ToolSetupCommands, GithubCliAvailabilityFollowsTheConfiguredPath) {
  EXPECT_EQ(call("github_cli_available"), json(false));
  fs::path gh = versioned("gh", "gh version 2.40.0");
  EXPECT_EQ(call("github_cli_available"), json(true));
  fs::path chosen = bin() / "chosen-gh";
  // A copy under another name keeps the first gh in place, so removing the chosen one leaves a
  // working gh that the answer must ignore.
  fs::copy_file(gh, chosen);
  ASSERT_TRUE(set_path("gh", chosen.string()));
  fs::remove(chosen);
  EXPECT_EQ(call("github_cli_available"), json(false)) << "no fall-back to the gh on the path";
}

TEST_F(ToolSetupCommands, TheReportsJsonForm) {
  versioned("gh", "gh version 2.40.0");
  // Settings are given here in array form, enabled first and path second, and a null refresh is
  // accepted. The four rows come in the order git, claude, codex, gh.
  auto report = call(
      "query_tool_compatibility",
      {{"settings", {{"claude", {false, "claude"}}, {"codex", {true, ""}}}}, {"refresh", nullptr}});
  ASSERT_TRUE(report) << report.error();
  ASSERT_EQ(report->size(), 4u);
  // Takes the raw text because call parses into a type that sorts its keys. The ordered parser
  // keeps them as the handler wrote them.
  auto text = testing::call_handler(handlers_, "query_tool_compatibility",
                                    json({{"settings", kAgentsOn}}).dump());
  ASSERT_TRUE(text);
  std::vector<std::string> keys;
  nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(*text);
  for (const auto& [key, value] : ordered[3].items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"tool", "label", "status", "path", "version", "message",
                                            "capabilities"}));
  EXPECT_EQ((*report)[1]["status"], "disabled");
  // A disabled tool gets no path, even though its settings name one.
  EXPECT_EQ((*report)[1]["path"], nullptr);
  EXPECT_EQ((*report)[2]["status"], "missing");
  EXPECT_EQ((*report)[3]["version"], "gh version 2.40.0");
  EXPECT_EQ((*report)[3]["capabilities"][2],
            json({{"id", "gh_auth_status"},
                  {"label", "github.com authentication status"},
                  {"status", "unverified"},
                  {"detail",
                   "Authentication status not yet checked. Use Check GitHub CLI "
                   "authentication to verify it."}}));
}

TEST_F(ToolSetupCommands, SettingsAreReadInObjectAndArrayFormsAndRefusedOtherwise) {
  // The outer object and each agent may be written as an object or as an array by position, also
  // mixed, and an unknown extra key is ignored.
  const json accepted[] = {
      kAgentsOn,
      {{"claude", {true, ""}}, {"codex", {false, "codex"}}},
      json::array({json::array({true, ""}), {{"enabled", false}, {"executablePath", ""}}}),
      {{"claude", {true, ""}}, {"codex", {true, ""}}, {"extra", 1}},
  };
  for (const json& settings : accepted) {
    EXPECT_TRUE(call("query_tool_compatibility", {{"settings", settings}})) << settings.dump();
  }
  // Refused are a missing agent, a null path, a string in place of the boolean, arrays that are
  // too short or too long, and a plain string. Extra array items are refused although extra object
  // keys are not.
  const json refused[] = {
      {{"claude", {true, ""}}},
      {{"claude", {true, nullptr}}, {"codex", {true, ""}}},
      {{"claude", {"true", ""}}, {"codex", {true, ""}}},
      json::array({json::array({true, ""})}),
      json::array({json::array({true, ""}), json::array({true, ""}), 3}),
      {{"claude", {true, "", 1}}, {"codex", {true, ""}}},
      "settings",
  };
  for (const json& settings : refused) {
    auto outcome = call("query_tool_compatibility", {{"settings", settings}});
    ASSERT_FALSE(outcome) << settings.dump();
    EXPECT_TRUE(
        outcome.error().starts_with("invalid args `settings` for command "
                                    "`query_tool_compatibility`"))
        << outcome.error();
  }
}

}  // namespace
}  // namespace vellumark
