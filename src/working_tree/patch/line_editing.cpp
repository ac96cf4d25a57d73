/*
 * Runs every in-place edit of a line through one routine. The public functions pack their
 * arguments, a line span and a lambda into an EditRequest, and run_line_edit does the checks, the
 * snapshot, the reads, the edit and the writes. The lambda works on lines in memory: on the
 * working-tree lines for an unstaged request, and on index and working-tree lines in turn for a
 * staged one. Nothing is written until each of these edits has succeeded. The undo record is made
 * after the writes, from the snapshot taken before them.
 */
#include "working_tree/patch/line_editing.h"

#include <algorithm>
#include <functional>

#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "working_tree/patch/file_line_edits.h"
#include "working_tree/patch/patch_action_context.h"
#include "working_tree/patch/patch_line_steps.h"
#include "working_tree/patch/patch_refusal.h"

namespace vellumark {
namespace {

using working_tree_patch::refused;

using LineEdit = std::function<Result<void>(FileLines&)>;

// One line edit as every command runs it; `moving` picks the move's wording.
struct EditRequest {
  // The references here and the pointers in `texts` look into the caller's arguments, so a request
  // must be run before that caller returns.
  const CallContext& call;
  const std::string& file_path;
  bool staged;
  const contract::WorkingTreeEditableLineSelection& line;
  std::vector<const std::string*> texts;  // each must stay on one line
  const char* multi_line_message;
  bool moving = false;
  std::optional<std::string> placement;  // the move's, checked after the status
  // One-based file positions the edit involves; the end bounds how far index and working tree must
  // agree.
  LineSpan span;
  const char* label;
  // Runs twice for a staged request, once on each version, so it must depend only on the arguments
  // and on the lines it is handed.
  LineEdit edit;
};

// A lone "\r" counts as a break as well as "\n".
bool breaks_line(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The line sent with its content must still be that line.
Result<void> check_selected_content(const FileLines& lines,
                                    const contract::WorkingTreeEditableLineSelection& line) {
  // Without content, or without a position inside the file, there is nothing to compare; a bad
  // position is left to the edit, as replace_file_line refuses it.
  if (!line.content || !line.new_line || *line.new_line == 0 || *line.new_line > lines.size()) {
    return {};
  }
  std::string_view shown = *line.content;
  // The content carries the patch's one-character marker, so "+foo" is compared as "foo".
  if (!shown.empty()) shown.remove_prefix(1);
  if (without_terminator(lines[*line.new_line - 1]) != shown) {
    return std::unexpected(refused("selected line no longer matches the file content"));
  }
  return {};
}

// The working-tree file changes with the index only where both hold the same lines up to the
// last position involved, each with its own line endings.
Result<void> check_versions_agree(const FileLines& index, const FileLines& worktree,
                                  LineSpan span) {
  // Clamped to the index: a span ending at 9 in a 7-line index compares 7 lines, and the edit
  // itself judges the position.
  std::uint64_t last = std::min<std::uint64_t>(span.last, index.size());
  bool agree = worktree.size() >= last;
  for (std::uint64_t i = 0; agree && i < last; ++i) {
    agree = without_terminator(index[i]) == without_terminator(worktree[i]);
  }
  if (agree) return {};
  return std::unexpected(
      refused("the working-tree file differs from the staged version at the selected line; "
              "stage or discard those changes first"));
}

// The order matters: text and line kind are refused before the repository is read, the entry's
// state before the snapshot is taken, and both versions are edited in memory before the first
// write.
Result<void> run_line_edit(const EditRequest& request) {
  for (const std::string* text : request.texts) {
    if (breaks_line(*text)) return std::unexpected(refused(request.multi_line_message));
  }
  // A removed line is not in the version being edited, so it has no position there to change.
  if (request.line.kind == "deletion") {
    return std::unexpected(refused(request.moving ? "removed lines cannot be moved"
                                                  : "removed lines cannot be edited"));
  }
  VM_TRY(check_confined_file_path(request.file_path));
  PatchActionTarget target = VM_TRY(read_patch_action_target(request.call, request.file_path));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(target.repository));
  if (!target.root) return std::unexpected(refused("repository has no working tree"));
  // A file without a status entry passes here; only a staged edit needs one.
  if (target.entry && target.entry->conflicted) {
    return std::unexpected(
        refused(request.moving ? "the selected line cannot be moved from this file state"
                               : "the selected line cannot be edited from this file state"));
  }
  if (request.staged && (!target.entry || !target.entry->staged)) {
    return std::unexpected(refused("selected file is not staged"));
  }
  // move_working_tree_line_work treats any word but "after" as "before", so an unknown placement
  // has to be stopped here.
  if (request.placement && *request.placement != "before" && *request.placement != "after") {
    return std::unexpected(refused("unsupported line move placement"));
  }
  std::vector<WorkingTreeSnapshot> before = VM_TRY(capture_working_tree_snapshot(
      target.repository, target.root, {request.file_path}, true, request.staged));
  const std::filesystem::path& root = *target.root;

  FileLines worktree = VM_TRY(read_working_tree_file_lines(root, request.file_path)).lines;
  // The lines as read are kept beside the edited copy, to tell later whether the file needs
  // writing.
  FileLines edited_worktree = worktree;
  std::optional<IndexFileLines> index;
  if (request.staged) {
    index = VM_TRY(read_index_file_lines(target.repository, request.file_path));
    if (!index) return std::unexpected(refused("selected file is not staged"));
    // The selection's number counts index lines on the staged side, so its content is checked
    // there; agreement of the versions then carries the position over to the working tree.
    VM_TRY(check_selected_content(index->lines, request.line));
    VM_TRY(check_versions_agree(index->lines, worktree, request.span));
    VM_TRY(request.edit(index->lines));
  } else {
    VM_TRY(check_selected_content(worktree, request.line));
  }
  VM_TRY(request.edit(edited_worktree));

  if (index) {
    VM_TRY(write_index_file_lines(target.repository, request.file_path, index->lines, index->mode));
  }
  // Starts as success, so an edit that leaves the working-tree lines equal skips the write. A
  // failed write is held here until the undo record is made, and returned after it.
  Result<void> written;
  if (edited_worktree != worktree) {
    written = write_working_tree_file_lines(root, request.file_path, edited_worktree);
  }
  // A working-tree write that fails after the index changed is still undoable.
  VM_TRY(
      record_working_tree_action(target.repository, target.root, request.label, std::move(before)));
  return written;
}

LineSpan span_of(const contract::WorkingTreeEditableLineSelection& line, std::uint64_t before,
                 std::uint64_t after) {
  std::uint64_t p = line.new_line.value_or(0);
  return {p > before ? p - before : 0, p + after};
}

// The request of an edit that writes the user's texts, from the arguments every one shares.
template <class Arguments>
EditRequest text_edit(const CallContext& call, const Arguments& args,
                      std::vector<const std::string*> texts, const char* multi_line_message,
                      LineSpan span, const char* label, LineEdit edit) {
  // Filled by position, so the values must follow the field order of EditRequest; `false` and the
  // empty placement mark the request as no move.
  return {call,  args.file_path, args.staged, args.line, std::move(texts), multi_line_message,
          false, std::nullopt,   span,        label,     std::move(edit)};
}

}  // namespace

Result<void> edit_working_tree_line_work(const CallContext& call,
                                         const contract::EditWorkingTreeLineArguments& args) {
  return run_line_edit(
      text_edit(call, args, {&args.new_content}, "inline line edits must stay on one line",
                span_of(args.line, 0, 0), "Edit working-tree line", [&](FileLines& lines) {
                  // replace_file_line keeps each line's own ending, so on a staged edit index and
                  // working tree may differ in LF and CRLF and stay that way.
                  return replace_file_line(lines, args.line.new_line, args.new_content);
                }));
}

Result<void> split_working_tree_line_work(const CallContext& call,
                                          const contract::SplitWorkingTreeLineArguments& args) {
  // Each half is checked for line breaks, as a break in either would make more than two lines.
  return run_line_edit(text_edit(
      call, args, {&args.left_content, &args.right_content},
      "inline line splits must stay on one line per side", span_of(args.line, 0, 0),
      "Split working-tree line", [&](FileLines& lines) {
        return split_file_line(lines, args.line.new_line, args.left_content, args.right_content);
      }));
}

Result<void> merge_working_tree_line_with_next_work(
    const CallContext& call, const contract::MergeWorkingTreeLineWithNextArguments& args) {
  return run_line_edit(
      text_edit(call, args, {&args.new_content}, "inline line merges must stay on one line",
                span_of(args.line, 0, 1), "Merge working-tree line", [&](FileLines& lines) {
                  return merge_file_line_with_next(lines, args.line.new_line, args.new_content);
                }));
}

Result<void> merge_working_tree_line_with_previous_work(
    const CallContext& call, const contract::MergeWorkingTreeLineWithPreviousArguments& args) {
  return run_line_edit(
      text_edit(call, args, {&args.new_content}, "inline line merges must stay on one line",
                span_of(args.line, 1, 0), "Merge working-tree line", [&](FileLines& lines) {
                  return merge_file_line_with_previous(lines, args.line.new_line, args.new_content);
                }));
}

Result<void> move_working_tree_line_work(const CallContext& call,
                                         const contract::MoveWorkingTreeLineArguments& args) {
  // Taking a missing number as 0 serves the span only; move_file_line gets the original optionals.
  std::uint64_t source = args.line.new_line.value_or(0);
  std::uint64_t target = args.target_line.new_line.value_or(0);
  LineSpan span{std::min(source, target), std::max(source, target)};
  bool after = args.placement == "after";
  return run_line_edit({call,
                        args.file_path,
                        args.staged,
                        args.line,
                        {},
                        "",
                        true,
                        args.placement,
                        span,
                        "Move working-tree line",
                        [&, after](FileLines& lines) {
                          return move_file_line(lines, args.line.new_line,
                                                args.target_line.new_line, after);
                        }});
}

}  // namespace vellumark
