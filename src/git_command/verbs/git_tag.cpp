#include "git_command/verbs/git_tag.h"

namespace vellumark {

GitArguments tag_create_arguments(const std::string& tag, const std::string& commit) {
  return {"-c", "tag.gpgSign=false", "tag", "--", tag, commit};
}

GitRun merged_tags_run(const std::filesystem::path& repository, const std::string& commit) {
  // The listing's order and columns are pinned against tag.sort and column.tag.
  return repository_run(repository, "tag",
                        {"--list", "--no-column", "--sort=refname", "--merged", commit});
}

}  // namespace vellumark
