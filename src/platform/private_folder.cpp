/*
 * Makes folders and files for this user alone and removes them again. make_private_folder picks a
 * base folder and lets mkdtemp create a unique one in it, write_private_file adds files, and
 * ScopedPrivateFolder ties the removal to an object's lifetime.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

#include "platform/descriptor_io.h"
#include "platform/process_environment.h"
#include "platform/unique_fd.h"

namespace vellumark::platform {
namespace {

std::filesystem::path temporary_base() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    std::optional<std::string> value = process_environment_value(name);
    std::error_code error;
    // A relative value or one that is not a directory is passed over for the next candidate. The
    // error_code overload keeps a failed lookup from throwing.
    if (value && std::filesystem::path(*value).is_absolute() &&
        std::filesystem::is_directory(*value, error)) {
      return *value;
    }
  }
  return "/tmp";
}

}  // namespace

std::expected<std::filesystem::path, int> make_private_folder(std::string_view prefix) {
  std::string pattern = (temporary_base() / (std::string(prefix) + "-XXXXXX")).native();
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string and holds the
  // real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(errno);
  return std::filesystem::path(pattern);
}

std::expected<std::filesystem::path, int> write_private_file(const std::filesystem::path& folder,
                                                             std::string_view name,
                                                             std::string_view bytes) {
  std::filesystem::path file = folder / name;
  // O_EXCL makes an existing name fail with EEXIST instead of being overwritten.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::unexpected(errno);
  if (auto written = write_descriptor(fd.get(), bytes); !written) {
    return std::unexpected(written.error());
  }
  return file;
}

void remove_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

std::expected<ScopedPrivateFolder, int> ScopedPrivateFolder::make(std::string_view prefix) {
  auto folder = make_private_folder(prefix);
  if (!folder) return std::unexpected(folder.error());
  return ScopedPrivateFolder(std::move(*folder));
}

ScopedPrivateFolder::ScopedPrivateFolder(ScopedPrivateFolder&& other) noexcept
    : path_(std::move(other.path_)) {
  // A moved-from path has no specified value; clearing it makes sure that only the new owner
  // removes the folder.
  other.path_.clear();
}

ScopedPrivateFolder::~ScopedPrivateFolder() {
  if (!path_.empty()) remove_private_folder(path_);
}

}  // namespace vellumark::platform
