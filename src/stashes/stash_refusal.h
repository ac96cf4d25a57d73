#pragma once

// How a stash command refuses: a git failure whose text the user reads as it stands.

#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark::stashes {

inline AppError refused(std::string_view text) { return AppError::refused(std::string(text)); }

}  // namespace vellumark::stashes
