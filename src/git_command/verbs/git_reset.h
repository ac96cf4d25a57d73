#pragma once

// "git reset": moves what HEAD stands on, with the index and the working tree as the mode says.

#include <filesystem>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// "reset", the mode's option ("--soft", "--mixed", "--hard"), the full commit id and "--", so
// the id is never read as a path. reset refuses "--end-of-options" after its mode, so callers
// hand it full ids only, which never begin with "-".
GitArguments reset_arguments(std::string_view mode_option, const std::string& commit);

}  // namespace vellumark
