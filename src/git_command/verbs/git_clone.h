#pragma once

// "git clone": a repository copied from a URL.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// A clone with progress. The URL comes after "--end-of-options": one that begins with "-" is a
// location.
GitArguments clone_arguments(const std::string& url);

}  // namespace vellumark
