#pragma once

// "git notes": the note of a commit.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// The note the notes ref holds for the commit; git fails when there is none.
GitRun note_show_run(const std::filesystem::path& repository, const std::string& commit);

}  // namespace vellumark
