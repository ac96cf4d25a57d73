#include "git_command/ssh/key_file_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "git_command/ssh/formats/openssh_private_key.h"
#include "git_command/ssh/formats/ssh_public_key_text.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::size_t kLargestPublicKeyFile = 16'384;
constexpr std::size_t kPrivateKeyBytesRead = 65'536;

}  // namespace

std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit) {
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    ssize_t got = ::read(file.get(), bytes.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

std::filesystem::path ssh_public_key_path(const std::filesystem::path& private_key) {
  std::filesystem::path public_key = private_key;
  public_key += ".pub";
  return public_key;
}

std::optional<std::string> read_ssh_public_key_file(const std::filesystem::path& path) {
  // One byte more than the largest file tells a file of exactly that size from a larger one.
  std::optional<std::string> bytes = read_file_start(path, kLargestPublicKeyFile + 1);
  if (!bytes || bytes->size() > kLargestPublicKeyFile || !text::is_valid_utf8(*bytes)) {
    return std::nullopt;
  }
  return normalize_ssh_public_key(*bytes);
}

std::optional<std::string> read_ssh_public_key(const std::filesystem::path& private_key) {
  return read_ssh_public_key_file(ssh_public_key_path(private_key));
}

std::optional<std::string> encrypted_openssh_public_key(const std::filesystem::path& private_key) {
  std::optional<std::string> bytes = read_file_start(private_key, kPrivateKeyBytesRead);
  if (!bytes) return std::nullopt;
  return encrypted_openssh_public_key_from_text(*bytes);
}

}  // namespace vellumark
