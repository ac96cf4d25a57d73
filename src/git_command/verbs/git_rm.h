#pragma once

// "git rm --cached": index entries removed, the working-tree files left in place.

#include <filesystem>
#include <span>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

struct RemoveCachedOptions {
  bool recursive = true;        // "-r": a folder's entries go too
  bool ignore_unmatch = false;  // "--ignore-unmatch": a path without entries is no error
};

GitRun rm_cached_run(const std::filesystem::path& repository, std::span<const std::string> paths,
                     RemoveCachedOptions options, std::string& input);

}  // namespace vellumark
