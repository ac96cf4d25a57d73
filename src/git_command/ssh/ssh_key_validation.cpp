#include "git_command/ssh/ssh_key_validation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "errors/os_error.h"
#include "git_command/background_command.h"
#include "git_command/setup_command.h"
#include "git_command/ssh/formats/ssh_public_key_text.h"
#include "git_command/ssh/key_file_reads.h"
#include "git_command/ssh/ssh_environment.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::size_t kArmourBytesRead = 128;
constexpr auto kKeyDerivationLimit = std::chrono::seconds(5);

constexpr std::array<std::string_view, 5> kPrivateKeyArmours = {
    "-----BEGIN OPENSSH PRIVATE KEY-----",   "-----BEGIN RSA PRIVATE KEY-----",
    "-----BEGIN EC PRIVATE KEY-----",        "-----BEGIN PRIVATE KEY-----",
    "-----BEGIN ENCRYPTED PRIVATE KEY-----",
};

// ssh-keygen refuses a private key of the user's that others may read, whatever its passphrase.
bool mode_too_open(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & 077) != 0;
}

std::string armour_start(int fd) {
  std::string bytes(kArmourBytesRead, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got =
        ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::expected<std::string, std::string> validate_ssh_private_key_file(
    const std::filesystem::path& path) {
  std::error_code error;
  if (!path.is_absolute() || !std::filesystem::is_regular_file(path, error) ||
      path.extension() == ".pub") {
    return std::unexpected("Choose an existing private key using its full path");
  }
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) return std::unexpected(os_error_text(errno));
  std::string start = armour_start(file.get());
  if (!text::is_valid_utf8(start)) {
    return std::unexpected("The selected file is not an OpenSSH private key");
  }
  bool armoured = false;
  for (std::string_view armour : kPrivateKeyArmours)
    armoured = armoured || start.starts_with(armour);
  if (!armoured) return std::unexpected("Select a private key, not its .pub file");

  std::optional<std::string> keygen = find_openssh_program("ssh-keygen");
  if (!keygen) return std::unexpected("OpenSSH ssh-keygen was not found");
  platform::ChildCommand command = background_command_for_path(*keygen);
  command.args(std::vector<std::string>{"-y", "-P", "", "-f", path.native()});
  auto derived = run_setup_command(std::move(command), kKeyDerivationLimit);
  if (!derived) return std::unexpected(derived.error());

  std::optional<std::string> beside = read_ssh_public_key(path);
  if (derived->exit_code == 0) {
    std::optional<std::string> key =
        normalize_ssh_public_key(text::to_utf8_lossy(derived->stdout_bytes));
    if (!key) return std::unexpected("OpenSSH returned an unfamiliar public key");
    if (beside && *beside != *key) {
      return std::unexpected(
          "The .pub file beside the selected private key belongs to a different key.");
    }
    return *key;
  }
  if (mode_too_open(file.get())) return std::unexpected(std::string(kPrivateKeyModeTooOpen));
  std::optional<std::string> carried = encrypted_openssh_public_key(path);
  if (!carried) {
    return std::unexpected(
        "Could not derive a public key from this private key. For a passphrase-protected key, "
        "use OpenSSH private key format and unlock it in your SSH agent.");
  }
  if (beside != carried) {
    return std::unexpected(
        "Keep the matching .pub file beside your passphrase-protected private key.");
  }
  return *carried;
}

}  // namespace vellumark
