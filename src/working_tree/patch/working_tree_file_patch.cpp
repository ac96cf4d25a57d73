/*
 * Builds the patch of one side of a changed file. The path is looked up in git's status first; a
 * listed file with changes on the asked side is diffed, parsed, then given its blame and both
 * versions' contents. A path the status does not list, or one with nothing unstaged when that side
 * is asked for, is previewed from the worktree instead. Errors end the call, except a failed read
 * of the index version, which only leaves the blame empty.
 */
#include "working_tree/patch/working_tree_file_patch.h"

#include <algorithm>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_diff_working_tree.h"
#include "git_command/verbs/git_log.h"
#include "history/inspection/blame_lines.h"
#include "history/inspection/patch_diff.h"
#include "working_tree/cli_status.h"
#include "working_tree/patch/patch_contents.h"
#include "working_tree/patch/working_tree_file_preview.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

// The two enums list the same modes in the same order.
DiffWhitespace diff_whitespace(PatchWhitespace whitespace) {
  // The cast carries the number over, not the name. A mode added or moved in one enum alone would
  // still compile and quietly select a different mode.
  return static_cast<DiffWhitespace>(whitespace);
}

// Untracked and conflicted entries count as having an unstaged side, even with their unstaged flag
// off.
Result<void> check_side(const WorkingTreeStatusEntry& entry, bool staged) {
  if (staged && !entry.staged)
    return std::unexpected(AppError::refused("selected file is not staged"));
  if (!staged && !entry.unstaged && !entry.untracked && !entry.conflicted)
    return std::unexpected(AppError::refused("selected file has no unstaged changes"));
  return {};
}

// The removed lines' authors. On the unstaged side of a file whose index differs from HEAD,
// the old numbers are the index version's, so that version is what is blamed.
std::vector<BlameLine> blame_removed(const std::filesystem::path& repository,
                                     const WorkingTreeStatusEntry& entry, bool staged,
                                     const std::vector<PatchLine>& lines) {
  std::string old_path = old_side_path(entry, staged);
  // With nothing staged the index holds what HEAD holds, so the old numbers fit HEAD on either
  // side.
  if (staged || !entry.staged) return blame_line_range(repository, "HEAD", old_path, lines);
  Result<GitOutput> index_version = run_git_read(shown_file_run(repository, ":" + old_path));
  if (!index_version) return {};
  return blame_line_range_in_contents(repository, index_version->stdout_bytes, old_path, lines);
}

}  // namespace

Result<GitOutput> run_working_tree_diff(const std::filesystem::path& repository,
                                        const std::optional<std::filesystem::path>& root,
                                        const WorkingTreeStatusEntry& entry, bool staged,
                                        PatchWhitespace whitespace,
                                        std::optional<std::uint32_t> context_lines, bool whole) {
  VM_TRY(check_side(entry, staged));
  WorkingTreeDiffRequest request;
  request.path = entry.path;
  request.old_path = entry.old_path;
  request.staged = staged;
  request.untracked = entry.untracked && !staged;
  request.whitespace = diff_whitespace(whitespace);
  // No value gives the default, and a larger one is cut to the maximum.
  request.context_lines = std::min(context_lines.value_or(kDefaultContextLines), kMaxContextLines);
  // This must come before the run below, which dereferences root for an untracked file.
  if (request.untracked && !root)
    return std::unexpected(AppError::refused("repository has no working tree"));
  // The untracked form names the file relative to the root, where it runs.
  GitOutput output = VM_TRY(run_git(working_tree_diff_run(
      request.untracked ? *root : repository, request,
      whole ? std::nullopt : std::optional<std::size_t>(kPatchTextCapBytes))));
  // Checked before the exit code, so a diff cut at the cap is returned as an answer and not judged
  // as a failed run.
  if (output.stdout_over_limit) return output;
  // Exit code 1 passes only for an untracked file whose run was not stopped; a tracked file's run
  // has to succeed.
  bool differs = request.untracked && output.exit_code == 1 && !output.stopped;
  if (!output.succeeded() && !differs) return std::unexpected(git_failure(output));
  return output;
}

Result<FilePatchResult> build_working_tree_file_patch(const WorkingTreeFilePatchRequest& request) {
  if (path_holds_nul(request.file_path)) return std::unexpected(path_with_nul_error());
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(request.path));
  std::filesystem::path repository = snapshot.path;
  std::optional<std::filesystem::path> root;
  if (snapshot.worktree_path) root = *snapshot.worktree_path;

  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_cli_status_records(repository));
  auto found = std::find_if(entries.begin(), entries.end(), [&](const WorkingTreeStatusEntry& e) {
    return e.path == request.file_path;
  });
  // Only the unstaged side falls back to a preview. A listed file asked for as staged without
  // staged changes goes on and is refused by check_side.
  bool nothing_unstaged = found != entries.end() && !request.staged && !found->unstaged &&
                          !found->untracked && !found->conflicted;
  if (found == entries.end() || nothing_unstaged) {
    if (!root) return std::unexpected(AppError::refused("repository has no working tree"));
    return build_working_tree_file_preview(*root, request.file_path, request.generation);
  }
  const WorkingTreeStatusEntry& entry = *found;

  GitOutput diff = VM_TRY(run_working_tree_diff(repository, root, entry, request.staged,
                                                request.whitespace, request.context_lines));
  FilePatchResult result;
  result.generation = request.generation;
  FilePatch& patch = result.patch;
  patch.commit = request.staged ? "index" : "working-tree";
  patch.path = request.file_path;
  patch.old_path = entry.old_path;
  // On false the result goes back as it stands, without blame or contents. The blame below needs
  // the lines this call fills in.
  if (!read_patch_text(patch, diff.stdout_bytes, diff.stdout_over_limit)) return result;
  patch.line_blame = blame_removed(repository, entry, request.staged, patch.lines);
  // Unlike the blame, a failure here fails the whole patch.
  PatchContents contents =
      VM_TRY(read_working_tree_patch_contents(repository, root, entry, request.staged));
  patch.old_content = std::move(contents.old_content);
  patch.new_content = std::move(contents.new_content);
  patch.content_truncated = contents.truncated;
  return result;
}

}  // namespace vellumark
