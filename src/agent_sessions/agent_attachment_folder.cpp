#include "agent_sessions/agent_attachment_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "agent_sessions/system_calls.h"
#include "platform/app_folders.h"

namespace vellumark::agent_sessions {
namespace {

std::chrono::system_clock::time_point modified_at(const struct stat& status) {
  auto since_epoch = std::chrono::seconds(status.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

// The entry itself, examined without following it: missing folders are made (0700 for the
// attachment folder itself), anything else than a directory is refused.
std::expected<void, std::string> ensure_folder(const std::filesystem::path& cache_dir,
                                               const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) return std::unexpected(std::string(kNotPrivateFolder));
    return {};
  }
  std::error_code error;
  std::filesystem::create_directories(cache_dir, error);
  if (error) {
    return std::unexpected(
        fmt::format("Could not create agent attachment directory: {}", error.message()));
  }
  // Another process may have made it meanwhile; the checks on the open folder decide.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return failed("Could not create agent attachment directory", errno);
  }
  return {};
}

}  // namespace

AttachmentSite current_attachment_site() {
  AttachmentSite site{std::nullopt, std::chrono::system_clock::now()};
  if (auto cache = platform::default_app_cache_dir()) site.cache_dir = std::move(*cache);
  return site;
}

std::expected<AgentAttachmentFolder, std::string> open_agent_attachment_folder(
    const AttachmentSite& site) {
  if (!site.cache_dir) {
    return std::unexpected(std::string("Could not locate the private application cache directory"));
  }
  AgentAttachmentFolder folder{*site.cache_dir / kAttachmentFolderName, platform::UniqueFd()};
  if (auto made = ensure_folder(*site.cache_dir, folder.path); !made) {
    return std::unexpected(std::move(made.error()));
  }
  // O_NOFOLLOW refuses a link put there after the look above; what is open is what is checked.
  folder.fd.reset(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.fd.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) return std::unexpected(std::string(kNotPrivateFolder));
    return failed("Could not inspect agent attachment directory", errno);
  }
  struct stat status {};
  if (::fstat(folder.fd.get(), &status) != 0) {
    return failed("Could not inspect agent attachment directory", errno);
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
    return std::unexpected(std::string(kNotPrivateFolder));
  }
  if ((status.st_mode & 077) != 0 && ::fchmod(folder.fd.get(), 0700) != 0) {
    return failed("Could not inspect agent attachment directory", errno);
  }
  return folder;
}

std::expected<std::uint64_t, std::string> prune_agent_attachments(
    const AgentAttachmentFolder& folder, std::chrono::system_clock::time_point now) {
  int listing = ::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return failed("Could not read image attachment directory", errno);
  std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(listing));
  if (!directory) {
    int error = errno;
    ::close(listing);
    return failed("Could not read image attachment directory", error);
  }
  ::rewinddir(directory.get());
  // Names first, removals after: the listing is not changed under the reader.
  std::vector<std::string> expired;
  while (const dirent* entry = ::readdir(directory.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    if (::fstatat(folder.fd.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
      continue;
    }
    auto written = modified_at(status);
    if (written > now) continue;
    auto age = std::chrono::duration_cast<std::chrono::seconds>(now - written).count();
    if (age > kLongestKeptAttachmentAge) expired.emplace_back(name);
  }
  std::uint64_t removed = 0;
  // A file that cannot be removed stays, without a message; a link swapped in meanwhile is
  // removed itself, never what it points to.
  for (const std::string& name : expired) {
    if (::unlinkat(folder.fd.get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

}  // namespace vellumark::agent_sessions
