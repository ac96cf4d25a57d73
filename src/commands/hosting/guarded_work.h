#pragma once

#include <exception>
#include <expected>
#include <string>
#include <string_view>

namespace vellumark {

// The hosting work's own message passes unchanged; only a task that breaks down gets the
// command's fixed sentence, without the reason.
template <class Operation>
auto guarded(std::string_view broke_down, Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::exception&) {
    return std::unexpected(std::string(broke_down));
  }
}

}  // namespace vellumark
