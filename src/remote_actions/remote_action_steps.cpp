/*
 * Holds the opening check, the small reads and the closing step that a sync action is put together
 * from. An action first has the repository inspected and refused if it cannot sync, then does its
 * own git work while gathering output, and at the end has the repository inspected again so that
 * its answer shows the state after the change. Nothing is kept between calls; errors travel back
 * through Result.
 */
#include "remote_actions/remote_action_steps.h"

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_remote.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_status.h"
#include "history_actions/undo_recording.h"
#include "remote_actions/output_lines.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/url_redaction.h"
#include "text/utf8.h"

namespace vellumark {

// Bareness is tested before the operation state, so a repository that fails both is refused as
// bare. The snapshot comes back to the caller, who need not inspect again to learn the state
// before the action.
Result<RepositorySnapshot> ensure_remote_action_allowed(const std::filesystem::path& repository) {
  RepositorySnapshot snapshot =
      VM_TRY(inspect_repository_retrying(repository, InspectionReuse::SettledParts));
  if (snapshot.is_bare) {
    return std::unexpected(
        AppError::refused("bare repositories do not support pull or push actions"));
  }
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        AppError::refused("finish or abort the current Git operation before syncing"));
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

// A parse error ends the call with no partial list. The paths are moved out of the records, which
// are local and not read afterwards.
Result<std::vector<std::string>> parse_sync_dirty_paths(std::string_view status_z) {
  std::vector<StatusRecord> records = VM_TRY(parse_status_v1(status_z));
  std::vector<std::string> paths;
  paths.reserve(records.size());
  // A rename or copy is listed by its new path.
  for (StatusRecord& record : records) paths.push_back(std::move(record.path));
  return paths;
}

Result<std::vector<std::string>> list_sync_dirty_paths(const std::filesystem::path& repository) {
  GitOutput run = VM_TRY(run_git_read(status_run(repository, StatusFormat::V1)));
  // NUL-separated records as git printed them: no trimming can lose a status column, and a
  // path with a line break or a quote comes through whole.
  return parse_sync_dirty_paths(run.stdout_bytes);
}

// The inspection has to run after the action's git work. If it fails, its error is returned in
// place of the output, although the action itself has already run.
Result<RemoteActionResult> finish_remote_action(const std::filesystem::path& repository,
                                                const std::string& output) {
  RepositorySnapshot snapshot =
      VM_TRY(inspect_repository_retrying(repository, InspectionReuse::SettledParts));
  // The answer reaches the interface as text: a URL's credentials never do.
  return RemoteActionResult{std::move(snapshot), text::redact_url_credentials(output)};
}

// Length is tested first, so a shortened id such as "a1b2c3d" (7 characters) is false at once; 40
// characters with a single "g" among them are false too. Whether such an object exists is not
// asked.
bool is_full_hex_object_id(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

void record_remote_change(const std::filesystem::path& repository) {
  record_irreversible_action(repository,
                             "Cannot undo the last action because it changed a remote.");
}

// Each line is copied into a string of its own, because the git output it was read from ends with
// this call.
Result<std::vector<std::string>> list_push_urls(const std::filesystem::path& repository,
                                                const std::string& remote) {
  GitOutput listed = VM_TRY(run_git_read(push_urls_run(repository, remote)));
  std::vector<std::string> urls;
  for_each_output_line(listed.stdout_bytes,
                       [&](std::string_view line) { urls.emplace_back(line); });
  return urls;
}

// Adding "b" to "a" gives "a\nb", and adding it to "a\n" gives the same, without a blank line. An
// empty text leaves the buffer untouched, so no stray line break appears.
void append_action_output(std::string& buffer, std::string_view text) {
  if (text.empty()) return;
  if (!buffer.empty() && !buffer.ends_with('\n')) buffer += '\n';
  buffer += text;
}

}  // namespace vellumark
