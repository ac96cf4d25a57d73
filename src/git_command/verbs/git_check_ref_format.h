#pragma once

// "git check-ref-format": whether a name may be a branch or a full reference name.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// "--branch": git prints the name as it would use it ("@{-1}" becomes the previous branch).
// The name is the option's value, so one beginning with "-" is never read as an option.
GitRun check_branch_name_run(const std::filesystem::path& repository, const std::string& name);

// A full reference name ("refs/tags/<name>"), checked as it is.
GitRun check_ref_name_run(const std::filesystem::path& repository, const std::string& reference);

}  // namespace vellumark
