/*
 * Builds a clone without a target folder, so git derives the folder's name from the URL.
 */
#include "git_command/verbs/git_clone.h"

namespace vellumark {

GitArguments clone_arguments(const std::string& url) {
  return {"clone", "--progress", "--end-of-options", url};
}

}  // namespace vellumark
