#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {

// The steps the window journeys share beside those of window_steps.h: git for building their
// fixtures and finding an element's place on the screen.

// git in `folder` with a fixed identity and date and no configuration of the machine's; throws
// when it fails. Its standard output without the final line breaks.
inline std::string fixture_git(const std::filesystem::path& folder,
                               const std::vector<std::string>& arguments,
                               const std::string& date = "2024-01-02T03:04:05Z") {
  std::vector<std::string> argv = {"/usr/bin/git", "-C", folder.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testing::ProgramOptions options;
  options.environment = {
      {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_AUTHOR_NAME", "Fixture"},     {"GIT_AUTHOR_EMAIL", "fixture@example.invalid"},
      {"GIT_COMMITTER_NAME", "Fixture"},  {"GIT_COMMITTER_EMAIL", "fixture@example.invalid"},
      {"GIT_AUTHOR_DATE", date},          {"GIT_COMMITTER_DATE", date},
  };
  testing::ProgramResult result = testing::run_program(argv, options);
  if (result.exit_status != 0) {
    throw std::runtime_error("git failed in " + folder.string() + ": " + result.err);
  }
  while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result.out;
}

// A fixture file written byte for byte, its folders made first; and read back the same way.
inline void write_fixture_file(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string read_fixture_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of the window's own question once one shows, as it was asked; empty when none shows
// in time.
inline std::string prompt_text(WindowSession& session,
                               std::chrono::milliseconds within = std::chrono::seconds(10)) {
  std::string question;
  wait_until(
      [&] {
        auto text = session.in_page(
            "return document.querySelector('.action-dialog .action-dialog-text')?.dataset.text "
            "?? '';");
        if (text && text->is_string()) question = text->get<std::string>();
        return !question.empty();
      },
      within);
  return question;
}

// Answers the window's question with its affirmative button, or with Cancel.
inline void answer_prompt(WindowSession& session, bool agree) {
  auto clicked = session.in_page(
      std::string("const button = document.querySelector(\".action-dialog button[data-answer='") +
      (agree ? "ok" : "cancel") + "']\"); if (!button) return false; button.click(); return true;");
  ASSERT_TRUE(clicked.has_value()) << clicked.error();
  ASSERT_EQ(*clicked, true) << "no question to answer";
}

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// The centre of the first element the selector finds, in screen coordinates, for real pointer
// input.
inline ScreenPoint on_screen(WindowSession& session, const std::string& selector) {
  auto box = session.in_page("const r = document.querySelector(" + Json(selector).dump() +
                             ").getBoundingClientRect();"
                             "return { x: r.left + r.width / 2, y: r.top + r.height / 2 };");
  auto main = session.x().window_with_role("main");
  if (!box || !main) return {};
  return {main->x + static_cast<int>((*box)["x"].get<double>()),
          main->y + static_cast<int>((*box)["y"].get<double>())};
}

// The selector of the tab that holds the repository at `path`.
inline std::string tab_selector(const std::filesystem::path& path) {
  return ".tab-strip [data-tab-path=" + Json(path.string()).dump() + "]";
}

}  // namespace vellumark::e2e
