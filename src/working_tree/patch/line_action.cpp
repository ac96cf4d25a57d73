/*
 * Applies one selected patch line to the index or to the working-tree file. The entry point checks
 * the entry's state, makes a fresh diff and finds the selection in it again, so the positions used
 * come from the current patch. change_target then turns side, action and line kind into an
 * insertion or a removal, and the helpers under it read a whole version, change one line in memory
 * and write it back. LineActionScope carries the same target, entry, patch lines and selection
 * through them. Stage and unstage are framed by a snapshot before and an undo record after; a
 * discard is not recorded.
 */
#include "working_tree/patch/line_action.h"

#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "text/utf8.h"
#include "working_tree/patch/hunk_patch.h"
#include "working_tree/patch/patch_action_context.h"
#include "working_tree/patch/patch_line_steps.h"
#include "working_tree/patch/patch_refusal.h"
#include "working_tree/patch/working_tree_file_patch.h"

namespace vellumark {
namespace {

using contract::WorkingTreeHunkAction;

using working_tree_patch::refused;

// Holds references only, to locals of apply_working_tree_line_work, so it must not outlive that
// call.
struct LineActionScope {
  const PatchActionTarget& target;
  const WorkingTreeStatusEntry& entry;
  const std::vector<PatchLine>& lines;
  // Zero-based index into `lines`, not a file line number; find_selected_patch_line has made sure
  // it names an addition or a deletion.
  std::size_t selected;
};

// The index version to change; an untracked file has none yet and gets the working-tree
// file's executable bit as its mode.
Result<IndexFileLines> index_version(const LineActionScope& scope) {
  if (scope.entry.untracked) {
    WorkingTreeFileLines file =
        VM_TRY(read_working_tree_file_lines(*scope.target.root, scope.entry.path));
    return IndexFileLines{file.executable ? "100755" : "100644", {}};
  }
  std::optional<IndexFileLines> version =
      VM_TRY(read_index_file_lines(scope.target.repository, scope.entry.path));
  // A path absent from the index starts as an empty regular file: an insertion without an anchor
  // goes in at index 0, while a removal finds no line to match and is refused.
  if (!version) return IndexFileLines{"100644", {}};
  return std::move(*version);
}

// `anchor_on_old` picks the numbering that counts the index's lines: the old one when staging,
// where the index is the patch's old side, and the new one when unstaging, where it is the new
// side.
Result<void> insert_into_index(const LineActionScope& scope, bool anchor_on_old) {
  IndexFileLines version = VM_TRY(index_version(scope));
  LineInsertPosition position =
      VM_TRY(find_line_insert_position(scope.lines, scope.selected, version.lines, anchor_on_old));
  std::string text = VM_TRY(patch_line_file_text(scope.lines, scope.selected));
  // The text goes in with the ending the patch gave it; conversion to CRLF is left to the
  // working-tree insertion.
  insert_file_line(version.lines, position.index, std::move(text));
  return write_index_file_lines(scope.target.repository, scope.entry.path, version.lines,
                                version.mode);
}

// `number` must count index lines, so the caller passes old_line for a staged deletion and
// new_line for an unstaged addition.
Result<void> remove_from_index(const LineActionScope& scope, std::optional<std::uint64_t> number) {
  IndexFileLines version = VM_TRY(index_version(scope));
  std::string text = VM_TRY(patch_line_file_text(scope.lines, scope.selected));
  // `false` asks for an exact match, line ending included, before the line is taken out.
  VM_TRY(remove_matching_file_line(version.lines, number, text, false));
  return write_index_file_lines(scope.target.repository, scope.entry.path, version.lines,
                                version.mode);
}

// Puts a deleted line back where it has no added line to pair with. The working tree is the new
// side of the unstaged patch, hence the anchor on new numbers.
Result<void> insert_into_working_tree(const LineActionScope& scope) {
  const std::filesystem::path& root = *scope.target.root;
  FileLines lines = VM_TRY(read_working_tree_file_lines(root, scope.entry.path)).lines;
  LineInsertPosition position =
      VM_TRY(find_line_insert_position(scope.lines, scope.selected, lines, false));
  std::string text = VM_TRY(patch_line_file_text(scope.lines, scope.selected));
  // The patch can show LF where the file on disk has CRLF; "foo\n" then goes in as "foo\r\n", like
  // the neighbour it is placed by.
  if (position.crlf_form) text = in_crlf_form(std::move(text));
  insert_file_line(lines, position.index, std::move(text));
  return write_working_tree_file_lines(root, scope.entry.path, lines);
}

Result<void> remove_from_working_tree(const LineActionScope& scope) {
  const std::filesystem::path& root = *scope.target.root;
  FileLines lines = VM_TRY(read_working_tree_file_lines(root, scope.entry.path)).lines;
  std::string text = VM_TRY(patch_line_file_text(scope.lines, scope.selected));
  // `true` also accepts the CRLF form of the patch's text, as the file on disk may hold that form.
  VM_TRY(remove_matching_file_line(lines, scope.lines[scope.selected].new_line, text, true));
  return write_working_tree_file_lines(root, scope.entry.path, lines);
}

// Either half of a changed line discarded: the removed text in place of the added line, which
// must still be what the patch showed.
Result<void> discard_changed_line(const LineActionScope& scope, std::size_t deletion,
                                  std::size_t addition) {
  const std::filesystem::path& root = *scope.target.root;
  FileLines lines = VM_TRY(read_working_tree_file_lines(root, scope.entry.path)).lines;
  // Taken without a line ending, because replace_file_line keeps the ending the file's line
  // already has.
  std::string_view removed = VM_TRY(patch_line_text(scope.lines[deletion]));
  std::optional<std::uint64_t> number = scope.lines[addition].new_line;
  std::string added = VM_TRY(patch_line_file_text(scope.lines, addition));
  // A missing or too large number passes this check and is refused by replace_file_line, which has
  // its own message for each.
  if (number && *number <= lines.size() && !file_line_matches(lines, *number, added, true)) {
    return std::unexpected(refused("selected line no longer matches the file content"));
  }
  VM_TRY(replace_file_line(lines, number, removed));
  return write_working_tree_file_lines(root, scope.entry.path, lines);
}

Result<void> change_target(const LineActionScope& scope, bool staged,
                           WorkingTreeHunkAction action) {
  const PatchLine& line = scope.lines[scope.selected];
  bool addition = line.kind == PatchLineKind::Addition;
  if (!staged) {
    switch (action) {
      case WorkingTreeHunkAction::Stage:
        return addition ? insert_into_index(scope, true) : remove_from_index(scope, line.old_line);
      case WorkingTreeHunkAction::Unstage:
        return std::unexpected(refused("the selected line cannot be unstaged"));
      case WorkingTreeHunkAction::Discard:
        return addition ? remove_from_working_tree(scope) : insert_into_working_tree(scope);
    }
  }
  switch (action) {
    case WorkingTreeHunkAction::Stage:
      return std::unexpected(refused("the selected line cannot be staged"));
    case WorkingTreeHunkAction::Unstage:
      return addition ? remove_from_index(scope, line.new_line) : insert_into_index(scope, false);
    case WorkingTreeHunkAction::Discard:
      break;
  }
  return std::unexpected(refused("the selected line cannot be discarded"));
}

}  // namespace

Result<void> apply_working_tree_line_work(const CallContext& call,
                                          const contract::ApplyWorkingTreeLineArguments& args) {
  PatchActionTarget target = VM_TRY(read_patch_action_target(call, args.file_path));
  // A named local, so the lock is held until the function returns, over the diff, the edit and the
  // undo record.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(target.repository));
  if (!target.root) return std::unexpected(refused("repository has no working tree"));
  if (!target.entry) return std::unexpected(refused("selected file is no longer changed"));
  const WorkingTreeStatusEntry& entry = *target.entry;
  if (entry.conflicted) {
    return std::unexpected(refused("the selected line cannot be changed from this file state"));
  }
  if (args.staged && !entry.staged) return std::unexpected(refused("selected file is not staged"));
  // An untracked file counts as unstaged work, although it has no index version to differ from.
  if (!args.staged && !entry.unstaged && !entry.untracked) {
    return std::unexpected(refused("selected file has no unstaged changes"));
  }
  if (entry.submodule) return std::unexpected(refused("line actions cannot change a submodule"));
  GitOutput diff = VM_TRY(run_working_tree_diff(target.repository, target.root, entry, args.staged,
                                                PatchWhitespace::Show, std::nullopt, true));
  if (!text::is_valid_utf8(diff.stdout_bytes)) {
    return std::unexpected(refused("line actions require UTF-8 text files"));
  }
  // A binary or mode-only change gives a diff without hunks, so there is no line to act on.
  if (find_hunk_starts(diff.stdout_bytes).empty()) {
    return std::unexpected(refused("selected file has no textual hunks"));
  }
  std::vector<PatchLine> lines = parse_diff_lines(diff.stdout_bytes);
  std::size_t selected = VM_TRY(find_selected_patch_line(lines, args.line));
  LineActionScope scope{target, entry, lines, selected};

  // Must come before change_target: with "-old" and "+new" paired, inserting "old" alone would
  // leave both lines and removing "new" alone would leave neither. Either half therefore writes
  // "old" over "new".
  if (!args.staged && args.action == WorkingTreeHunkAction::Discard) {
    if (auto pair = find_paired_change_line(lines, selected)) {
      return discard_changed_line(scope, pair->first, pair->second);
    }
  }
  bool journaled = args.action != WorkingTreeHunkAction::Discard;
  std::vector<WorkingTreeSnapshot> before;
  if (journaled) {
    // Has to be captured before change_target writes, since the undo record is built from the
    // state found here.
    before = VM_TRY(capture_working_tree_snapshot(target.repository, target.root,
                                                  entry_snapshot_paths(entry), false, true));
  }
  // A failure returns here, so an edit that was refused leaves no undo record.
  VM_TRY(change_target(scope, args.staged, args.action));
  if (!journaled) return {};
  return record_working_tree_action(target.repository, target.root, "Apply working-tree line",
                                    std::move(before));
}

}  // namespace vellumark
