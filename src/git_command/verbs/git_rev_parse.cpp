/*
 * Builds the `git rev-parse` runs that resolve revisions and locate a repository's folders. Most
 * functions only describe a run for the caller to start; resolve_revision also starts it and reads
 * the id from its output.
 */
#include "git_command/verbs/git_rev_parse.h"

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
GitRun verify_revision_run(const std::filesystem::path& repository, const std::string& revision,
                           bool quiet) {
  GitArguments arguments = {"--verify"};
  if (quiet) arguments.emplace_back("--quiet");
  arguments.emplace_back("--end-of-options");
  arguments.push_back(revision);
  return repository_run(repository, "rev-parse", std::move(arguments));
}

// Unlike verify_revision_run, this has no "--end-of-options", so `revision` must not begin with
// "-". The list includes the verb.
GitArguments verify_own_revision_arguments(std::string_view revision, bool quiet) {
  GitArguments arguments = {"rev-parse", "--verify"};
  if (quiet) arguments.emplace_back("--quiet");
  arguments.emplace_back(revision);
  return arguments;
}

Result<std::optional<std::string>> resolve_revision(const std::filesystem::path& repository,
                                                    const std::string& revision) {
  GitOutput output = VM_TRY(run_git(verify_revision_run(repository, revision, true)));
  // Any failure of git counts as "no such revision" and gives an empty optional, not an error.
  if (!output.succeeded()) return std::optional<std::string>();
  std::string text = text::to_utf8_lossy(output.stdout_bytes);
  // git ends the id with a line feed, which must go before the text can serve as an id.
  return std::optional<std::string>(std::string(trim_unicode_space(text)));
}

bool is_full_object_id(std::string_view text) {
  // A SHA-1 id has 40 hex digits and a SHA-256 id 64. Capital digits are refused below, as git
  // prints ids in lower case.
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

GitRun short_id_run(const std::filesystem::path& repository, const std::string& object) {
  return repository_run(repository, "rev-parse", {"--short", "--end-of-options", object});
}

GitRun repository_paths_run(const std::filesystem::path& repository, bool top_level) {
  // git answers in the order of the options, one line each, so a change of order changes what each
  // line means. The common folder may be printed relative to where git runs.
  GitArguments arguments = {"--is-bare-repository", "--absolute-git-dir", "--git-common-dir"};
  if (top_level) arguments.emplace_back("--show-toplevel");
  GitRun run = repository_run(repository, "rev-parse", std::move(arguments));
  // The C locale keeps git's messages untranslated.
  run.environment = {{"LC_ALL", "C"}};
  return run;
}

// Gives a full name such as "refs/remotes/origin/main"; git fails when the current branch has no
// upstream or HEAD is detached.
GitRun upstream_name_run(const std::filesystem::path& repository) {
  return repository_run(repository, "rev-parse", {"--symbolic-full-name", "@{upstream}"});
}

GitRun common_dir_run(const std::filesystem::path& repository) {
  return repository_run(repository, "rev-parse", {"--git-common-dir"});
}

GitRun top_level_run(const std::filesystem::path& repository) {
  GitRun run = repository_run(repository, "rev-parse", {"--show-toplevel"});
  run.environment = {{"LC_ALL", "C"}};
  return run;
}

// Within a repository git succeeds either way and prints "true" or "false", so the output must be
// read, not just the exit code.
GitRun inside_work_tree_run(const std::filesystem::path& repository) {
  return repository_run(repository, "rev-parse", {"--is-inside-work-tree"});
}

// git resolves the path itself, so in a linked worktree "MERGE_HEAD" leads to that worktree's own
// file.
GitRun git_path_run(const std::filesystem::path& repository, const std::string& path) {
  return repository_run(repository, "rev-parse", {"--git-path", path});
}

}  // namespace vellumark
