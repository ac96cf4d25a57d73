/*
 * Replaces the program's executable by way of two names beside it and words each failure for the
 * user. An install needs its steps in order: lock_installation, whose descriptor the caller keeps,
 * then open_download, which frees both names and creates the new file, and, once that is filled,
 * switch_to_download. tidy_installation takes the same lock before it removes leftovers, so it
 * cannot delete a download while the installer holds that lock.
 */
#include "platform/update/installed_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace vellumark::platform::update {
namespace {

std::string reason(int error) { return std::strerror(error); }

// A regular file (or link) at the path is removed; nothing there is fine; anything else, a
// folder for instance, is in the way.
std::expected<void, std::string> clear_name(const std::filesystem::path& path) {
  struct stat info {};
  // lstat examines a symbolic link itself, so the link is removed below and its target stays
  // untouched.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(fmt::format("{} cannot be examined: {}", path.string(), reason(errno)));
  }
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    return std::unexpected(
        fmt::format("{} is in the way of the update and is not a file", path.string()));
  }
  // ENOENT means the name vanished after the lstat, which is the result wanted anyway.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(fmt::format("{} cannot be removed: {}", path.string(), reason(errno)));
  }
  return {};
}

// Flushes the folder's entries so that a finished rename outlasts a power loss. Failures are
// ignored, as the switch has already taken place by then.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// "/opt/app" gives "/opt/app.download". Staying in the same folder matters because rename and hard
// links do not work across file systems.
std::filesystem::path InstalledProgram::download_path() const {
  return executable.parent_path() / (executable.filename().string() + ".download");
}

std::filesystem::path InstalledProgram::previous_path() const {
  return executable.parent_path() / (executable.filename().string() + ".previous");
}

std::expected<void, std::string> check_installation_writable(const InstalledProgram& program) {
  std::string probe =
      (program.folder() / ("." + program.executable.filename().string() + ".write-probe-XXXXXX"))
          .string();
  // mkstemp puts the name it chose in place of the X's in `probe`, so the unlink below removes
  // that very file.
  int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    return std::unexpected(fmt::format(
        "Vellumark cannot update itself: its folder {} cannot be written by this user ({}). "
        "Install the new version the way this one was installed, or move Vellumark to a folder "
        "you can write.",
        program.folder().string(), reason(errno)));
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

std::expected<UniqueFd, std::string> lock_installation(const InstalledProgram& program) {
  UniqueFd file(::open(program.executable.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    return std::unexpected(
        fmt::format("{} cannot be opened: {}", program.executable.string(), reason(errno)));
  }
  // The lock belongs to this open file and ends when its descriptor is closed, so dropping the
  // returned UniqueFd releases it.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return std::unexpected("another copy of Vellumark is installing an update");
    return std::unexpected(
        fmt::format("{} cannot be locked: {}", program.executable.string(), reason(errno)));
  }
  return file;
}

std::expected<UniqueFd, std::string> open_download(const InstalledProgram& program) {
  if (auto cleared = clear_name(program.download_path()); !cleared)
    return std::unexpected(cleared.error());
  // The previous name must be free too, since link in switch_to_download fails on an existing
  // name.
  if (auto cleared = clear_name(program.previous_path()); !cleared)
    return std::unexpected(cleared.error());
  // O_EXCL makes the open fail if something has appeared at the name since it was cleared, instead
  // of writing into it.
  int fd = ::open(program.download_path().c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    return std::unexpected(
        fmt::format("{} cannot be made: {}", program.download_path().string(), reason(errno)));
  }
  return UniqueFd(fd);
}

std::expected<void, std::string> switch_to_download(const InstalledProgram& program,
                                                    const SwitchPoint& at_switch) {
  // The new file takes the mode of the one it replaces, so it stays runnable by the same users.
  struct stat current {};
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100755
  // becomes 0755.
  if (::stat(program.executable.c_str(), &current) == 0) {
    ::chmod(program.download_path().c_str(), current.st_mode & 07777);
  }
  if (::link(program.executable.c_str(), program.previous_path().c_str()) != 0) {
    return std::unexpected(fmt::format("the current version cannot be kept as {}: {}",
                                       program.previous_path().string(), reason(errno)));
  }
  if (at_switch) at_switch("kept");
  if (::rename(program.download_path().c_str(), program.executable.c_str()) != 0) {
    // Saved first, because the unlink may change errno before the message is built.
    int error = errno;
    ::unlink(program.previous_path().c_str());
    return std::unexpected(fmt::format("the new version cannot take the place of {}: {}",
                                       program.executable.string(), reason(error)));
  }
  if (at_switch) at_switch("switched");
  sync_folder(program.folder());
  return {};
}

void tidy_installation(const InstalledProgram& program) {
  // `locked` keeps the descriptor, and so the lock, until the function returns.
  auto locked = lock_installation(program);
  if (!locked) return;
  for (const std::filesystem::path& leftover : {program.download_path(), program.previous_path()}) {
    struct stat info {};
    // A link or folder at either name is left here; open_download removes the link or reports the
    // folder.
    if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(leftover.c_str());
  }
}

}  // namespace vellumark::platform::update
