/*
 * Builds the recovery plan: which actions a stopped operation allows, the commands behind them,
 * the commits involved and what stands in the way. One snapshot fixes the state, and the
 * conflicted paths, settings, merge drivers, marker files and obstacles are then read for it in
 * turn. Marker files in the git directory supply full commit ids, which git expands into summary
 * lines that are parsed into records. The execution reuses the conflicted paths, and the obstacle
 * reader the commit summary, so a change here reaches them too.
 */
#include "history_actions/recovery_plan.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "git_command/verbs/git_check_attr.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history_actions/history_action_git.h"
#include "history_actions/recovery_git.h"
#include "history_actions/recovery_obstacles.h"
#include "history_actions/rewrite_bookkeeping.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The config value read as a boolean; unset is false.
Result<bool> read_bool_config(const std::filesystem::path& repository, const std::string& key) {
  GitOutput output = VM_TRY(run_git(config_bool_run(repository, key)));
  // Any non-zero exit counts as false, not only that of an unset key, so a value git cannot read
  // as a boolean does not fail the plan.
  if (!output.succeeded()) return false;
  return trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)) == "true";
}

std::vector<RecoveryCommit> parse_recovery_commits(std::string_view output) {
  std::vector<RecoveryCommit> commits;
  for (std::string_view line : output_lines(output)) {
    // A line that does not parse is dropped without a failure, so callers must expect an empty
    // list even after git succeeded.
    if (auto commit = parse_recovery_commit_line(line)) commits.push_back(std::move(*commit));
  }
  return commits;
}

// The commits HEAD lacks of each merged head, oldest first per head, each once; a head HEAD
// already holds is listed itself. The newest kPlanCommitLimit of a head at most.
Result<std::vector<RecoveryCommit>> read_merged_commits(const RepositorySnapshot& snapshot) {
  const std::filesystem::path repository = snapshot.path;
  std::vector<RecoveryCommit> commits;
  std::set<std::string> seen;
  for (const std::string& head : VM_TRY(read_operation_marker_file(snapshot, "MERGE_HEAD"))) {
    // The range leaves out whatever HEAD can reach, so a head that is already merged gives no
    // lines and needs the fallback below.
    const std::vector<std::string> range = {"HEAD.." + head};
    GitOutput output =
        VM_TRY(run_git_read(commit_summaries_run(repository, range, kPlanCommitLimit)));
    std::vector<RecoveryCommit> listed = parse_recovery_commits(output.stdout_bytes);
    if (listed.empty()) listed = VM_TRY(read_commit_summary(repository, head));
    // Git lists newest first, hence the reverse walk. If one head lists c3, c2, c1 and the next
    // c4, c1, the result is c1, c2, c3, c4: the set is shared by all heads, so c1 is not repeated.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
      if (seen.insert(it->id).second) commits.push_back(std::move(*it));
    }
  }
  return commits;
}

Result<std::vector<RecoveryCommit>> read_stopped_commit(const RepositorySnapshot& snapshot,
                                                        std::string_view marker) {
  std::vector<std::string> lines = VM_TRY(read_operation_marker_file(snapshot, marker));
  // A missing marker, or one without a full id, means no commit to show and not a failed plan.
  if (lines.empty()) return std::vector<RecoveryCommit>();
  return read_commit_summary(snapshot.path, lines.front());
}

Result<std::vector<RecoveryCommit>> read_operation_state(const RepositorySnapshot& snapshot) {
  switch (snapshot.repository_state) {
    case RepositoryState::Merge:
      return read_merged_commits(snapshot);
    case RepositoryState::Rebase:
      return read_stopped_commit(snapshot, "REBASE_HEAD");
    case RepositoryState::CherryPick:
      return read_stopped_commit(snapshot, "CHERRY_PICK_HEAD");
    case RepositoryState::Revert:
      return read_stopped_commit(snapshot, "REVERT_HEAD");
    default:
      return std::vector<RecoveryCommit>();
  }
}

// An action that is not offered stays without a text, which keeps it apart from an empty command.
std::optional<std::string> command_text(const std::optional<GitArguments>& arguments) {
  if (!arguments) return std::nullopt;
  return format_recovery_command(*arguments);
}

}  // namespace

Result<std::vector<RecoveryCommit>> read_commit_summary(const std::filesystem::path& repository,
                                                        const std::string& commit) {
  const std::vector<std::string> revisions = {commit};
  GitOutput output = VM_TRY(run_git_read(shown_commit_summaries_run(repository, revisions)));
  return parse_recovery_commits(output.stdout_bytes);
}

// Splits a line at its NUL bytes into six fields: id, short id, two for the person, the time and
// the subject. None is returned for fewer fields or a time that is not a whole number.
std::optional<RecoveryCommit> parse_recovery_commit_line(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t end = line.find('\0', start);
    // At the last field end is npos, and substr cuts the oversized length down to the rest of the
    // line.
    fields.push_back(line.substr(start, end - start));
    // Stops at the sixth field; whatever follows a further NUL is ignored.
    if (end == std::string_view::npos || fields.size() == 6) break;
    start = end + 1;
  }
  if (fields.size() < 6) return std::nullopt;
  std::string_view time = fields[4];
  // from_chars takes no plus sign, so "+1700000000" is read from its first digit.
  if (time.starts_with('+')) time.remove_prefix(1);
  std::int64_t authored_at = 0;
  auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), authored_at);
  // The whole field must be used up: "12x" stops early at the x, and a number beyond 64 bits comes
  // back as an error. Both reject the line.
  if (time.empty() || error != std::errc() || end != time.data() + time.size()) {
    return std::nullopt;
  }
  return RecoveryCommit{std::string(fields[0]), std::string(fields[1]),
                        CommitPerson{std::string(fields[2]), std::string(fields[3]), authored_at},
                        std::string(fields[5])};
}

Result<std::vector<std::string>> list_conflicted_paths(const std::filesystem::path& repository) {
  GitOutput output = VM_TRY(run_git_read(unmerged_paths_run(repository)));
  std::vector<std::string> paths;
  // NUL-separated records keep a path with a line break or quotes in one piece.
  for (std::string_view path : nul_records(output.stdout_bytes)) paths.emplace_back(path);
  return paths;
}

// Asks git for the merge attribute of the given paths and returns those with a driver of their
// own, in the order of the paths. Without paths git is not run.
Result<std::vector<MergeDriver>> list_custom_merge_drivers(const std::filesystem::path& repository,
                                                           const std::vector<std::string>& paths) {
  std::vector<MergeDriver> drivers;
  if (paths.empty()) return drivers;
  std::string input;
  for (const std::string& path : paths) {
    input += path;
    // Each path is ended by a NUL, the last one too, so that any character a file name can hold
    // passes through.
    input += '\0';
  }
  GitOutput output = VM_TRY(run_git_read(check_attr_run(repository, "merge", input)));
  std::optional<AttributeValues> values = parse_check_attr_output(output.stdout_bytes);
  if (!values) return std::unexpected(AppError::git_failed("unexpected Git check-attr output"));
  for (const std::string& path : paths) {
    auto found = values->find(path);
    if (found == values->end()) continue;
    const std::string& value = found->second;
    // "unspecified" is git's word for a path without the attribute, and "text" names its ordinary
    // three-way merge, so neither is worth reporting.
    if (value.empty() || value == "text" || value == "unspecified") continue;
    drivers.push_back({path, value});
  }
  return drivers;
}

// Returns the full object ids in a marker file of the git directory, in file order; a file that is
// not there gives an empty list, as not every stop leaves one.
Result<std::vector<std::string>> read_operation_marker_file(const RepositorySnapshot& snapshot,
                                                            std::string_view name) {
  std::filesystem::path path = std::filesystem::path(snapshot.git_directory) / name;
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return std::vector<std::string>();
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  // Catches a file that is there but cannot be opened. An empty file is no failure: copying
  // nothing sets the fail bit of text, not of file.
  if (!file) {
    return std::unexpected(AppError::git_failed(
        fmt::format("read {} for operation recovery: {}", path.string(), std::strerror(errno))));
  }
  std::vector<std::string> lines;
  // Kept in a local because the lines are views into it.
  std::string contents = text.str();
  for (std::string_view line : output_lines(contents)) {
    std::string_view trimmed = trim_unicode_space(line);
    // Lines that are not full ids are dropped here, so the ids can go into revision arguments,
    // such as the range after "HEAD..", without another check.
    if (is_full_object_id(trimmed)) lines.emplace_back(trimmed);
  }
  return lines;
}

// Takes no write lock, so the repository may change once the plan is shown; the execution
// therefore gets the plan's state back as its expected state and checks everything again.
Result<OperationRecoveryPlan> plan_operation_recovery_work(const std::filesystem::path& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  // Clean and Bisect end here with a failure. Conflict goes on with three empty lists, giving a
  // plan that shows the conflicted paths and allows no action.
  RecoveryArguments arguments = VM_TRY(recovery_git_arguments(snapshot.repository_state));
  OperationRecoveryPlan plan;
  plan.state = snapshot.repository_state;
  plan.conflicted_paths = VM_TRY(list_conflicted_paths(repository));
  plan.rerere_enabled = VM_TRY(read_bool_config(repository, "rerere.enabled"));
  plan.rerere_autoupdate = VM_TRY(read_bool_config(repository, "rerere.autoupdate"));
  plan.merge_drivers = VM_TRY(list_custom_merge_drivers(repository, plan.conflicted_paths));
  plan.commits = VM_TRY(read_operation_state(snapshot));
  if (plan.state == RepositoryState::Rebase) {
    // Only a rebase with the application's own state has these refs; for others both fields stay
    // as they were.
    if (std::optional<InteractiveRebaseRefs> refs = read_interactive_rebase_state(repository)) {
      plan.safety_ref = std::move(refs->safety_ref);
      plan.original_head = std::move(refs->original_head);
    }
  }
  RecoveryObstacles obstacles = VM_TRY(read_recovery_obstacles(snapshot));
  // The same two tests the execution makes, so an action the plan allows is not refused there
  // while nothing changes. It refers to obstacles, so it must be called before the moves below:
  // with the leftover paths moved out, a blocked abort would look free.
  auto unobstructed = [&](contract::OperationRecoveryAction action) {
    return arguments.of(action).has_value() &&
           !obstacle_refusal(obstacles, action, plan.state).has_value();
  };
  // The texts depend on the state alone and are set even when an obstacle blocks the action; the
  // can_ fields tell whether it may run.
  plan.continue_command = command_text(arguments.continue_arguments);
  plan.skip_command = command_text(arguments.skip_arguments);
  plan.abort_command = command_text(arguments.abort_arguments);
  // Unmerged paths are not among the obstacles, so continue tests them separately, as the
  // execution does.
  plan.can_continue =
      unobstructed(contract::OperationRecoveryAction::Continue) && plan.conflicted_paths.empty();
  plan.can_skip = unobstructed(contract::OperationRecoveryAction::Skip);
  plan.can_abort = unobstructed(contract::OperationRecoveryAction::Abort);
  plan.interrupted_step = std::move(obstacles.interrupted_step);
  plan.leftover_paths = std::move(obstacles.leftover_paths);
  plan.held_lock_files = std::move(obstacles.held_locks);
  return plan;
}

}  // namespace vellumark
