/*
 * Supplies the checks and git runs from which undo and redo steps are built. The checks read the
 * repository and answer with a refusal when it no longer matches the step or when going on would
 * lose files; run_undo_git carries out the changes. Steps call the checks first, since nothing
 * here rolls back a change already made. The remaining functions handle what a reference alone
 * does not carry: the settings of a branch, and the paths and list position of a stash.
 */
#include "history_actions/undo_step_runs.h"

#include <unordered_set>

#include <fmt/format.h>

#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_ls_tree.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_status.h"
#include "git_command/verbs/git_switch.h"
#include "history_actions/history_action_git.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The first untracked or ignored path (a folder holding only such files ends in "/") that lies
// where the tree has a file or a folder, or whose folder the tree has as a file.
std::optional<std::string> untracked_in_the_way(std::string_view untracked_output,
                                                std::string_view tree_output) {
  std::unordered_set<std::string_view> files;
  std::unordered_set<std::string_view> folders;  // each with its "/"
  for (std::string_view path : nul_records(tree_output)) {
    files.insert(path);
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
      folders.insert(path.substr(0, slash + 1));
    }
  }
  for (std::string_view path : nul_records(untracked_output)) {
    std::string_view name = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
    const std::string as_folder = std::string(name) + "/";
    // With that tree an untracked file src/a is blocked because src/a/ is a folder, and
    // src/a/b.txt because it is a file. The loop below catches src/a/b.txt/x, whose parent the
    // tree has as a file. An untracked src/c passes.
    bool blocked = files.contains(name) || folders.contains(as_folder);
    for (std::size_t slash = name.find('/'); !blocked && slash != std::string_view::npos;
         slash = name.find('/', slash + 1)) {
      blocked = files.contains(name.substr(0, slash));
    }
    if (blocked) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

Result<std::optional<std::string>> verify_ref_exists(const std::filesystem::path& repository,
                                                     const std::string& reference) {
  GitOutput output = VM_TRY(run_git(verify_revision_run(repository, reference, true)));
  // A failed run is read as a missing reference, not as an error. On success the output is
  // trimmed, because git ends it with a newline that would break the text comparison in
  // verify_ref_unchanged.
  if (!output.succeeded()) return std::optional<std::string>();
  return std::optional<std::string>(
      std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes))));
}

Result<void> verify_ref_unchanged(const std::filesystem::path& repository,
                                  const std::string& reference, const std::string& expected) {
  std::optional<std::string> current = VM_TRY(verify_ref_exists(repository, reference));
  if (!current) {
    return std::unexpected(
        refusal(fmt::format("cannot undo because {} no longer exists", reference)));
  }
  if (*current != expected) {
    return std::unexpected(refusal(fmt::format("cannot undo because {} moved", reference)));
  }
  return {};
}

Result<void> ensure_no_tracked_changes(const std::filesystem::path& repository) {
  GitOutput output = VM_TRY(run_git_checked(tracked_changes_run(repository)));
  // Any output means a tracked change, which a hard reset would throw away. Untracked files are
  // left to ensure_hard_reset_allowed.
  if (!output.stdout_bytes.empty()) {
    return std::unexpected(refusal("cannot undo history action with tracked working-tree changes"));
  }
  return {};
}

Result<void> ensure_hard_reset_allowed(const std::filesystem::path& repository,
                                       const std::string& reference, const std::string& target) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  // A hard reset moves whatever HEAD is on, so with another branch checked out it would move the
  // wrong one.
  if (head_ref_name(snapshot) != reference) {
    return std::unexpected(
        refusal(fmt::format("cannot undo because HEAD is no longer on {}", reference)));
  }
  // A hard reset replaces untracked files in the way of the target's files without asking. With
  // none present, the target tree need not be listed.
  GitOutput untracked = VM_TRY(run_git_checked(untracked_and_ignored_run(repository)));
  if (untracked.stdout_bytes.empty()) return {};
  GitOutput tree = VM_TRY(run_git_checked(tree_paths_run(repository, target)));
  if (auto path = untracked_in_the_way(untracked.stdout_bytes, tree.stdout_bytes)) {
    return std::unexpected(refusal(fmt::format(
        "cannot undo because {} is untracked or ignored and would be overwritten", *path)));
  }
  return {};
}

Result<void> run_undo_git(const std::filesystem::path& repository, GitArguments arguments) {
  GitRun run = repository_run(repository, std::move(arguments));
  run.deadline = kGitChangeDeadline;
  run.logging = GitLogging::Checked;
  VM_TRY(run_git_checked(run));
  return {};
}

Result<void> switch_for_undo(const std::filesystem::path& repository,
                             const PreviousHead& previous_head) {
  if (const auto* detached = std::get_if<PreviousDetached>(&previous_head)) {
    return run_undo_git(repository, switch_detached_arguments(detached->commit));
  }
  // std::get throws for anything but PreviousBranch, so a new kind of previous head needs its own
  // case above.
  return run_undo_git(repository,
                      switch_branch_arguments(std::get<PreviousBranch>(previous_head).name));
}

Result<std::vector<std::string>> stash_held_paths(const std::filesystem::path& repository,
                                                  const std::string& commit) {
  std::vector<std::string> paths;
  // Git stores a stash as a commit whose second parent holds the index of that time. The
  // difference between the two is what was unstaged, so a change that was fully staged does not
  // appear.
  if (auto index = VM_TRY(resolve_revision(repository, commit + "^2"))) {
    GitOutput changed = VM_TRY(run_git_checked(commit_diff_paths_run(repository, *index, commit)));
    for (std::string_view path : nul_records(changed.stdout_bytes)) paths.emplace_back(path);
  }
  // The third parent exists just for stashes made with untracked files, and its tree holds those
  // files alone.
  if (auto untracked = VM_TRY(resolve_revision(repository, commit + "^3"))) {
    GitOutput files = VM_TRY(run_git_checked(tree_paths_run(repository, *untracked)));
    for (std::string_view path : nul_records(files.stdout_bytes)) paths.emplace_back(path);
  }
  return paths;
}

// Meant to run before a stash is dropped: a path it holds that was not captured would not come
// back with the snapshots. Captured paths that the stash lacks are no reason to refuse.
Result<void> ensure_stash_paths_captured(const std::filesystem::path& repository,
                                         const std::string& commit,
                                         const std::vector<std::string>& captured) {
  std::unordered_set<std::string_view> known(captured.begin(), captured.end());
  for (const std::string& path : VM_TRY(stash_held_paths(repository, commit))) {
    if (!known.contains(path)) {
      return std::unexpected(refusal(fmt::format(
          "cannot undo because the stash holds {}, which would not be restored", path)));
    }
  }
  return {};
}

Result<std::optional<BranchConfig>> read_branch_config(const std::filesystem::path& repository,
                                                       const std::string& branch) {
  GitOutput output = VM_TRY(run_git(config_list_local_run(repository)));
  // Exit 1: a configuration without any key.
  if (!output.succeeded() && output.exit_code != 1) return std::unexpected(git_failure(output));
  BranchConfig config{"branch." + branch, {}};
  // For branch a the prefix is "branch.a.", 9 characters long. In branch.a.remote no dot follows
  // from position 9 on, so it is kept; in branch.a.b.remote one stands at position 10, so it is
  // left out.
  const std::string prefix = config.section + ".";
  for (ConfigEntry& entry : parse_config_list(output.stdout_bytes)) {
    // The variable is the part after the last dot; a longer branch name ("a.b") is another one.
    if (entry.key.starts_with(prefix) && entry.key.find('.', prefix.size()) == std::string::npos) {
      config.values.push_back(std::move(entry));
    }
  }
  if (config.values.empty()) return std::optional<BranchConfig>();
  return std::optional<BranchConfig>(std::move(config));
}

Result<void> restore_branch_config(const std::filesystem::path& repository,
                                   const BranchConfig& config) {
  // Added one by one in the order they were read, so a key with several values gets them all back.
  for (const ConfigEntry& entry : config.values) {
    VM_TRY(run_undo_git(repository, config_add_arguments(entry.key, entry.value)));
  }
  return {};
}

Result<void> remove_branch_config(const std::filesystem::path& repository,
                                  const std::string& section) {
  // The section must start with "branch.", 7 characters long, so branch.topic gives topic. Looking
  // first matters because git fails when told to remove a section that does not exist.
  const std::string branch = section.substr(std::string_view("branch.").size());
  if (!VM_TRY(read_branch_config(repository, branch))) return {};
  return run_undo_git(repository, config_remove_section_arguments(section));
}

Result<std::optional<std::string>> find_stash_entry(const std::filesystem::path& repository,
                                                    const std::string& commit) {
  GitOutput output = VM_TRY(run_git_checked(stash_list_run(repository)));
  for (const StashListEntry& entry : parse_stash_list(output.stdout_bytes)) {
    // Matched by commit because names such as stash@{0} shift when stashes are added or dropped.
    if (entry.commit == commit) return std::optional<std::string>(entry.name);
  }
  return std::optional<std::string>();
}

}  // namespace vellumark
