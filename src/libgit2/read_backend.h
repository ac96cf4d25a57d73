#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// Which reader serves the fast reads that libgit2 may serve.
enum class ReadBackend { libgit2, cli };
// "libgit2" or "cli": the name the interface and the settings use.
std::string_view read_backend_name(ReadBackend backend);

// The backend and the inputs of that decision.
struct ReadBackendStatus {
  bool library_available = true;
  bool force_git_cli = false;
  ReadBackend backend = ReadBackend::libgit2;
  bool environment_override = false;
  bool custom_git_override = false;
  bool operator==(const ReadBackendStatus&) const = default;
};

// Recomputed at every call from the environment and the tool settings.
ReadBackendStatus resolve_read_backend();
// Whether the reads of this moment try libgit2 first (asked before any library road).
bool libgit2_is_read_backend();
// Why libgit2 must not be tried even when it is the backend; nothing when it may.
std::optional<std::string> libgit2_read_blocker();
// The first GIT_* variable libgit2 would not honour, as the reason text.
std::optional<std::string> find_unsupported_git_environment_variable();
// Persists the switch; a failed save keeps the old value in memory and on disk.
std::expected<ReadBackendStatus, std::string> set_force_git_cli_reads(bool enabled);

}  // namespace vellumark
