#pragma once
// The benchmarks' first step in a window: its main window shown. A script sent to the splash page
// dies with it.
#include <chrono>
#include <cstdio>

#include "window_session.h"

namespace vellumark::bench {

// False, with a line on standard error, when the main window did not show within a minute.
inline bool main_window_shown(e2e::WindowSession& session) {
  const bool shown = e2e::wait_until(
      [&] {
        auto main = session.x().window_with_role("main");
        return main && main->viewable;
      },
      std::chrono::seconds(60));
  if (!shown) std::fprintf(stderr, "the main window did not show\n");
  return shown;
}

}  // namespace vellumark::bench
