/*
 * Works out where git attributes can lie and tests whether something is there. The path functions
 * only read the environment and join text, so what they return may not exist. Callers pass such a
 * path to the existence test, which reduces every outcome to yes or no.
 */
#include "libgit2/attribute_files.h"

#include <cstdlib>
#include <system_error>

namespace vellumark::libgit2 {

bool owned_path_exists(const std::filesystem::path& path) {
  // With the error code, a failed look-up does not throw; a folder that may not be searched
  // therefore reads as absent.
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

bool path_join_exists(const std::filesystem::path& base, std::string_view relative) {
  // Joining drops the base when the second path is absolute, so `relative` must not start with a
  // slash.
  return owned_path_exists(base / std::filesystem::path(relative));
}

std::optional<std::filesystem::path> xdg_config_home() {
  if (const char* value = std::getenv("XDG_CONFIG_HOME")) return std::filesystem::path(value);
  if (const char* home = std::getenv("HOME")) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

std::filesystem::path git_attributes_path_under(const std::filesystem::path& folder) {
  return folder / "git/attributes";
}

std::optional<std::filesystem::path> user_git_attributes_path() {
  if (auto config_home = xdg_config_home()) return git_attributes_path_under(*config_home);
  if (const char* profile = std::getenv("USERPROFILE"))
    return git_attributes_path_under(std::filesystem::path(profile) / ".config");
  return std::nullopt;
}

std::string_view last_path_component(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string attributes_file_in(std::string_view folder) {
  // The top folder gets no slash: "/.gitattributes" would be absolute and make path_join_exists
  // lose its base.
  if (folder.empty()) return ".gitattributes";
  std::string file(folder);
  file += "/.gitattributes";
  return file;
}

}  // namespace vellumark::libgit2
