/*
 * Builds the `git reflog show` runs for one branch or for every reflog. Both go through one helper
 * with shared flags and differ in the record format and the choice of reflogs.
 */
#include "git_command/verbs/git_reflog.h"

#include "git_command/verbs/git_log.h"

namespace vellumark {
namespace {

GitRun reflog_run(const std::filesystem::path& repository, const char* format, int limit,
                  GitArguments which) {
  GitArguments arguments = {"show", "-z"};
  arguments.insert(arguments.end(), kPinnedRecordFlags.begin(), kPinnedRecordFlags.end());
  arguments.insert(arguments.end(), {format, "-n", std::to_string(limit)});
  // `which` goes last because it may hold "--end-of-options", after which no option would be
  // recognised.
  arguments.insert(arguments.end(), which.begin(), which.end());
  return repository_run(repository, "reflog", std::move(arguments));
}

}  // namespace

GitRun branch_reflog_run(const std::filesystem::path& repository, const std::string& branch,
                         int limit) {
  // The full "refs/heads/" name keeps a tag of the same name from being chosen.
  return reflog_run(repository, "--format=%H\x1f%gs", limit,
                    {"--end-of-options", "refs/heads/" + branch});
}

GitRun all_reflogs_run(const std::filesystem::path& repository, int limit) {
  return reflog_run(repository, "--format=%gD\x1f%H\x1f%h\x1f%ct\x1f%gs", limit, {"--all"});
}

}  // namespace vellumark
