#pragma once

// Why libgit2 steps aside for one read. A refusal is a GitFailed error whose text is the reason;
// the caller drops it and reads through git, so no refusal ever reaches the user.

#include <expected>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark::libgit2 {

AppError refusal(std::string_view reason);
// The message of libgit2's last error on this thread, as a refusal.
AppError libgit2_error_to_git_failure();

// The same two as the error of a failed read, for `return refuse("...")`.
inline std::unexpected<AppError> refuse(std::string_view reason) {
  return std::unexpected(refusal(reason));
}
inline std::unexpected<AppError> refuse_with_library_error() {
  return std::unexpected(libgit2_error_to_git_failure());
}

}  // namespace vellumark::libgit2
