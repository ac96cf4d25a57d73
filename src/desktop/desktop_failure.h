#pragma once

// How a desktop command fails: an error whose text the user reads as it stands; one that could
// not start the program it opens with is classed so.

#include <string>
#include <utility>

#include "errors/app_error.h"

namespace vellumark::desktop {

inline AppError failed(std::string message) { return AppError::git_failed(std::move(message)); }

inline AppError not_started(std::string message) {
  return failed(std::move(message)).with_git_failure(GitFailure::NotStarted);
}

}  // namespace vellumark::desktop
