/*
 * Finds out how far git got with the step it had begun when a rebase, cherry-pick or revert is
 * found under way. read_step_in_progress takes the step from git's own state files, then compares
 * its commit with HEAD, the marker and, where needed, the rewritten lists or the abort-safety
 * file. Its result feeds the other two entry points: list_step_leftovers names files the step may
 * have left in the working tree, and complete_step_records brings git's records up to date. Only
 * the last of these writes to the repository, and it relies on the flags and the snapshot of the
 * earlier read.
 */
#include "history_actions/interrupted_step.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "history_actions/raw_commit_reads.h"
#include "repository/sequencer_state.h"
#include "state_files/replaced_file.h"
#include "state_files/state_file_read.h"
#include "text/text_lines.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

// A file of git's folder: none when it does not exist.
Result<std::optional<std::string>> read_git_file(const std::filesystem::path& path) {
  auto read = read_state_file(path);
  // A failed read is an error and not "no file", since an absent marker or list would change the
  // verdict on the step.
  if (!read) {
    return std::unexpected(
        refusal(fmt::format("read {} for operation recovery: {}", path.string(), read.error())));
  }
  return std::move(*read);
}

// The full id a marker file holds; empty when it holds none.
Result<std::string> read_marker_id(const std::filesystem::path& path) {
  std::optional<std::string> text = VM_TRY(read_git_file(path));
  if (!text) return std::string();
  std::string_view id = trim_unicode_space(*text);
  // Text that is not a full id becomes an empty string, which never equals the step's full id, so
  // the step then does not count as stopped.
  return is_full_object_id(id) ? std::string(id) : std::string();
}

// A message as git compares it after its clean-up: no blank at line ends, no blank lines
// around it.
std::string cleaned_message(std::string_view message) {
  std::vector<std::string> lines;
  for (std::string_view line : text::text_lines(message, true)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines.emplace_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Leading blank lines are skipped here, trailing ones were popped above, and inner ones stay:
  // "\nFix  \n\nBody\n\n" becomes "Fix\n\nBody\n". A message of blank lines only gives an empty
  // string.
  auto first = std::ranges::find_if(lines, [](const std::string& line) { return !line.empty(); });
  std::string cleaned;
  for (auto line = first; line != lines.end(); ++line) cleaned += *line + "\n";
  return cleaned;
}

// Whether `head` is the commit a step of `command` makes of `step`: a pick keeps the author
// and the message (a "-x" pick names the commit), a revert names the commit it reverts.
bool holds_step(const RawCommit& head, const RawCommit& step, const std::string& command,
                const std::string& commit) {
  // A revert is a new commit with its own author and message, so only the line naming the reverted
  // commit can tie it to the step.
  if (command == "revert") {
    return head.message.find("This reverts commit " + commit) != std::string::npos;
  }
  if (head.message.find("(cherry picked from commit " + commit + ")") != std::string::npos) {
    return true;
  }
  // Author and message must both match; the id is no help, because a picked commit gets a new one
  // on a new parent.
  return head.author == step.author &&
         cleaned_message(head.message) == cleaned_message(step.message);
}

// The commits a rebase lists as rewritten so far ("old new" a line); a fixup chain stays in
// the pending list until it ends.
Result<std::set<std::string>> rewritten_commits(const std::filesystem::path& rebase_folder) {
  std::set<std::string> commits;
  for (const char* name : {"rewritten-list", "rewritten-pending"}) {
    std::optional<std::string> text = VM_TRY(read_git_file(rebase_folder / name));
    if (!text) continue;
    for (std::string_view line : text::text_lines(*text, true)) {
      // Keeps the old id, the part before the space: "aaa bbb" gives aaa. A line without a space
      // is taken whole, since find returns npos.
      commits.emplace(line.substr(0, line.find(' ')));
    }
  }
  return commits;
}

// Copies the records out of the output into a sorted set, the order that set_intersection needs
// later.
std::set<std::string> nul_set(std::string_view output) {
  std::set<std::string> records;
  for (std::string_view record : nul_records(output)) records.emplace(record);
  return records;
}

}  // namespace

Result<std::optional<StepInProgress>> read_step_in_progress(const RepositorySnapshot& snapshot) {
  const std::filesystem::path repository = snapshot.path;
  const std::filesystem::path git_directory = snapshot.git_directory;
  std::optional<TodoStep> begun;
  StepInProgress step;
  switch (snapshot.repository_state) {
    case RepositoryState::Rebase: {
      std::optional<std::string> done =
          VM_TRY(read_git_file(git_directory / "rebase-merge" / "done"));
      // The last line of "done" is the step begun most recently. Without the file no step is known
      // and the function returns none.
      if (done) begun = last_todo_step(*done);
      step.marker = "REBASE_HEAD";
      break;
    }
    case RepositoryState::CherryPick:
    case RepositoryState::Revert:
      // Here the step comes from the sequencer's state; when that gives none, begun stays empty.
      if (std::optional<SequencerStep> first = read_sequencer_step(git_directory)) {
        begun = first->step;
      }
      step.marker =
          snapshot.repository_state == RepositoryState::Revert ? "REVERT_HEAD" : "CHERRY_PICK_HEAD";
      break;
    default:
      break;
  }
  // An unborn HEAD has no commit to compare the step with.
  if (!begun || std::holds_alternative<UnbornHead>(snapshot.head)) {
    return std::optional<StepInProgress>();
  }
  std::optional<std::string> commit =
      VM_TRY(resolve_revision(repository, begun->commit + "^{commit}"));
  if (!commit || !is_full_object_id(*commit)) return std::optional<StepInProgress>();
  step.command = begun->command;
  step.commit = std::move(*commit);
  const std::string head = VM_TRY(head_commit_of(snapshot));

  std::vector<std::string> ids = {head};
  // After a fast-forwarded pick HEAD is the step's commit itself, so the id is asked for once and
  // both lookups below find the same entry.
  if (step.commit != head) ids.push_back(step.commit);
  std::map<std::string, RawCommit> commits = VM_TRY(read_raw_commits(repository, ids));
  const RawCommit& head_commit = commits.at(head);
  const RawCommit& step_commit = commits.at(step.commit);
  // A root commit leaves the parent empty, and list_step_leftovers then reports nothing.
  if (!step_commit.parents.empty()) step.parent = step_commit.parents.front();

  step.stopped = VM_TRY(read_marker_id(git_directory / step.marker)) == step.commit;
  step.recorded =
      head == step.commit || holds_step(head_commit, step_commit, step.command, step.commit);
  if (snapshot.repository_state == RepositoryState::Rebase) {
    // A squash or reword changes the message, so HEAD may not look like the step although it is
    // done; the rewritten lists settle that. The return below leaves both behind flags false for a
    // rebase.
    step.recorded = step.recorded ||
                    VM_TRY(rewritten_commits(git_directory / "rebase-merge")).contains(step.commit);
    return std::optional<StepInProgress>(std::move(step));
  }

  // git's abort rewinds only from the HEAD it recorded last; one it was killed before moving
  // on from is the HEAD before the step, or nothing at all when the kill cut its write short.
  if (step.recorded) {
    std::optional<std::string> safety_text =
        VM_TRY(read_git_file(git_directory / "sequencer" / "abort-safety"));
    std::string safety(trim_unicode_space(safety_text.value_or("")));
    // Say the step was made on A and HEAD is now B. A safety of A, or an empty one, means the file
    // was not moved on, so safety_behind is set. A safety of B means only the marker can be
    // behind, and any other id leaves both flags unset.
    const bool before_step =
        safety.empty() || (!head_commit.parents.empty() && safety == head_commit.parents.front());
    if (before_step || safety == head) {
      step.marker_behind = step.stopped;
      step.safety_behind = before_step;
    }
  }
  return std::optional<StepInProgress>(std::move(step));
}

Result<std::vector<std::string>> list_step_leftovers(const std::filesystem::path& repository,
                                                     const StepInProgress& step) {
  if (!step.parent) return std::vector<std::string>();
  GitOutput changed =
      VM_TRY(run_git_read(commit_diff_paths_run(repository, *step.parent, step.commit)));
  std::set<std::string> step_paths = nul_set(changed.stdout_bytes);
  // A step that changes no paths can leave nothing behind, so the two working-tree reads are
  // skipped.
  if (step_paths.empty()) return std::vector<std::string>();
  GitOutput untracked = VM_TRY(run_git_read(untracked_files_run(repository)));
  GitOutput unstaged = VM_TRY(run_git_read(unstaged_paths_run(repository)));
  std::set<std::string> left = nul_set(untracked.stdout_bytes);
  // merge keeps one entry for a path that is in both sets.
  left.merge(nul_set(unstaged.stdout_bytes));
  std::vector<std::string> leftovers;
  // Limits the result to paths the step's commit changes: left {a, b, n} and step {b, n, z} give
  // {b, n}, so an unrelated untracked file a is not reported.
  std::ranges::set_intersection(left, step_paths, std::back_inserter(leftovers));
  return leftovers;
}

Result<void> complete_step_records(const RepositorySnapshot& snapshot, const StepInProgress& step) {
  // The two flags are handled separately, as either can be set without the other; with neither set
  // the function does nothing.
  if (step.marker_behind) {
    VM_TRY(run_history_action_git(snapshot.path, delete_ref_arguments(step.marker, step.commit)));
  }
  if (step.safety_behind) {
    // HEAD is taken from the snapshot, so this must run before anything moves HEAD away from what
    // the snapshot saw.
    const std::string head = VM_TRY(head_commit_of(snapshot));
    const std::filesystem::path safety =
        std::filesystem::path(snapshot.git_directory) / "sequencer" / "abort-safety";
    auto written = replace_file_contents(safety, head + "\n");
    if (!written) {
      return std::unexpected(
          refusal(fmt::format("could not update {}: {}", safety.string(), written.error())));
    }
  }
  return {};
}

}  // namespace vellumark
