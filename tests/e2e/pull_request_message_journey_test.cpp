// "Generate pull request message with AI" in the create pull request form, tried as a new user
// would, with a scripted stand-in Claude and the stand-in gh: the Claude tab of the repository
// gets the request, and its answer fills the form's title and description.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent_journey_steps.h"
#include "support/stand_in_claude.h"
#include "support/stand_in_gh.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
using testing::ClaudeScenario;
namespace steps = testing::claude_steps;

// Puts the composer helpers for the Claude view and a lookup of form fields by label in front of
// the script, so one script can work with both the tab and the form.
std::string form_helpers(const std::string& body) {
  return page(composer_helpers(".claude-view") + R"JS(
    const formField = (label) => all(".hosting-form-panel label").find((node) => node.firstChild.textContent === label)?.querySelector("input, textarea, select");
  )JS" + body);
}

class PullRequestMessageJourney : public AgentTabJourney {
 protected:
  // The order of the git steps matters: the bare copy is cloned before topic exists, so it holds
  // the first commit alone. head_ is set twice and ends as topic's commit, the one checked out
  // when the window opens.
  PullRequestMessageJourney() {
    head_ = commit_file(repository_, "README.md", "First commit", 1);
    git(repository_, {"remote", "add", "origin", "git@github.com:octo/demo.git"});
    // The window's own fetch reaches github.com through ssh: this one serves a local bare.
    git(place_.path(), {"clone", "--quiet", "--bare", repository_.string(), origin_.string()});
    // The empty loop leaves the last argument in $command, which is the command git wants to run
    // remotely. A fetch asks for git-upload-pack and is served from the bare repository; other
    // commands, such as a push, end with 255, ssh's own error status.
    write_fixture_file(ssh_bin_ / "ssh",
                       "#!/bin/sh\nfor command; do :; done\n"
                       "case \"$command\" in git-upload-pack*) exec git-upload-pack " +
                           origin_.string() + " ;; esac\nexit 255\n");
    // Without the execute permission the search path would skip this file.
    std::filesystem::permissions(ssh_bin_ / "ssh", std::filesystem::perms::owner_all);
    git(repository_, {"switch", "--quiet", "-c", "topic"});
    head_ = commit_file(repository_, "topic.txt", "Topic work", 2);
    gh_.respond_json({"api", "repos/octo/demo/actions/workflows?per_page=100"},
                     R"({"total_count":0,"workflows":[]})");
    gh_.respond_json({"api", "repos/octo/demo/actions/runs?per_page=100"},
                     R"({"total_count":0,"workflow_runs":[]})");
    gh_.respond_json({"api", "repos/octo/demo/pulls?state=open&per_page=100"}, "[]");
    gh_.respond_json({"api", "repos/octo/demo"},
                     R"({"default_branch":"main","full_name":"octo/demo"})");
    gh_.respond_json({"api", "repos/octo/demo/branches?per_page=100&page=1"},
                     R"([{"name":"main"},{"name":"topic"}])");
    gh_.respond_json({"api", "repos/octo/demo/pulls?state=open&per_page=100&page=1"}, "[]");
  }
  // The window belongs to the base class and would otherwise outlive claude_ and gh_, which are
  // destroyed first.
  ~PullRequestMessageJourney() override { close_window(); }

  // The gh and ssh folders go in front so that they win over installed programs, while the rest of
  // the path set up for Claude is kept. The fallback applies when that environment has no PATH
  // value.
  Environment environment() {
    Environment variables = stand_ins_environment(claude_);
    variables["PATH"] = gh_.bin().string() + ":" + ssh_bin_.string() + ":" +
                        variables["PATH"].value_or("/usr/bin:/bin");
    return variables;
  }

  Json in_form(const std::string& body) { return in_page_of(form_helpers, body, 60s); }

  std::filesystem::path origin_ = place_.path() / "origin.git";
  std::filesystem::path ssh_bin_ = place_.path() / "ssh-bin";
  testing::ScriptedClaude claude_;
  testing::StandInGh gh_;
};

TEST_F(PullRequestMessageJourney, TheFormsTitleAndDescriptionComeFromTheClaudeTab) {
  // The reply carries its JSON between tags, and only the two values may reach the form.
  const std::string answer = R"(<vellumark-pull-request>{"title":"Add the topic file",)"
                             R"("description":"- Adds topic.txt"}</vellumark-pull-request>)";
  claude_.script(ClaudeScenario().turn({steps::reply(answer)}));
  // A fatal failure inside the helper would end just the helper, so this macro stops the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(open_agent_tab("pull-request-message", environment(), "claude", "Claude",
                                         [&](const std::string& body) { return in_form(body); }));

  right_click_branch(*session_, *pointer_, "topic");
  // The wait ends on the expected title or on an alert, so a failed generation is reported with
  // its text instead of a bare time-out. In the result, "title" is the button's tooltip, read
  // before the click; "value" is the title field.
  Json filled = in_form(R"JS(
    click(await wait(() => menuItem("Create pull request…"), 5000, "the menu entry"));
    await wait(() => all(".hosting-form-panel select")[1]?.value === "main", 20000, "the loaded form");
    const button = await wait(() => byText(".hosting-form-panel button", "Generate pull request message with AI"), 10000, "the AI button");
    const title = button.title;
    click(button);
    await wait(() => formField("Title")?.value === "Add the topic file" || el(".hosting-form-panel [role='alert']"), 40000, "the generated title");
    const failure = el(".hosting-form-panel [role='alert']")?.textContent ?? null;
    return { failure, title, value: formField("Title").value, description: formField("Description").value,
             running: !!byText(".hosting-form-panel button", "Cancel pull request message generation") };
  )JS");
  EXPECT_TRUE(filled["failure"].is_null()) << filled["failure"];
  EXPECT_EQ(filled["value"], "Add the topic file");
  EXPECT_EQ(filled["title"], "Generate title and description from source branch changes");
  EXPECT_EQ(filled["description"], "- Adds topic.txt");
  // The cancel button must be gone once the fields are filled.
  EXPECT_EQ(filled["running"], false);
  screenshot(*session_, "pull-request-message");

  std::vector<testing::ClaudeRun> runs = claude_.conversation_runs();
  // Checked before back(), which needs a list that is not empty; the messages below get the same
  // check.
  ASSERT_FALSE(runs.empty());
  std::vector<Json> messages = runs.back().events_named("user_message");
  ASSERT_FALSE(messages.empty());
  const std::string request = messages.back()["text"];
  EXPECT_TRUE(request.starts_with("Vellumark task: generate pull request message\n")) << request;
  // The match includes the space after the colon, so it depends on how the request formats its
  // JSON.
  EXPECT_NE(request.find(R"("sourceBranch": "topic")"), std::string::npos) << request;
  EXPECT_NE(request.find(R"("targetBranch": "main")"), std::string::npos) << request;
}

}  // namespace
}  // namespace vellumark::e2e
