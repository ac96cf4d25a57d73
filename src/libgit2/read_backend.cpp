/*
 * Decides whether a read goes through libgit2 or the git program. One answer is the chosen
 * backend, worked out afresh from the settings and the environment; the other is a blocker that
 * rules libgit2 out even when it is chosen. A caller therefore needs both answers before it uses
 * the library. The only state kept here is the flag that limits the diagnostics record to one.
 */
#include "libgit2/read_backend.h"

#include <unistd.h>
#include <array>
#include <mutex>
#include <string_view>

#include <fmt/format.h>

#include "configuration/tool_config.h"
#include "diagnostics/diagnostics_log.h"
#include "platform/process_environment.h"
#include "text/utf8.h"

extern char** environ;

namespace vellumark {
namespace {

// Names are compared whole and in exact case. Any other GIT_ variable, such as GIT_DIR, blocks
// libgit2.
constexpr std::array<std::string_view, 3> kHonouredGitVariables = {
    "GIT_PAGER", "GIT_OPTIONAL_LOCKS", "GIT_TERMINAL_PROMPT"};
constexpr std::string_view kCustomGitReason = "Custom Git override requires CLI inspection";

// A variable that blocks libgit2 moves every read to git: said once per process in the
// diagnostics log, so that a slow session can be told from a slow repository.
void record_blocking_variable_once(const std::string& reason) {
  // Only the first reason is recorded; a different variable found later is still returned to the
  // caller but not logged.
  static std::once_flag recorded;
  std::call_once(recorded, [&] {
    record_app_diagnostic("read_backend_blocked",
                          fmt::format("reason={} reads=cli scope=session", reason));
  });
}

bool custom_git_variable_present() {
  return platform::process_environment_value("VELLUMARK_GIT").has_value();
}

}  // namespace

std::string_view read_backend_name(ReadBackend backend) {
  return backend == ReadBackend::libgit2 ? "libgit2" : "cli";
}

ReadBackendStatus resolve_read_backend() {
  ReadBackendStatus status;
  std::optional<std::string> override_value =
      platform::process_environment_value("VELLUMARK_READ_BACKEND");
  // A value that is not UTF-8 counts as unset, so it neither picks a backend nor sets
  // environment_override.
  if (override_value && !text::is_valid_utf8(*override_value)) override_value.reset();
  status.environment_override = override_value.has_value();
  status.force_git_cli = force_git_cli_reads_enabled();
  // The order is the precedence: a custom git beats the forced switch, which beats the environment
  // override. The flags set above still report inputs that lost.
  if (configured_git_path() || custom_git_variable_present()) {
    status.backend = ReadBackend::cli;
    status.custom_git_override = true;
  } else if (status.force_git_cli) {
    status.backend = ReadBackend::cli;
  } else if (override_value) {
    // Only the exact text "libgit2" picks the library; "LIBGIT2" or a misspelling picks cli.
    bool asked = *override_value == read_backend_name(ReadBackend::libgit2);
    status.backend = asked ? ReadBackend::libgit2 : ReadBackend::cli;
  } else {
    status.backend = ReadBackend::libgit2;
  }
  return status;
}

bool libgit2_is_read_backend() { return resolve_read_backend().backend == ReadBackend::libgit2; }

std::optional<std::string> find_unsupported_git_environment_variable() {
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable(*entry);
    // "GIT_DIR=/x" gives "GIT_DIR"; an entry without "=" is taken whole, as substr accepts npos as
    // a length. The conversion keeps the reason text valid UTF-8.
    std::string name = text::to_utf8_lossy(variable.substr(0, variable.find('=')));
    if (name.size() < 4 || !name.starts_with("GIT_")) continue;
    bool honoured = false;
    for (std::string_view allowed : kHonouredGitVariables) honoured |= name == allowed;
    if (!honoured) {
      std::string reason = fmt::format("Prototype unavailable with {}; use the Git CLI", name);
      record_blocking_variable_once(reason);
      return reason;
    }
  }
  return std::nullopt;
}

std::optional<std::string> libgit2_read_blocker() {
  // Tested first, so when a custom git is set as well, the reason names the variable.
  if (auto reason = find_unsupported_git_environment_variable()) return reason;
  if (configured_git_path() || custom_git_variable_present()) return std::string(kCustomGitReason);
  return std::nullopt;
}

std::expected<ReadBackendStatus, std::string> set_force_git_cli_reads(bool enabled) {
  auto saved =
      update_tool_config([enabled](ToolConfig& config) { config.force_git_cli_reads = enabled; });
  if (!saved) return std::unexpected(saved.error());
  // Switching the force off need not bring libgit2 back, since a custom git or the override can
  // still choose cli; the recomputed status shows the result.
  return resolve_read_backend();
}

}  // namespace vellumark
