#include "git_command/ssh/app_ssh_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/os_error.h"
#include "errors/try.h"
#include "git_command/background_command.h"
#include "git_command/setup_command.h"
#include "git_command/ssh/key_file_reads.h"
#include "git_command/ssh/ssh_environment.h"
#include "git_command/ssh/ssh_folders.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKeyName = "github_ed25519";
constexpr std::string_view kPublicKeyName = "github_ed25519.pub";
constexpr auto kKeyGenerationLimit = std::chrono::seconds(10);

constexpr std::string_view kNotAPlainFolder =
    "The Vellumark SSH folder must be a directory, not a link";
constexpr std::string_view kOwnerMismatch =
    "Could not reset permissions on the app-only SSH key location";
constexpr std::string_view kRestrictFailed = "Could not restrict access to the new private key";

std::expected<void, std::string> make_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return std::unexpected(os_error_text(errno));
}

// The folder's own entry, opened without following a link, so that every later step works on
// this very folder.
std::expected<platform::UniqueFd, std::string> open_plain_folder(const fs::path& folder) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid()) return fd;
  if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(std::string(kNotAPlainFolder));
  return std::unexpected(os_error_text(errno));
}

// Only the user may use the entry: it must be theirs, and its mode is set through the open
// descriptor.
std::expected<void, std::string> restrict_to_user(int fd, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(std::string(kRestrictFailed));
  if (info.st_uid != ::geteuid()) return std::unexpected(std::string(kOwnerMismatch));
  if (::fchmod(fd, mode) != 0) return std::unexpected(std::string(kRestrictFailed));
  return {};
}

bool entry_exists(int folder, std::string_view name) {
  struct stat info {};
  return ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
         errno != ENOENT;
}

std::expected<void, std::string> check_plain_entry(const fs::path& path, bool folder) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(os_error_text(errno));
  }
  if (folder && (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))) {
    return std::unexpected("The Vellumark SSH key folder is not a regular directory");
  }
  if (!folder && (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode))) {
    return std::unexpected("The Vellumark key files must be regular files");
  }
  return {};
}

}  // namespace

std::expected<fs::path, std::string> create_app_ssh_key(const fs::path& key_folder) {
  std::error_code error;
  fs::path ssh_folder = key_folder.parent_path();
  if (!ssh_folder.empty() && !fs::exists(ssh_folder, error)) {
    // A new SSH folder is the user's alone, as OpenSSH expects it.
    fs::create_directories(ssh_folder.parent_path(), error);
    if (error) return std::unexpected(os_error_text(error));
    VM_TRY(make_folder(ssh_folder));
  }
  VM_TRY(make_folder(key_folder));
  platform::UniqueFd folder = VM_TRY(open_plain_folder(key_folder));
  VM_TRY(restrict_to_user(folder.get(), 0700));

  fs::path private_key = key_folder / kKeyName;
  if (entry_exists(folder.get(), kKeyName) || entry_exists(folder.get(), kPublicKeyName)) {
    return std::unexpected("A Vellumark key already exists at " +
                           text::to_utf8_lossy(private_key.native()) +
                           ". Select that private key instead; setup will not overwrite it.");
  }
  std::optional<std::string> keygen = find_openssh_program("ssh-keygen");
  if (!keygen) return std::unexpected("OpenSSH ssh-keygen was not found");
  platform::ChildCommand command = background_command_for_path(*keygen);
  command.args(std::vector<std::string>{"-q", "-t", "ed25519", "-N", "", "-C", "Vellumark GitHub",
                                        "-f", private_key.native()});
  auto generated = VM_TRY(run_setup_command(std::move(command), kKeyGenerationLimit));
  if (generated.exit_code != 0 || !read_ssh_public_key(private_key)) {
    return std::unexpected("OpenSSH could not generate an Ed25519 key");
  }

  platform::UniqueFd key(::openat(folder.get(), std::string(kKeyName).c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  std::expected<void, std::string> restricted = key.valid()
                                                    ? restrict_to_user(key.get(), 0600)
                                                    : std::unexpected(std::string(kRestrictFailed));
  if (!restricted) {
    ::unlinkat(folder.get(), std::string(kKeyName).c_str(), 0);
    ::unlinkat(folder.get(), std::string(kPublicKeyName).c_str(), 0);
    return std::unexpected(restricted.error());
  }
  return private_key;
}

std::expected<std::pair<fs::path, fs::path>, std::string> app_ssh_key_files(
    const fs::path& ssh_directory) {
  fs::path private_key = app_ssh_key_path(ssh_directory);
  if (!private_key.has_parent_path()) return std::unexpected("Invalid Vellumark SSH key path");
  if (auto checked = check_plain_entry(private_key.parent_path(), true); !checked) {
    return std::unexpected(checked.error());
  }
  fs::path public_key = ssh_public_key_path(private_key);
  for (const fs::path& file : {private_key, public_key}) {
    if (auto checked = check_plain_entry(file, false); !checked) {
      return std::unexpected(checked.error());
    }
  }
  return std::pair{private_key, public_key};
}

}  // namespace vellumark
