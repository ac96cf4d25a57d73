/*
 * Works out where the application keeps its data and cache and where its resources lie. The first
 * two come from an XDG variable or the home folder, the last from the location of the running
 * program. The folders are only named here, not created.
 */
#include "platform/app_folders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

#include "platform/running_program.h"

namespace vellumark::platform {
namespace {

// HOME counts only when absolute; otherwise the password entry of the real user id decides. Its
// pw_dir is copied into the returned path, since getpwuid may reuse its storage on a later call.
std::expected<std::filesystem::path, std::string> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return std::unexpected("could not find the home folder of the current user");
}

// An XDG base folder must be absolute; a relative value is ignored as the standard says.
std::expected<std::filesystem::path, std::string> xdg_dir(const char* variable,
                                                          const char* home_relative) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  // Looked up only now, so an absolute XDG value works even when no home folder can be found.
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  return *home / home_relative;
}

}  // namespace

std::expected<std::filesystem::path, std::string> default_app_data_dir() {
  auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / kAppIdentifier;
}

std::expected<std::filesystem::path, std::string> default_app_cache_dir() {
  auto base = xdg_dir("XDG_CACHE_HOME", ".cache");
  if (!base) return base;
  return *base / kAppIdentifier;
}

std::expected<std::filesystem::path, std::string> default_resource_dir() {
  std::optional<std::filesystem::path> exe = running_program_path();
  if (!exe) return std::unexpected("could not find the application's resource folder");
  std::filesystem::path bin = exe->parent_path();
  std::error_code error;
  std::filesystem::path installed = bin.parent_path() / "share" / "vellumark";
  // For "/usr/bin/app" this tries "/usr/share/vellumark" and otherwise answers "/usr/bin". Passing
  // the error code makes a failed lookup count as no folder instead of throwing.
  if (bin.filename() == "bin" && std::filesystem::is_directory(installed, error)) return installed;
  return bin;
}

}  // namespace vellumark::platform
