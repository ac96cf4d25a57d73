/*
 * Turns git's worktree listing into entries, then fills in what the listing does not say.
 * read_worktree_list asks for the NUL-terminated form, falls back to lines when git turns out to
 * lack it, and gives either text to parse_worktree_list. It then goes over the entries to settle
 * path, staleness and source branch. The parser works on the text alone and runs no git.
 */
#include "working_tree/worktree_list.h"

#include <system_error>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_worktree.h"
#include "repository/worktree_helpers.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The last named component; a trailing separator does not count.
std::string final_component(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  std::size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  // For "/" nothing follows the separator, and ".." names no folder, so the whole path serves as
  // the name.
  if (name.empty() || name == "..") return std::string(path);
  return std::string(name);
}

}  // namespace

Result<std::vector<WorktreeListEntry>> parse_worktree_list(std::string_view text,
                                                           WorktreeListForm form) {
  const char terminator = form == WorktreeListForm::Lines ? '\n' : '\0';
  std::vector<WorktreeListEntry> entries;
  std::optional<WorktreeListEntry> current;
  // Does nothing when no entry is open, so repeated blank lines, or one just before the end, add
  // no empty entries.
  auto finish = [&] {
    if (current) entries.push_back(std::move(*current));
    current.reset();
  };
  while (!text.empty()) {
    std::size_t end = text.find(terminator);
    // Without a further terminator `end` is npos and the rest of the text is the line, so an
    // unterminated last line still counts.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Only a carriage return directly before a line feed belongs to the line ending; in the NUL
    // form it may be part of a path.
    if (form == WorktreeListForm::Lines && end != std::string_view::npos && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      finish();
    } else if (line.starts_with("worktree ")) {
      finish();
      current = WorktreeListEntry{};
      current->path = std::string(line.substr(9));
      current->name = final_component(current->path);
    } else if (!current) {
      // An attribute needs an open entry, so text that does not start with a "worktree " line
      // fails as a whole.
      return std::unexpected(AppError::git_failed("unexpected worktree list output"));
    } else if (line.starts_with("HEAD ")) {
      current->head = std::string(line.substr(5));
    } else if (line.starts_with("branch ")) {
      std::string_view branch = line.substr(7);
      // "refs/heads/topic" becomes "topic"; a ref elsewhere keeps its full name.
      if (branch.starts_with("refs/heads/")) branch.remove_prefix(11);
      current->branch = std::string(branch);
    } else if (line == "detached") {
      current->detached = true;
    } else if (line == "prunable" || line.starts_with("prunable ")) {
      // The reason git may give after the word is dropped. Lines that match no case, such as
      // "locked", are passed over.
      current->prunable = true;
    } else if (line == "bare") {
      current->bare = true;
    }
  }
  finish();
  return entries;
}

Result<std::vector<WorktreeListEntry>> read_worktree_list(const std::filesystem::path& repository) {
  // A failed exit still comes back as output here, because its text decides between the fallback
  // and an error.
  GitOutput listed = VM_TRY(run_git(worktree_list_run(repository, true)));
  std::vector<WorktreeListEntry> entries;
  if (listed.succeeded()) {
    entries = VM_TRY(parse_worktree_list(text::to_utf8_lossy(listed.stdout_bytes),
                                         WorktreeListForm::NulTerminated));
  } else if (worktree_list_lacks_nul_form(listed)) {
    GitOutput output = VM_TRY(run_git_read(worktree_list_run(repository)));
    std::string text(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
    entries = VM_TRY(parse_worktree_list(text));
  } else {
    return std::unexpected(git_stderr_failure(listed));
  }
  for (WorktreeListEntry& entry : entries) {
    // Only the path is replaced; `name` still comes from git's spelling.
    if (paths_refer_to_same_location(entry.path, repository)) entry.path = repository.string();
    if (entry.prunable) {
      // Following links; any failure to read the folder's metadata means it is gone.
      std::error_code error;
      std::filesystem::file_status status = std::filesystem::status(entry.path, error);
      entry.stale = static_cast<bool>(error) || !std::filesystem::exists(status);
    }
    if (entry.branch) {
      // One source branch that fails to read fails the whole listing; entries without a branch are
      // skipped.
      entry.source_branch = VM_TRY(read_branch_source_config(repository, *entry.branch));
    }
  }
  return entries;
}

}  // namespace vellumark
