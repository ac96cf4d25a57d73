#pragma once

// The name a repository's files take in the cache folder: a digest of its common git directory
// (as a canonical path where it can be had), so that every worktree of one repository shares
// them and no path is spelt into a file name.

#include <filesystem>
#include <string>

namespace vellumark {

// 32 hexadecimal digits.
std::string repository_cache_name(const std::filesystem::path& common_directory);

}  // namespace vellumark
