/*
 * Stores bytes from standard input as a git object, a blob or a commit; without "-w" git would
 * only compute the id and write nothing.
 */
#include "git_command/verbs/git_hash_object.h"

namespace vellumark {

GitRun hash_object_run(const std::filesystem::path& repository, std::string_view content) {
  GitRun run = repository_run(repository, "hash-object", {"-w", "--no-filters", "--stdin"});
  run.input = content;
  return run;
}

GitRun hash_commit_object_run(const std::filesystem::path& repository, std::string_view content) {
  GitRun run = repository_run(repository, "hash-object", {"-t", "commit", "-w", "--stdin"});
  run.input = content;
  return run;
}

}  // namespace vellumark
