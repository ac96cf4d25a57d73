#pragma once

// The steps of the journeys in an agent tab (Claude Code, Codex): the window on a fixture
// repository with the stand-in agents on its search path, the agent chosen in the agent column,
// the composer's page helpers, and screenshots in both themes.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {

// The notes file the agents' journeys commit before the agent edits it.
inline const std::string kNotes = "line one\nline two\nline three\n";

// The page helpers of the composer of the agent tab whose view has the class `view`
// (".codex-view"): composer, sendButton and stopButton; fill, which sets the text as typing
// would, the caret after it; typeIn, which fills until the text holds; say, which types the text
// and sends it with the button once the button takes it.
inline std::string composer_helpers(const std::string& view) {
  return "const inView = (selector) => el(" + Json(view + " ").dump() + " + selector);" + R"JS(
    const composer = () => inView(".claude-composer-text");
    const sendButton = () => inView(".claude-composer-send");
    const stopButton = () => inView(".claude-composer-stop");
    const fill = (area, text) => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
      setter.call(area, text);
      area.setSelectionRange(text.length, text.length);
      area.dispatchEvent(new Event("input", { bubbles: true }));
    };
    // A tab just opened can still drop a text set from outside while it settles (the composer
    // shows its empty draft again); typeIn sets it again until the composer holds it.
    const typeIn = async (area, text) => {
      fill(area, text);
      await wait(() => area.value === text || (fill(area, text), false), 10000, "the composer's text");
    };
    const say = async (text) => {
      await typeIn(await wait(composer, 15000, "the composer"), text);
      await wait(() => !sendButton().disabled, 20000, "the send button");
      click(sendButton());
    };
  )JS";
}

// The search path of the window: the stand-ins' bin folders first, then the system's; and the
// variables that tell each stand-in its scenario and log.
template <typename... StandIns>
Environment stand_ins_environment(const StandIns&... stand_ins) {
  std::string path;
  ((path += stand_ins.bin().string() + ":"), ...);
  Environment variables = {{"PATH", path + "/usr/bin:/bin"}};
  auto add = [&](const auto& stand_in) {
    for (const auto& [name, value] : stand_in.environment()) variables[name] = value;
  };
  (add(stand_ins), ...);
  return variables;
}

// A fixture repository in a place of its own, a home, and the window on them with a real
// pointer and keyboard. A journey's stand-ins are its own members: it closes the window first
// (close_window()) when it ends, so no stand-in goes while the window may still start it.
class AgentTabJourney : public ::testing::Test {
 protected:
  AgentTabJourney() : repository_(place_.path() / "repo") { init_fixture_repository(repository_); }

  // Opens the window on the repository at `head_`, `selected` the history row selected then, and
  // chooses the agent (its data-agent, "codex"; `title` its name, "Codex") in the agent column,
  // until its tab is the active one with its composer ready. `in_tab` runs a page body with the
  // tab's page helpers.
  void open_agent_tab(const std::string& name, const Environment& environment,
                      const std::string& agent, const std::string& title,
                      const std::function<Json(const std::string&)>& in_tab,
                      const std::string& selected = {}) {
    session_ = std::make_unique<WindowSession>(name, home_.path(), environment);
    pointer_ = std::make_unique<FakePointer>(session_->display());
    keyboard_ = std::make_unique<FakeKeyboard>(session_->display());
    ASSERT_TRUE(pointer_->ready() && keyboard_->ready())
        << "the XTest extension could not be loaded";
    resize_window(*session_, 1440, 900);
    wait_for_main_window(*session_);
    ASSERT_NO_FATAL_FAILURE(open_repository(*session_, repository_, head_, selected));
    Json chosen = in_tab(R"JS(
      const panel = await wait(() => el(".agent-choice-panel"), 20000, "the agent choice");
      click(panel.querySelector()JS" +
                         Json(".agent-choice-button[data-agent='" + agent + "']").dump() +
                         R"JS());
      await wait(() => composer() && !el(".agent-choice-panel"), 20000, )JS" +
                         Json("the " + title + " tab").dump() + R"JS();
      return { placeholder: composer().placeholder, tab: el(".agent-tab.active")?.dataset.agent };
    )JS");
    EXPECT_EQ(chosen["placeholder"], "Message " + title + "…");
    EXPECT_EQ(chosen["tab"], agent);
  }

  // Runs the body with the page helpers `page_of` adds, and gives its answer.
  Json in_page_of(const std::function<std::string(const std::string&)>& page_of,
                  const std::string& body, std::chrono::milliseconds timeout) {
    auto result = session_->in_page(page_of(body), timeout);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(Json());
  }

  // The same view in the dark and in the light theme, each applied as the interface applies
  // it: the attribute and the page's colour scheme; dark again afterwards.
  void screenshots(const std::string& name) {
    for (const std::string theme : {"dark", "light"}) {
      ASSERT_NO_FATAL_FAILURE(apply_theme(theme));
      screenshot(*session_, std::string(name).append("-").append(theme));
    }
    apply_theme("dark");
  }

  void apply_theme(const std::string& theme) {
    auto set = session_->in_page("document.documentElement.setAttribute('data-theme', '" + theme +
                                 "'); document.documentElement.style.colorScheme = '" + theme +
                                 "'; return true;");
    ASSERT_TRUE(set.has_value()) << set.error();
  }

  void close_window() {
    keyboard_.reset();
    pointer_.reset();
    session_.reset();
  }

  testing::TempDir place_;
  testing::TempDir home_;
  std::filesystem::path repository_;
  std::string head_;
  std::unique_ptr<WindowSession> session_;
  std::unique_ptr<FakePointer> pointer_;
  std::unique_ptr<FakeKeyboard> keyboard_;
};

}  // namespace vellumark::e2e
