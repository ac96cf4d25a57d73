#pragma once

// The reasons the libgit2 history road gives when it steps aside, and the handles it owns.

#include <memory>
#include <string_view>

#include <git2.h>

#include "errors/app_error.h"
#include "repository/libgit2_handles.h"

namespace vellumark::history_library {

using Commit = std::unique_ptr<git_commit, libgit2::HandleDeleter<git_commit, git_commit_free>>;
using Object = std::unique_ptr<git_object, libgit2::HandleDeleter<git_object, git_object_free>>;
using ConfigIterator =
    std::unique_ptr<git_config_iterator,
                    libgit2::HandleDeleter<git_config_iterator, git_config_iterator_free>>;

inline AppError reason(std::string_view text) { return AppError::git_failed(std::string(text)); }

// The message of libgit2's last error on this thread.
inline AppError libgit2_failure() {
  const git_error* error = git_error_last();
  return reason(error && error->message ? error->message : "libgit2 error");
}

}  // namespace vellumark::history_library
