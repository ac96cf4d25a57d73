// The accessibility check beside every screenshot, where a native prompt is open: the engine
// would need a script, and the driver dismisses a prompt to run one.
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

}  // namespace
}  // namespace vellumark::e2e
