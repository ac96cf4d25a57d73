#pragma once

// How a desktop command fails: an error whose text the user reads as it stands.

#include <string>
#include <utility>

#include "errors/app_error.h"

namespace vellumark::desktop {

inline AppError failed(std::string message) { return AppError::git_failed(std::move(message)); }

}  // namespace vellumark::desktop
