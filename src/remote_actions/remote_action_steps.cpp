#include "remote_actions/remote_action_steps.h"

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_status.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {

Result<RepositorySnapshot> ensure_remote_action_allowed(const std::filesystem::path& repository) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  if (snapshot.is_bare) {
    return std::unexpected(
        AppError::git_failed("bare repositories do not support pull or push actions"));
  }
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        AppError::git_failed("finish or abort the current Git operation before syncing"));
  }
  return snapshot;
}

Result<std::optional<std::string>> resolve_optional_revision(
    const std::filesystem::path& repository, const std::string& revision) {
  return resolve_revision(repository, revision);
}

Result<bool> merge_base_is_ancestor(const std::filesystem::path& repository,
                                    const std::string& ancestor, const std::string& descendant) {
  return is_ancestor(repository, ancestor, descendant);
}

std::vector<std::string> parse_sync_dirty_paths(std::string_view status_text) {
  std::vector<std::string> paths;
  while (!status_text.empty()) {
    std::size_t end = status_text.find('\n');
    std::string_view line = status_text.substr(0, end);
    status_text = end == std::string_view::npos ? std::string_view{} : status_text.substr(end + 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    // Two status columns and a blank come first; the fourth byte must begin a character.
    if (line.size() < 4 || (static_cast<unsigned char>(line[3]) & 0xC0) == 0x80) continue;
    std::string_view path = line.substr(3);
    if (std::size_t arrow = path.rfind(" -> "); arrow != std::string_view::npos) {
      path.remove_prefix(arrow + 4);
    }
    paths.emplace_back(path);
  }
  return paths;
}

Result<std::vector<std::string>> list_sync_dirty_paths(const std::filesystem::path& repository) {
  GitOutput run = VM_TRY(run_git_checked(short_status_run(repository)));
  // The status columns are read as git printed them: standard output alone, untrimmed.
  return parse_sync_dirty_paths(text::to_utf8_lossy(run.stdout_bytes));
}

Result<RemoteActionResult> finish_remote_action(const std::filesystem::path& repository,
                                                std::string output) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  return RemoteActionResult{std::move(snapshot), std::move(output)};
}

void append_action_output(std::string& buffer, std::string_view text) {
  if (text.empty()) return;
  if (!buffer.empty() && !buffer.ends_with('\n')) buffer += '\n';
  buffer += text;
}

}  // namespace vellumark
