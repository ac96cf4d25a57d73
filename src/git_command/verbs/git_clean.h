#pragma once

// "git clean": removes untracked files and folders; files the ignore rules cover stay.

#include "git_command/git_runner.h"

namespace vellumark {

GitArguments clean_untracked_arguments();

}  // namespace vellumark
