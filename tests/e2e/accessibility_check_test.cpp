// The accessibility check beside every screenshot: where a native prompt is open (the engine
// would need a script, and the driver dismisses a prompt to run one), and on a page checked
// again unchanged, whose earlier results are reused only while nothing on it changed.
#include <gtest/gtest.h>

#include <fstream>

#include "accessibility_check.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

bool prompt_open(WindowSession& session) {
  return session.driver().command("GET", "/alert/text").has_value();
}

TEST(AccessibilityCheck, AnOpenNativePromptIsLeftOpenAndTheScreenCheckedOnceItCloses) {
  WindowSession session("accessibility-prompt");
  wait_for_main_window(session);

  auto asked = session.driver().execute("setTimeout(() => window.confirm('Keep this?'), 0);");
  ASSERT_TRUE(asked.has_value()) << asked.error();
  ASSERT_TRUE(wait_until([&] { return prompt_open(session); }, 5s));

  AccessibilityReport skipped = check_accessibility(session, "accessibility-prompt-open");
  EXPECT_TRUE(skipped.prompt_open);
  EXPECT_FALSE(skipped.checked);
  EXPECT_TRUE(prompt_open(session)) << "the check dismissed the prompt";
  Json saved =
      Json::parse(std::ifstream(WindowSession::artifacts() / "accessibility-prompt-open.axe.json"));
  EXPECT_EQ(saved["skipped"], "a native prompt is open");

  ASSERT_TRUE(session.driver().command("POST", "/alert/dismiss").has_value());
  AccessibilityReport checked = check_accessibility(session, "accessibility-prompt-closed");
  EXPECT_TRUE(checked.checked) << describe(checked);
  EXPECT_FALSE(checked.prompt_open);
}

Json saved_report(const std::string& screen) {
  return Json::parse(std::ifstream(WindowSession::artifacts() / (screen + ".axe.json")));
}

TEST(AccessibilityCheck, AnUnchangedPageReusesItsResultsAndAChangedOneIsCheckedAgain) {
  WindowSession session("accessibility-reuse");
  wait_for_main_window(session);

  // A button without a name: a violation in both themes.
  auto added = session.driver().execute(
      "const b = document.createElement('button'); b.id = 'nameless';"
      "document.body.append(b);");
  ASSERT_TRUE(added.has_value()) << added.error();
  AccessibilityReport first = check_accessibility(session, "accessibility-reuse-first");
  ASSERT_TRUE(first.checked) << first.problem;
  EXPECT_EQ(first.violations.size(), 2u) << describe(first);

  AccessibilityReport again = check_accessibility(session, "accessibility-reuse-again");
  EXPECT_EQ(again.violations, first.violations) << "a reused check must fail as the first did";
  EXPECT_EQ(saved_report("accessibility-reuse-again")["themes"][0]["sameAs"],
            "accessibility-reuse-first");

  auto named = session.driver().execute(
      "document.getElementById('nameless').setAttribute('aria-label', 'Named');");
  ASSERT_TRUE(named.has_value()) << named.error();
  AccessibilityReport changed = check_accessibility(session, "accessibility-reuse-changed");
  EXPECT_TRUE(changed.violations.empty()) << describe(changed);
  EXPECT_FALSE(saved_report("accessibility-reuse-changed")["themes"][0].contains("sameAs"));
}

}  // namespace
}  // namespace vellumark::e2e
