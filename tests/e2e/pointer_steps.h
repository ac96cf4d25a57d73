#pragma once

// Real pointer clicks on what the page shows, for the journeys that press elements as a user does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "window_steps.h"

namespace vellumark::e2e {

// The pointer on the centre of the element the selector finds.
inline void click_on(WindowSession& session, FakePointer& pointer, const std::string& selector,
                     int button = 1) {
  ScreenPoint point = on_screen(session, selector);
  ASSERT_NE(point.x, 0) << "nothing on screen for " << selector;
  pointer.click(point.x, point.y, button);
}

// The pointer on the element of `selector` whose text is `text`.
inline void click_text(WindowSession& session, FakePointer& pointer, const std::string& selector,
                       const std::string& text) {
  auto found = session.in_page(page_script_helpers() + "const node = await wait(() => byText(" +
                               Json(selector).dump() + ", " + Json(text).dump() + "), 5000, " +
                               Json(text).dump() + R"JS();
    all("[data-journey-target]").forEach((old) => old.removeAttribute("data-journey-target"));
    node.setAttribute("data-journey-target", "");
    return true;
  )JS");
  ASSERT_TRUE(found.has_value()) << found.error();
  click_on(session, pointer, "[data-journey-target]");
}

// Opens the repository from the file system, as a new user would, and clicks `path` among its
// unstaged changes: the changed working tree brings the draft review forward once its status is
// read.
inline void open_unstaged_file(WindowSession& session, FakePointer& pointer,
                               const std::filesystem::path& repository, const std::string& path) {
  wait_for_main_window(session);
  session.queue_chooser_answers({repository.string()});
  const std::string row =
      ".draft-section[data-section='unstaged'] .draft-row.file[data-path='" + path + "']";
  auto opened = session.in_page(page_script_helpers() + open_from_file_system_steps() +
                                    "await wait(() => el(" + Json(row).dump() +
                                    "), 20000, 'the changed file'); return true;",
                                std::chrono::seconds(30));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  click_on(session, pointer, row + " .draft-row-name");
}

}  // namespace vellumark::e2e
