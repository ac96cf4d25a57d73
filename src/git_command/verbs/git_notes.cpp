/*
 * Builds the `git notes show` run, with `commit` kept from reading as an option.
 */
#include "git_command/verbs/git_notes.h"

namespace vellumark {

GitRun note_show_run(const std::filesystem::path& repository, const std::string& commit) {
  return repository_run(repository, {"notes", "show", "--end-of-options", commit});
}

}  // namespace vellumark
