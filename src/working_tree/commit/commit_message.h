#pragma once

#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The one way a title and a description become a commit message: the title trimmed, then the
// description without its trailing white space after a blank line, when it has any text.
// Refused: an empty title ("commit title cannot be empty"), then a NUL byte anywhere.
Result<std::string> compose_commit_message(std::string_view title, std::string_view description);

}  // namespace vellumark
