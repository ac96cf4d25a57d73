/*
 * Turns a reason, or libgit2's last message, into the error a refused read returns.
 */
#include "libgit2/refusal.h"

#include <string>

#include <git2.h>

namespace vellumark::libgit2 {

AppError refusal(std::string_view reason) { return AppError::git_failed(std::string(reason)); }

AppError libgit2_error_to_git_failure() {
  // The text is copied at once, because a later library call on this thread can replace it.
  const git_error* error = git_error_last();
  return refusal(error && error->message ? error->message : "libgit2 error");
}

}  // namespace vellumark::libgit2
