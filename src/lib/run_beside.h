#pragma once

#include <future>
#include <system_error>
#include <utility>

namespace vellumark {

// Starts independent work on a thread of its own; where no thread can be had, the future runs
// it when its answer is asked for. A future left unasked waits for the work when it goes.
template <typename Work, typename... Arguments>
auto start_beside(Work&& work, Arguments&&... arguments) {
  try {
    return std::async(std::launch::async, std::forward<Work>(work),
                      std::forward<Arguments>(arguments)...);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::forward<Work>(work),
                      std::forward<Arguments>(arguments)...);
  }
}

}  // namespace vellumark
