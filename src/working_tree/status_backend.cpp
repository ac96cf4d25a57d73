#include "working_tree/status_backend.h"

#include <chrono>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "repository/read_backend.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_library/libgit2_status.h"

namespace vellumark {

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_backend(
    const std::filesystem::path& repository,
    const std::optional<std::filesystem::path>& worktree_root) {
  if (resolve_read_backend().backend != "libgit2")
    return read_cli_status_with_counts(repository, worktree_root);
  auto started = std::chrono::steady_clock::now();
  Result<std::vector<WorkingTreeStatusEntry>> library =
      read_status_with_libgit2(repository, worktree_root);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  record_app_diagnostic("status_read_backend",
                        fmt::format("backend={} elapsed_ms={}",
                                    library ? "libgit2" : "cli_fallback", elapsed.count()));
  if (library) return library;
  // The refusal only says why the library stepped aside; git gives the answer.
  return read_cli_status_with_counts(repository, worktree_root);
}

}  // namespace vellumark
