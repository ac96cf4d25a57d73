#include "git_command/slow_git_command.h"

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "text/url_redaction.h"
#include "text/utf8.h"

namespace vellumark {

std::string slow_git_command_detail(const std::filesystem::path& repository,
                                    const std::vector<std::string>& arguments,
                                    std::chrono::nanoseconds duration,
                                    std::optional<std::uint32_t> exit_code) {
  auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  std::string exit = exit_code ? std::to_string(static_cast<std::int32_t>(*exit_code)) : "unknown";
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return text::redact_url_credentials(
      fmt::format("slow Git command: {} ms, exit {}, repo {}, git -C <repo> {}", milliseconds, exit,
                  text::to_utf8_lossy(repository.native()), text::to_utf8_lossy(joined)));
}

void log_slow_git_command(const std::filesystem::path& repository,
                          const std::vector<std::string>& arguments,
                          std::chrono::nanoseconds duration,
                          std::optional<std::uint32_t> exit_code) {
  if (duration < kSlowGitCommandThreshold || !slow_git_command_logging()) return;
  record_app_diagnostic("slow_git_command",
                        slow_git_command_detail(repository, arguments, duration, exit_code));
}

}  // namespace vellumark
