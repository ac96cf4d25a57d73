/*
 * Builds git stash command lines and reads back the short listing. Listing and showing come as
 * runs bound to a repository, while commands that change stashes come as bare arguments.
 * stash_list_run and parse_stash_list belong together: the U+001F byte that the format puts
 * between selector and id is where the parser cuts.
 */
#include "git_command/verbs/git_stash.h"

#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"

namespace vellumark {

GitRun stash_list_run(const std::filesystem::path& repository) {
  return repository_run(repository, "stash", {"list", "-z", "--format=%gd%x1f%H"});
}

std::vector<StashListEntry> parse_stash_list(std::string_view output) {
  std::vector<StashListEntry> entries;
  for (std::string_view record : log_records(output)) {
    std::size_t separator = record.find('\x1f');
    if (separator == std::string_view::npos) continue;
    std::string_view commit = record.substr(separator + 1);
    // Without a second separator find gives npos and the whole rest is the id; with one, as in the
    // longer records of stash_records_run, the id ends there.
    commit = commit.substr(0, commit.find('\x1f'));
    entries.push_back({std::string(record.substr(0, separator)), std::string(commit)});
  }
  return entries;
}

GitRun stash_records_run(const std::filesystem::path& repository) {
  GitArguments options = {"list", "-z"};
  options.insert(options.end(), kPinnedRecordFlags.begin(), kPinnedRecordFlags.end());
  // The separator itself goes into the argument, so no escape depends on git's parsing.
  options.emplace_back("--format=%gd\x1f%H\x1f%P\x1f%ct\x1f%gs");
  return repository_run(repository, "stash", std::move(options));
}

GitArguments stash_push_arguments(StashPushKind kind, const std::string& message) {
  GitArguments arguments = {"stash", "push"};
  switch (kind) {
    case StashPushKind::Everything:
      arguments.emplace_back("--include-untracked");
      break;
    case StashPushKind::Staged:
      arguments.emplace_back("--staged");
      break;
    case StashPushKind::Unstaged:
      // Git resets the working tree to the index instead of HEAD, so what is staged stays in both.
      arguments.emplace_back("--keep-index");
      arguments.emplace_back("--include-untracked");
      break;
  }
  // The message is the value of "-m", so one beginning with "-" is still text.
  arguments.emplace_back("-m");
  arguments.push_back(message);
  return arguments;
}

GitArguments stash_apply_arguments(bool pop, bool with_index, const std::string& reference) {
  GitArguments arguments = {"stash", pop ? "pop" : "apply"};
  // For example, pop with the index of stash@{1} gives "stash pop --index --end-of-options
  // stash@{1}".
  if (with_index) arguments.emplace_back("--index");
  arguments.emplace_back("--end-of-options");
  arguments.push_back(reference);
  return arguments;
}

// Names no entry, so git takes stash@{0} at the moment it runs.
GitArguments stash_pop_newest_arguments() { return {"stash", "pop", "--index"}; }

GitRun stash_paths_run(const std::filesystem::path& repository, const std::string& reference) {
  return repository_run(repository, "stash",
                        {"show", "--name-only", "-z", "--no-renames", "--include-untracked",
                         "--no-ext-diff", "--end-of-options", reference});
}

GitArguments stash_drop_arguments(const std::string& name) {
  return {"stash", "drop", "--end-of-options", name};
}

// Only records an existing stash commit in the stash reflog; the index and working tree are
// untouched.
GitArguments stash_store_arguments(const std::string& message, const std::string& commit) {
  return {"stash", "store", "-m", message, "--end-of-options", commit};
}

}  // namespace vellumark
