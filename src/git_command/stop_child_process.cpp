#include "git_command/stop_child_process.h"

#include <fmt/format.h>

#include "errors/os_error.h"

namespace vellumark {

std::expected<void, std::string> stop_child_process(std::mutex& lock, platform::Child& child,
                                                    std::string_view label) {
  std::lock_guard guard(lock);
  auto ended = child.try_wait();
  if (!ended) {
    return std::unexpected(
        fmt::format("failed to inspect {}: {}", label, os_error_text(ended.error())));
  }
  if (*ended) return {};
  child.end_tree();
  return {};
}

}  // namespace vellumark
