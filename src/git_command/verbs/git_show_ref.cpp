/*
 * Builds the run that lists tags and peeled ids; executing it is the caller's part.
 */
#include "git_command/verbs/git_show_ref.h"

namespace vellumark {

GitRun peeled_tags_run(const std::filesystem::path& repository) {
  return repository_run(repository, {"show-ref", "--dereference", "--tags"});
}

}  // namespace vellumark
