// Pull requests created from a branch's menu in the real window, tried as a new user would,
// with the stand-in gh on the tool search path and a github.com origin served from a local bare:
// a branch GitHub lacks is pushed first and its pull request created; a creation that times out
// after it may have been accepted locks the form and points at GitHub's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_pointer.h"
#include "github_journey_support.h"
#include "journey_steps.h"
#include "remote_journey_steps.h"
#include "support/stand_in_gh.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kPost = {
    "api", "--include", "-X", "POST", "repos/octo/demo/pulls", "--input", "-"};

std::string created_pull_request(int number, const std::string& head, const std::string& sha) {
  Json pull = {{"number", number},
               {"title", "Add the topic"},
               {"state", "open"},
               {"draft", true},
               {"user", {{"login", "octocat"}}},
               {"head", {{"ref", head}, {"sha", sha}, {"repo", {{"full_name", "octo/demo"}}}}},
               {"base", {{"ref", "main"}, {"repo", {{"full_name", "octo/demo"}}}}},
               {"created_at", "2026-12-15T12:00:00Z"},
               {"html_url", "https://github.com/octo/demo/pull/" + std::to_string(number)}};
  return "HTTP/2.0 201 Created\r\nContent-Type: application/json\r\n\r\n" + pull.dump();
}

// The form's own helpers: a field by its label, and the submit button once it is enabled.
std::string form_page(const std::string& body) {
  return R"JS(
    const panel = () => el(".hosting-form-panel");
    const formField = (label) => all(".hosting-form-panel label").find((node) => node.firstChild.textContent === label)?.querySelector("input, textarea, select");
    const submit = (label) => byText(".hosting-form-panel button[type='submit']", label);
    const typeText = (node, text) => {
      const prototype = node instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(prototype, "value").set.call(node, text);
      node.dispatchEvent(new Event("input", { bubbles: true }));
    };
  )JS" + body;
}

class PullRequestJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    gh.respond_json({"api", "repos/octo/demo/actions/workflows?per_page=100"},
                    R"({"total_count":0,"workflows":[]})");
    gh.respond_json({"api", "repos/octo/demo/actions/runs?per_page=100"},
                    R"({"total_count":0,"workflow_runs":[]})");
    gh.respond_json({"api", "repos/octo/demo/pulls?state=open&per_page=100"}, "[]");
    gh.respond_json({"api", "repos/octo/demo"},
                    R"({"default_branch":"main","full_name":"octo/demo"})");
    gh.respond_json({"api", "repos/octo/demo/branches?per_page=100&page=1"},
                    R"([{"name":"main"}])");
    gh.respond_json({"api", "repos/octo/demo/pulls?state=open&per_page=100&page=1"}, "[]");
    for (const char* head : {"topic", "later"}) {
      gh.respond_json({"api", std::string("repos/octo/demo/pulls?state=open&head=octo%3A") + head +
                                  "&base=main&per_page=100"},
                      "[]");
    }
  }

  std::vector<testing::GhCall> posts() {
    std::vector<testing::GhCall> found;
    for (const testing::GhCall& call : gh.calls()) {
      if (call.argv == kPost) found.push_back(call);
    }
    return found;
  }

  // The branch's menu entry opens the form; it has loaded once the target is chosen.
  void open_form(FakePointer& pointer, const std::string& branch) {
    right_click_branch(session, pointer, branch);
    step(session, R"JS(
      click(await wait(() => menuItem("Create pull request…"), 5000, "the menu entry"));
      await wait(() => el(".hosting-form-panel select") && all(".hosting-form-panel select")[1].value === "main", 20000, "the loaded form");
      return true;
    )JS",
         30s);
  }

  testing::TempDir place;
  GithubClone clone{place.path()};
  testing::StandInGh gh;
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                        with_gh(gh, clone)};
};

TEST_F(PullRequestJourney, ABranchIsPushedFirstThenATimedOutCreationLocksTheForm) {
  git(clone.app, {"switch", "--quiet", "-c", "topic"});
  const std::string topic = commit_file(clone.app, "topic.txt", "Topic work", 2);
  git(clone.app, {"switch", "--quiet", "-c", "later", "main"});
  const std::string later = commit_file(clone.app, "later.txt", "Later work", 3);
  gh.respond(kPost, testing::GhResponse().out(created_pull_request(8, "topic", topic)).only(1));
  // Past the 20 s deadline of a creation: the window cannot know whether GitHub took it.
  gh.respond(kPost,
             testing::GhResponse().delay(25'000).out(created_pull_request(9, "later", later)));
  without_automatic_fetch(session);
  open_repository(session, clone.app, later);
  FakePointer pointer{session.display()};

  open_form(pointer, "topic");
  Json form = step(session, form_page(R"JS(
    const shown = {
      title: panel().querySelector("h2").textContent,
      source: formField("Source branch").value,
      push: byText(".hosting-form-panel label", "Push local branch first")?.querySelector("input").checked ?? null,
      disabled: submit("Create draft pull request").disabled,
    };
    typeText(formField("Title"), "  Add the topic ");
    typeText(formField("Description"), "<b>not bold</b>");
    click(await wait(() => { const button = submit("Create draft pull request"); return button && !button.disabled ? button : null; }, 5000, "the submit"));
    shown.result = (await wait(() => el(".hosting-form-result p"), 30000, "the result")).textContent;
    shown.buttons = all(".hosting-form-result button").map((node) => node.textContent);
    return shown;
  )JS"),
                   60s);
  EXPECT_EQ(form["title"], "Create pull request octo/demo");
  EXPECT_EQ(form["source"], "topic");
  EXPECT_EQ(form["push"], true);
  EXPECT_EQ(form["disabled"], true);
  EXPECT_EQ(form["result"], "Created pull request #8.");
  EXPECT_EQ(form["buttons"], Json::parse(R"(["Open #8 on GitHub","Done"])"));
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/topic"}), topic);
  ASSERT_EQ(posts().size(), 1u);
  EXPECT_EQ(Json::parse(posts()[0].stdin_text.value_or("null")),
            Json::parse(R"({"base":"main","body":"<b>not bold</b>","draft":true,"head":"topic",)"
                        R"("title":"Add the topic"})"));
  screenshot(session, "pull-request-created");

  step(session, form_page(R"JS(
    click(byText(".hosting-form-result button", "Done"));
    await wait(() => !panel(), 5000, "the form to close");
    return true;
  )JS"),
       10s);

  // The second creation times out: the form locks with the uncertain outcome.
  open_form(pointer, "later");
  Json locked = step(session, form_page(R"JS(
    typeText(formField("Title"), "Later work");
    click(await wait(() => { const button = submit("Create draft pull request"); return button && !button.disabled ? button : null; }, 5000, "the submit"));
    const error = (await wait(() => el(".hosting-form-panel .hosting-form-error[role='alert']"), 45000, "the time-out")).textContent;
    const check = byText(".hosting-form-panel button", "Check pull requests on GitHub");
    const shown = { error, check: !!check, submit: submit("Create draft pull request").disabled, title: formField("Title").disabled };
    click(check);
    return shown;
  )JS"),
                     70s);
  EXPECT_EQ(locked["error"],
            "Pull request creation timed out and may have been accepted. Check GitHub before "
            "retrying.");
  EXPECT_TRUE(locked["check"].get<bool>());
  EXPECT_TRUE(locked["submit"].get<bool>());
  EXPECT_TRUE(locked["title"].get<bool>());
  EXPECT_EQ(git(clone.origin, {"rev-parse", "refs/heads/later"}), later);
  EXPECT_EQ(posts().size(), 2u);
  EXPECT_TRUE(wait_until(
      [&] {
        return testing::read_file(session.opened_log())
                   .find("https://github.com/octo/demo/pulls") != std::string::npos;
      },
      10s));
  screenshot(session, "pull-request-creation-locked");
}

}  // namespace
}  // namespace vellumark::e2e
