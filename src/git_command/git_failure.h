#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The class of a failed git run, read from its standard error. The runs of the door leave
// git's messages untranslated, so the texts matched here are git's own English ones.
GitFailure classify_git_failure(std::string_view stderr_bytes);

// The lock file a failure names as held by another git ("Unable to create '….lock'"), as
// git wrote it; none when the text names none.
std::optional<std::string> held_lock_file(std::string_view text);

}  // namespace vellumark
