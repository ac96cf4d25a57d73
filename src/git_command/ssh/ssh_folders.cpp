#include "git_command/ssh/ssh_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/process_environment.h"

namespace vellumark {
namespace {

std::optional<std::string> account_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16'384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || !*found->pw_dir) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::expected<std::filesystem::path, std::string> ssh_directory_path() {
  std::optional<std::string> home = platform::process_environment_value("HOME");
  if (!home || home->empty()) home = account_home();
  if (!home) return std::unexpected("Your home directory is unavailable");
  return std::filesystem::path(*home) / ".ssh";
}

std::filesystem::path app_ssh_key_folder(const std::filesystem::path& ssh_directory) {
  return ssh_directory / "vellumark";
}

std::filesystem::path app_ssh_key_path(const std::filesystem::path& ssh_directory) {
  return app_ssh_key_folder(ssh_directory) / "github_ed25519";
}

bool same_path_text(const std::filesystem::path& left, const std::filesystem::path& right) {
  auto l = left.begin();
  auto r = right.begin();
  for (; l != left.end() && r != right.end(); ++l, ++r) {
    if (l->empty() && r->empty()) continue;
    if (*l != *r) return false;
  }
  // A trailing separator gives one empty component more.
  auto rest_empty = [](auto at, auto end) {
    for (; at != end; ++at) {
      if (!at->empty()) return false;
    }
    return true;
  };
  return rest_empty(l, left.end()) && rest_empty(r, right.end());
}

}  // namespace vellumark
