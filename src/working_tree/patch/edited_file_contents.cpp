/*
 * Reads, replaces and removes one file, in the working tree or in the index, for actions that edit
 * single lines. The working-tree functions share one path: confined_parent checks the name and
 * opens its folder, entry_info looks at what is there, and the file is then reached by name
 * relative to that open folder. Both writers end in replace_file. The index functions go through
 * git commands instead: a listing and a blob read one way, a blob store and an entry update the
 * other.
 */
#include "working_tree/patch/edited_file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "errors/os_error.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_hash_object.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_update_index.h"
#include "platform/descriptor_io.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/actions/confined_paths.h"
#include "working_tree/patch/file_lines.h"
#include "working_tree/patch/patch_refusal.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

using working_tree_patch::kOutside;
constexpr std::string_view kLink = "line actions cannot change a symbolic link";
constexpr std::string_view kSubmodule = "line actions cannot change a submodule";

// The file or the path is not one a line action may change.
AppError refused_line_edit(std::string_view text) {
  return working_tree_patch::refused(std::string(text));
}

AppError io_failure(std::string_view what, int error_number) {
  return AppError::git_failed(fmt::format("{}: {}", what, os_error_text(error_number)));
}

// The folder holding the file, beneath the worktree, and the file's name in it.
Result<ConfinedParent> confined_parent(const std::filesystem::path& root,
                                       const std::string& file_path, std::string_view what) {
  VM_TRY(check_confined_file_path(file_path));
  UniqueFd worktree = VM_TRY(open_worktree_folder(root));
  ConfinedOpen opened = open_confined_parent(worktree.get(), file_path);
  // EXDEV and ELOOP are reported as a path outside the worktree, which is a refusal; any other
  // code is an input/output failure with `what` in front.
  if (opened.error == EXDEV || opened.error == ELOOP)
    return std::unexpected(refused_line_edit(kOutside));
  if (opened.error != 0) return std::unexpected(io_failure(what, opened.error));
  if (opened.parent.name.empty()) return std::unexpected(refused_line_edit(kOutside));
  return std::move(opened.parent);
}

// What is at the name, without following a link: none when nothing is there.
Result<std::optional<struct stat>> entry_info(const ConfinedParent& parent, std::string_view what) {
  struct stat info {};
  if (::fstatat(parent.folder.get(), parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::optional<struct stat>();
    return std::unexpected(io_failure(what, errno));
  }
  if (S_ISLNK(info.st_mode)) return std::unexpected(refused_line_edit(kLink));
  // A folder is reported as EISDIR; a FIFO, socket or device gets EINVAL.
  if (!S_ISREG(info.st_mode))
    return std::unexpected(io_failure(what, S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
  return std::optional<struct stat>(info);
}

std::string temporary_name(const std::string& name, int attempt) {
  // For the name "notes.txt", process 4321 and attempt 0 this gives
  // ".notes.txt.vellumark-edit-4321-0". The name is cut to 64 bytes so that the added text does
  // not push a long one over the usual limit of 255.
  return fmt::format(".{}.vellumark-edit-{}-{}", name.substr(0, 64), ::getpid(), attempt);
}

// The content is complete and synced under another name before the rename swaps it in as one step:
// a reader sees the old file or the new one, and a failure before the rename leaves the old one as
// it was. The temporary file lies in the same folder because a rename cannot cross file systems.
Result<void> replace_file(const ConfinedParent& parent, std::string_view bytes, mode_t mode) {
  constexpr std::string_view kWrite = "could not write working-tree file";
  for (int attempt = 0;; ++attempt) {
    std::string temporary = temporary_name(parent.name, attempt);
    // O_EXCL makes the open fail on a name already taken, so no existing file is overwritten. Mode
    // 0600 keeps the content private to the owner until fchmod sets the final mode.
    UniqueFd file(::openat(parent.folder.get(), temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) {
      // Only a taken name is tried again: attempts 0 to 100 give 101 names, after which EEXIST is
      // returned like any other error.
      if (errno == EEXIST && attempt < 100) continue;
      return std::unexpected(io_failure(kWrite, errno));
    }
    int error = 0;
    if (auto put = platform::write_descriptor(file.get(), bytes); !put) error = put.error();
    // fchmod, unlike the creation mode, is not narrowed by the umask.
    if (error == 0 && ::fchmod(file.get(), mode) != 0) error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error == 0 && ::renameat(parent.folder.get(), temporary.c_str(), parent.folder.get(),
                                 parent.name.c_str()) != 0) {
      error = errno;
    }
    // unlinkat, which takes away the leftover temporary file, may change errno, so the number
    // saved at the first failure is the one reported.
    if (error != 0) {
      ::unlinkat(parent.folder.get(), temporary.c_str(), 0);
      return std::unexpected(io_failure(kWrite, error));
    }
    return {};
  }
}

}  // namespace

Result<void> check_confined_file_path(const std::string& file_path) {
  if (is_confined_relative_path(file_path, false)) return {};
  return std::unexpected(refused_line_edit(kOutside));
}

// No separator is added, as the lines carry their own: "a\r\n" and "b" give "a\r\nb", and an empty
// list gives no bytes.
std::string join_file_lines(const FileLines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line;
  return bytes;
}

Result<std::optional<std::string>> read_working_tree_file_bytes(const std::filesystem::path& root,
                                                                const std::string& file_path) {
  constexpr std::string_view kRead = "could not read working-tree file";
  ConfinedParent parent = VM_TRY(confined_parent(root, file_path, kRead));
  std::optional<struct stat> info = VM_TRY(entry_info(parent, kRead));
  if (!info) return std::optional<std::string>();
  // The entry may change after entry_info looked at it: O_NOFOLLOW then fails on a link, and
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  UniqueFd file(::openat(parent.folder.get(), parent.name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return std::unexpected(io_failure(kRead, errno));
  auto bytes = platform::read_descriptor(file.get());
  if (!bytes) return std::unexpected(io_failure(kRead, bytes.error()));
  return std::optional<std::string>(std::move(*bytes));
}

Result<void> remove_working_tree_file(const std::filesystem::path& root,
                                      const std::string& file_path) {
  constexpr std::string_view kRemove = "could not remove working-tree file";
  ConfinedParent parent = VM_TRY(confined_parent(root, file_path, kRemove));
  std::optional<struct stat> info = VM_TRY(entry_info(parent, kRemove));
  if (!info) return {};
  // ENOENT here means the file went away after entry_info saw it, which is the wanted result.
  if (::unlinkat(parent.folder.get(), parent.name.c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(io_failure(kRemove, errno));
  }
  return {};
}

Result<WorkingTreeFileLines> read_working_tree_file_lines(const std::filesystem::path& root,
                                                          const std::string& file_path) {
  constexpr std::string_view kRead = "could not read working-tree file";
  ConfinedParent parent = VM_TRY(confined_parent(root, file_path, kRead));
  std::optional<struct stat> info = VM_TRY(entry_info(parent, kRead));
  if (!info) return std::unexpected(io_failure(kRead, ENOENT));
  UniqueFd file(::openat(parent.folder.get(), parent.name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return std::unexpected(io_failure(kRead, errno));
  auto bytes = platform::read_descriptor(file.get());
  if (!bytes) return std::unexpected(io_failure(kRead, bytes.error()));
  WorkingTreeFileLines read;
  read.lines = VM_TRY(split_file_lines(*bytes));
  read.executable = (info->st_mode & S_IXUSR) != 0;
  return read;
}

Result<void> write_working_tree_file_bytes(const std::filesystem::path& root,
                                           const std::string& file_path, std::string_view bytes,
                                           unsigned new_file_mode) {
  constexpr std::string_view kWrite = "could not write working-tree file";
  ConfinedParent parent = VM_TRY(confined_parent(root, file_path, kWrite));
  std::optional<struct stat> info = VM_TRY(entry_info(parent, kWrite));
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100755 becomes
  // 0755. The mode has to be read before the rename, as the temporary file starts with 0600.
  mode_t mode = info ? info->st_mode & 07777 : static_cast<mode_t>(new_file_mode);
  return replace_file(parent, bytes, mode);
}

Result<void> write_working_tree_file_lines(const std::filesystem::path& root,
                                           const std::string& file_path, const FileLines& lines) {
  constexpr std::string_view kWrite = "could not write working-tree file";
  ConfinedParent parent = VM_TRY(confined_parent(root, file_path, kWrite));
  std::optional<struct stat> info = VM_TRY(entry_info(parent, kWrite));
  if (!info) return std::unexpected(io_failure(kWrite, ENOENT));
  return replace_file(parent, join_file_lines(lines), info->st_mode & 07777);
}

Result<std::optional<IndexFileLines>> read_index_file_lines(const std::filesystem::path& repository,
                                                            const std::string& file_path) {
  std::vector<std::string> paths = {file_path};
  GitOutput listing = VM_TRY(run_git_read(staged_entries_run(repository, paths)));
  auto entries = parse_index_entries(listing.stdout_bytes);
  if (!entries)
    return std::unexpected(AppError::git_failed("Git returned an unreadable index listing"));
  std::optional<IndexFileLines> found;
  for (const IndexEntry& entry : *entries) {
    // The conflict stages 1 to 3 are passed over; a file in conflict has no stage 0, so the result
    // for it is none.
    if (entry.path != file_path || entry.stage != '0') continue;
    // Modes are checked before the blob is read: 160000 records a commit, which has no text, and
    // 120000 a link whose blob is its target path.
    if (entry.mode == "160000") return std::unexpected(refused_line_edit(kSubmodule));
    if (entry.mode == "120000") return std::unexpected(refused_line_edit(kLink));
    found = IndexFileLines{std::string(entry.mode), {}};
  }
  if (!found) return found;
  GitOutput blob = VM_TRY(run_git_checked(shown_file_run(repository, ":0:" + file_path)));
  found->lines = VM_TRY(split_file_lines(blob.stdout_bytes));
  return found;
}

// The blob is stored first, since the index entry names it by id; if storing fails, the index
// entry stays as it was. The working-tree file is not written.
Result<void> write_index_file_lines(const std::filesystem::path& repository,
                                    const std::string& file_path, const FileLines& lines,
                                    const std::string& mode) {
  std::string bytes = join_file_lines(lines);
  GitRun hash = hash_object_run(repository, bytes);
  hash.logging = GitLogging::Checked;
  GitOutput hashed = VM_TRY(run_git_checked(hash));
  // git prints the id followed by a newline, which has to go before the id is put into the index
  // entry.
  std::string id(trim_unicode_space(text::to_utf8_lossy(hashed.stdout_bytes)));
  std::string entries;
  append_index_entry(entries, mode, id, file_path);
  GitRun update = index_info_run(repository, entries);
  update.logging = GitLogging::Checked;
  VM_TRY(run_git_checked(update));
  return {};
}

}  // namespace vellumark
