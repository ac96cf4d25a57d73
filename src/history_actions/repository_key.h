#pragma once

#include <filesystem>
#include <string>

namespace vellumark {

// The key of a repository in the undo journal and the write locks: the canonical path (links
// and "." and ".." resolved), or the path as given when it cannot be made canonical, as text
// with anything that is not UTF-8 replaced. Two forms of one existing folder share one key.
std::string normalize_repository_key(const std::filesystem::path& repository);

}  // namespace vellumark
