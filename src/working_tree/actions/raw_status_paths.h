#pragma once

// Status paths reach the interface as UTF-8, each invalid byte shown as U+FFFD, so a file whose
// name is not UTF-8 comes back in that shown form. Before such a path goes to git it is
// turned back into the bytes of every status path (or folder above one) it shows.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

bool shows_invalid_bytes(const std::string& path);

// The paths with each shown form that stands for other bytes replaced by those bytes (all of
// them, when several names show alike); the others unchanged. Git runs only when a path holds
// U+FFFD.
Result<std::vector<std::string>> raw_status_paths(const std::filesystem::path& repository,
                                                  std::vector<std::string> paths);

}  // namespace vellumark
