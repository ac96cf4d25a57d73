/*
 * Runs one piece of repository work under the settings lock and records its start, the moment the
 * store is held, and its end.
 */
#include "commands/repository_lifecycle.h"

#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"

namespace vellumark {

CommandAnswer run_repository_lifecycle(
    std::string_view operation, AppState& state,
    const std::function<CommandAnswer(RepositorySettingsStore&)>& work) {
  // Taken before the lock, so duration_ms includes the time spent waiting for it.
  auto started = std::chrono::steady_clock::now();
  record_app_diagnostic("repository_operation",
                        fmt::format("operation={} phase=started", operation));
  auto finish = [&](bool success) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    record_app_diagnostic("repository_operation",
                          fmt::format("operation={} phase=finished duration_ms={} outcome={}",
                                      operation, elapsed.count(), success ? "success" : "error"));
  };
  try {
    std::lock_guard guard(state.repository_settings_lock);
    record_app_diagnostic("repository_operation",
                          fmt::format("operation={} phase=store_ready", operation));
    CommandAnswer answer = work(state.repository_settings);
    // Work can fail without throwing; an answer holding an error is recorded as "error" here.
    finish(answer.outcome.has_value());
    return answer;
  } catch (...) {
    // The lock is already released at this point, because leaving the try block destroyed the
    // guard.
    finish(false);
    throw;  // the dispatcher turns a failed job into its message
  }
}

}  // namespace vellumark
