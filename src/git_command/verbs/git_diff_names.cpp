/*
 * Builds "git diff" requests that print only paths. The runs share names_run, which puts the
 * common options first and the caller's own after them; each caller ends its list with "--", so
 * that nothing before it is taken for a path. staged_names_arguments stands apart and gives bare
 * arguments without those options.
 */
#include "git_command/verbs/git_diff_names.h"

namespace vellumark {
namespace {

// Reads that must not take the index lock another git may hold to refresh the index.
GitRun names_run(const std::filesystem::path& repository, GitArguments options) {
  // With rename detection "--name-only" would print just the new path of a renamed file, and the
  // old one would be missing.
  GitArguments arguments = {"--name-only", "-z", "--no-renames", "--no-ext-diff"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  GitRun run = repository_run(repository, "diff", std::move(arguments));
  run.optional_locks = false;
  return run;
}

}  // namespace

GitRun unstaged_paths_run(const std::filesystem::path& repository) {
  return names_run(repository, {"--"});
}

GitRun staged_paths_run(const std::filesystem::path& repository) {
  return names_run(repository, {"--cached", "--"});
}

GitArguments staged_names_arguments() { return {"diff", "--cached", "--name-only"}; }

GitRun unmerged_paths_run(const std::filesystem::path& repository) {
  return names_run(repository, {"--diff-filter=U", "--"});
}

GitRun commit_diff_paths_run(const std::filesystem::path& repository, const std::string& from,
                             const std::string& to) {
  return names_run(repository, {"--end-of-options", from, to, "--"});
}

}  // namespace vellumark
