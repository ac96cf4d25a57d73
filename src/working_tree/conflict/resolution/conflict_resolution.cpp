/*
 * Reads the state of a conflicted file and applies a chosen resolution to it. Both paths start in
 * find_conflicted_file, which checks the path and looks it up in git's status. Reading gathers the
 * working-tree text, the three index stages and the label names, then lets
 * decide_conflict_resolution judge the facts. Applying holds the repository write lock while it
 * compares the file with what the caller expected, rewrites or removes it, records the change and
 * reads the state afresh.
 */
#include "working_tree/conflict/resolution/conflict_resolution.h"

#include <algorithm>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history/inspection/patch_diff.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/cli_status.h"
#include "working_tree/conflict/resolution/conflict_resolution_steps.h"
#include "working_tree/patch/edited_file_contents.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

AppError refused(const char* message) { return AppError::refused(message); }

// What find_conflicted_file hands on once its checks have passed. `root` is the working tree's
// path, so later steps need not test whether there is one.
struct ConflictedFile {
  RepositorySnapshot snapshot;
  std::filesystem::path root;
  WorkingTreeStatusEntry entry;
};

Result<ConflictedFile> find_conflicted_file(const std::string& path, const std::string& file_path,
                                            bool must_be_conflicted) {
  // Checked first, because a NUL would cut the path short wherever it is passed as a C string.
  if (path_holds_nul(file_path)) return std::unexpected(path_with_nul_error());
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  if (!snapshot.worktree_path) return std::unexpected(refused("repository has no working tree"));
  VM_TRY(check_confined_file_path(file_path));
  std::vector<WorkingTreeStatusEntry> entries =
      VM_TRY(read_cli_status_records(std::filesystem::path(snapshot.path)));
  // Applying demands a conflicted entry. Reading the state accepts any status entry for the path,
  // so it still answers when git no longer reports a conflict. A path without an entry is refused
  // either way.
  auto found = std::find_if(entries.begin(), entries.end(), [&](const WorkingTreeStatusEntry& e) {
    return e.path == file_path && (e.conflicted || !must_be_conflicted);
  });
  if (found == entries.end())
    return std::unexpected(refused("selected file is no longer conflicted"));
  // Copied out before the snapshot is moved into the result.
  std::filesystem::path root(*snapshot.worktree_path);
  return ConflictedFile{std::move(snapshot), std::move(root), std::move(*found)};
}

// A detached HEAD is shown by seven characters of its commit, as in "detached 1a2b3c4". The final
// std::get throws for any alternative not handled here, so a new kind of head needs its own
// branch.
std::string head_label(const RepositoryHead& head) {
  if (const auto* branch = std::get_if<BranchHead>(&head)) return branch->name;
  if (const auto* detached = std::get_if<DetachedHead>(&head)) {
    return "detached " + detached->commit.substr(0, 7);
  }
  return std::get<UnbornHead>(head).name;
}

// Maps object ids to names for the marker labels. A git that exits with failure merely adds no
// names, while an error from the run itself ends the read.
Result<ConflictLabelTable> read_conflict_label_sources(const std::filesystem::path& repository) {
  ConflictLabelTable labels;
  GitOutput refs = VM_TRY(run_git(for_each_ref_run(
      repository, {{"objectname", "refname:short"}, " "}, {"refs/heads", "refs/remotes"})));
  if (refs.succeeded()) {
    std::string_view output = refs.stdout_bytes;
    while (!output.empty()) {
      std::size_t end = output.find('\n');
      std::string_view line = output.substr(0, end);
      output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      // An object id holds no space, so the first one ends the id and the rest of the line is the
      // name.
      std::size_t space = line.find(' ');
      if (space == std::string_view::npos) continue;
      // emplace keeps the name already present, so of two refs at one commit the first listed is
      // shown.
      labels.emplace(std::string(line.substr(0, space)),
                     text::to_utf8_lossy(line.substr(space + 1)));
    }
  }
  GitOutput merge_head = VM_TRY(run_git(verify_revision_run(repository, "MERGE_HEAD", true)));
  if (merge_head.succeeded()) {
    // For the same reason "incoming" is used only when no listed branch points at the merged
    // commit.
    labels.emplace(std::string(trim_unicode_space(text::to_utf8_lossy(merge_head.stdout_bytes))),
                   "incoming");
  }
  return labels;
}

// Stage 1, 2 or 3 of the file as bytes; none when the index has no such stage.
Result<std::optional<std::string>> read_conflict_stage(const std::filesystem::path& repository,
                                                       int stage, const std::string& file_path) {
  // Asks git for a name such as ":2:src/a.txt". Stage 1 is the common base, 2 the current side and
  // 3 the incoming side.
  GitOutput shown =
      VM_TRY(run_git(shown_file_run(repository, ":" + std::to_string(stage) + ":" + file_path)));
  // A non-zero exit is taken to mean that the stage is absent, as when one side deleted the file.
  if (!shown.succeeded()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(shown.stdout_bytes));
}

std::optional<std::string> decoded(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return text::to_utf8_lossy(*bytes);
}

bool holds_nul(const std::optional<std::string>& bytes) {
  return bytes && bytes->find('\0') != std::string::npos;
}

// Collects everything the conflict view shows for one file. The worktree text and stages are
// decoded for display, but the binary test runs on the raw bytes.
Result<ConflictResolutionState> read_state(const ConflictedFile& file,
                                           const std::string& file_path) {
  std::filesystem::path repository(file.snapshot.path);
  // A submodule's folder is no file to read; it is resolved outside the view.
  std::optional<std::string> bytes;
  if (!file.entry.submodule) bytes = VM_TRY(read_working_tree_file_bytes(file.root, file_path));
  bool binary = holds_nul(bytes);
  // Binary, missing and submodule paths all give empty text, so no regions are parsed for them.
  std::string text = bytes && !binary ? text::to_utf8_lossy(*bytes) : std::string();

  ConflictLabelTable labels = VM_TRY(read_conflict_label_sources(repository));
  // `names` points at `labels`, which must stay alive while it is used. `head` is set here, which
  // is why it can be dereferenced below without a test.
  ConflictMarkerNames names{head_label(file.snapshot.head), &labels};
  std::size_t marker_size = read_conflict_marker_size(file.root, file_path);

  ConflictResolutionState state;
  state.path = file_path;
  state.worktree = text;
  state.conflicts = parse_conflict_markers(text, names, marker_size);
  std::optional<std::string> stages[3];
  for (int stage = 1; stage <= 3; ++stage) {
    // The array counts from 0, so stage 1 lands in stages[0] and stage 3 in stages[2].
    stages[stage - 1] = VM_TRY(read_conflict_stage(repository, stage, file_path));
  }
  ConflictFacts facts;
  facts.submodule = file.entry.submodule;
  // A NUL in the working-tree file or in a single stage is enough to treat the whole conflict as
  // binary.
  facts.binary = binary || holds_nul(stages[0]) || holds_nul(stages[1]) || holds_nul(stages[2]);
  facts.regions = state.conflicts.size();
  facts.file_exists = bytes.has_value();
  facts.base = stages[0].has_value();
  facts.current = stages[1].has_value();
  facts.incoming = stages[2].has_value();
  ConflictDecision decision = decide_conflict_resolution(facts);
  state.resolution_state = decision.status;
  state.resolution_reason = std::move(decision.reason);
  state.base = decoded(stages[0]);
  state.current = decoded(stages[1]);
  state.incoming = decoded(stages[2]);
  // The labels for the whole file come from its first region. Without regions, the current side is
  // named after HEAD and the incoming side gets a general name.
  state.current_label =
      state.conflicts.empty() ? *names.head : state.conflicts.front().current_label;
  state.incoming_label =
      state.conflicts.empty() ? "Incoming branch" : state.conflicts.front().incoming_label;
  return state;
}

}  // namespace

Result<ConflictResolutionState> read_conflict_resolution_state(const std::string& path,
                                                               const std::string& file_path) {
  ConflictedFile file = VM_TRY(find_conflicted_file(path, file_path, false));
  return read_state(file, file_path);
}

Result<ConflictResolutionState> apply_conflict_resolution_work(
    const contract::ApplyConflictResolutionArguments& args) {
  ConflictedFile file = VM_TRY(find_conflicted_file(args.path, args.file_path, true));
  std::filesystem::path repository(file.snapshot.path);
  // Held until the function returns, so the comparison, the write and the closing read all happen
  // under one lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // A missing file is read as empty bytes, so a conflict in which the file was deleted can still
  // be resolved from its stages.
  std::string bytes =
      VM_TRY(read_working_tree_file_bytes(file.root, args.file_path)).value_or(std::string());
  // The caller's text came from the decoded state, so the bytes are decoded the same way before
  // comparing. A mismatch stops here, before anything is written.
  if (args.expected_worktree && text::to_utf8_lossy(bytes) != *args.expected_worktree) {
    return std::unexpected(
        AppError::stale("conflicted file changed outside the app; refresh the conflict view before "
                        "applying a planned resolution"));
  }
  std::optional<std::string> current = VM_TRY(read_conflict_stage(repository, 2, args.file_path));
  std::optional<std::string> incoming = VM_TRY(read_conflict_stage(repository, 3, args.file_path));
  // The outcome decides between three actions: remove the file, replace it with whole content, or,
  // for any other outcome, rewrite a single marked region.
  OneSidedOutcome outcome = VM_TRY(resolve_one_sided_conflict(args.choice, current, incoming));
  if (std::holds_alternative<RemoveFile>(outcome)) {
    VM_TRY(remove_working_tree_file(file.root, args.file_path));
  } else if (const auto* write = std::get_if<WriteContent>(&outcome)) {
    VM_TRY(write_working_tree_file_bytes(file.root, args.file_path, write->bytes));
  } else {
    // Works on the raw bytes, not the decoded text, so decoding does not alter invalid UTF-8
    // before the file is written back.
    std::string resolved =
        VM_TRY(resolve_conflict_region(bytes, args.conflict_index, args.choice, args.custom_content,
                                       read_conflict_marker_size(file.root, args.file_path)));
    VM_TRY(write_working_tree_file_bytes(file.root, args.file_path, resolved));
  }
  // Reached only after the file was written or removed, since each failure above returns first.
  record_unrecorded_change(repository, "Resolve conflict", "rewrote a conflicted file");
  // Read again from disk and index, so the caller sees the regions that remain after the change.
  return read_conflict_resolution_state(args.path, args.file_path);
}

}  // namespace vellumark
