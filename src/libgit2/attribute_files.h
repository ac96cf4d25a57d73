#pragma once

// Where attributes that would make git read files differently from libgit2 can come from,
// outside the trees: the paths and the existence test every library road shares.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark::libgit2 {

// True when the path's metadata (links followed) can be read, file or folder.
bool owned_path_exists(const std::filesystem::path& path);
// owned_path_exists of the base joined with a repository-relative path.
bool path_join_exists(const std::filesystem::path& base, std::string_view relative);

// XDG_CONFIG_HOME as given (even empty), else HOME/.config, else nothing.
std::optional<std::filesystem::path> xdg_config_home();
// The folder joined with "git/attributes".
std::filesystem::path git_attributes_path_under(const std::filesystem::path& folder);
// The user's global attributes file: under xdg_config_home, else under USERPROFILE/.config.
std::optional<std::filesystem::path> user_git_attributes_path();

// The last component of a slash-separated path (the whole path when it has no slash).
std::string_view last_path_component(std::string_view path);

// Calls `visit` with each folder above the repository-relative path, from the nearest up to the
// top (the empty path), stopping at the first folder already in `visited`; each folder visited
// is added to it. The first failure of `visit` ends the climb.
template <typename Visit>
Result<void> climb_unvisited_folders(std::string_view path,
                                     std::set<std::string, std::less<>>& visited, Visit&& visit) {
  std::string_view folder = path;
  for (;;) {
    std::size_t slash = folder.rfind('/');
    folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
    if (!visited.emplace(folder).second) return {};
    Result<void> visited_folder = visit(folder);
    if (!visited_folder) return visited_folder;
    if (folder.empty()) return {};
  }
}

// The ".gitattributes" file of a repository-relative folder ("" is the top).
std::string attributes_file_in(std::string_view folder);

}  // namespace vellumark::libgit2
