#pragma once

// The stamp of every configuration file git reads for a repository, for readers whose answers
// depend on its configuration alone.

#include <chrono>
#include <optional>

#include "repository/repository_stamp.h"

namespace vellumark {

// The repository's, the worktree's, the user's and the system's configuration files. Nothing
// when one of them names another file to include: a change there would leave this stamp as it
// is.
std::optional<RepositoryStamp> stamp_configuration(
    const RepositoryLocation& location,
    std::chrono::system_clock::time_point read_started = std::chrono::system_clock::now());

}  // namespace vellumark
