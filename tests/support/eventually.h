#pragma once

// Waiting in a test for what another thread or process does.

#include <chrono>
#include <functional>
#include <thread>

namespace vellumark::testing {

// How long a test waits for something that should happen at once before it fails.
inline constexpr std::chrono::seconds kPatience{10};

// Polls until `done` holds; the bound is generous and only ends a test that went wrong.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  auto give_up = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vellumark::testing
