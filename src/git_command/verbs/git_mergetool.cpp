#include "git_command/verbs/git_mergetool.h"

#include "git_command/verbs/git_pathspecs.h"

namespace vellumark {

GitArguments mergetool_arguments(const std::string& path) {
  return {"mergetool", "--no-prompt", "--", literal_pathspec(path)};
}

}  // namespace vellumark
