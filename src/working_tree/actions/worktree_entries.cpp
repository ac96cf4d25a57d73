#include "working_tree/actions/worktree_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "repository/inspect_repository.h"
#include "working_tree/actions/action_refusal.h"
#include "working_tree/actions/confined_paths.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

using working_tree_actions::refused;

struct Messages {
  const char* bare;
  const char* outside;
  const char* no_parent;
};
constexpr Messages kFileMessages{"files cannot be created in a bare repository",
                                 "file path must stay inside the repository worktree",
                                 "file path has no parent directory"};
constexpr Messages kFolderMessages{"folders cannot be created in a bare repository",
                                   "folder path must stay inside the repository worktree",
                                   "folder path has no parent directory"};
constexpr const char* kEntryOutside = "entry path must stay inside the repository worktree";

// The interface sends "/"-separated paths of plain names. A "." component, a "\\" (a separator
// elsewhere, so never part of a name made here) and the rules of every confined path are refused.
bool is_entry_path(const std::string& relative) {
  return is_confined_relative_path(relative, false) && relative.find('\\') == std::string::npos;
}

Result<std::filesystem::path> worktree_of(const std::string& path, const char* bare_message) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (!snapshot.worktree_path) return std::unexpected(refused(bare_message));
  return *snapshot.worktree_path;
}

// The folder that will hold the entry; a way that leaves the worktree or passes a file is
// `outside`, a missing folder the I/O error.
Result<ConfinedParent> parent_for_change(int worktree, const std::string& relative,
                                         const char* outside) {
  ConfinedOpen opened = open_confined_parent(worktree, relative);
  if (opened.error == EXDEV || opened.error == ENOTDIR || opened.error == ELOOP) {
    return std::unexpected(refused(outside));
  }
  if (opened.error != 0) return std::unexpected(io_error(opened.error));
  return std::move(opened.parent);
}

Result<void> create_entry(const std::string& path, const std::string& relative,
                          const Messages& messages, bool folder) {
  std::filesystem::path worktree = VM_TRY(worktree_of(path, messages.bare));
  if (!is_entry_path(relative)) {
    return std::unexpected(refused(messages.outside));
  }
  UniqueFd root = VM_TRY(open_worktree_folder(worktree));
  ConfinedParent parent = VM_TRY(parent_for_change(root.get(), relative, messages.outside));
  // The worktree folder itself exists already.
  if (parent.name.empty()) return std::unexpected(io_error(EEXIST));
  if (folder) {
    if (::mkdirat(parent.folder.get(), parent.name.c_str(), 0777) != 0) {
      return std::unexpected(io_error(errno));
    }
    return {};
  }
  // O_PATH descriptors cannot be written through: the new file is made beside them.
  UniqueFd created(::openat(parent.folder.get(), parent.name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!created.valid()) return std::unexpected(io_error(errno));
  return {};
}

}  // namespace

Result<void> create_worktree_file_work(const std::string& path, const std::string& file_path) {
  return create_entry(path, file_path, kFileMessages, false);
}

Result<void> create_worktree_directory_work(const std::string& path,
                                            const std::string& directory_path) {
  return create_entry(path, directory_path, kFolderMessages, true);
}

Result<void> rename_worktree_entry_work(const std::string& path, const std::string& old_path,
                                        const std::string& new_path) {
  std::filesystem::path worktree =
      VM_TRY(worktree_of(path, "entries cannot be renamed in a bare repository"));
  if (!is_entry_path(old_path) || !is_entry_path(new_path)) {
    return std::unexpected(refused(kEntryOutside));
  }
  constexpr const char* kCannot = "cannot rename the selected entry";
  UniqueFd root = VM_TRY(open_worktree_folder(worktree));
  ConfinedParent from = VM_TRY(parent_for_change(root.get(), old_path, kCannot));
  ConfinedParent to = VM_TRY(parent_for_change(root.get(), new_path, kCannot));
  if (from.name.empty() || to.name.empty()) return std::unexpected(refused(kCannot));
  struct stat info {};
  if (::fstatat(from.folder.get(), from.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(refused(kCannot));
  }
  if (::fstatat(to.folder.get(), to.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return std::unexpected(refused(kCannot));
  }
  // RENAME_NOREPLACE: an entry made at the new path since the check is not replaced either.
  if (::renameat2(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str(),
                  RENAME_NOREPLACE) != 0) {
    return std::unexpected(io_error(errno));
  }
  return {};
}

Result<void> delete_worktree_entry_work(const std::string& path, const std::string& entry_path,
                                        bool is_directory) {
  std::filesystem::path worktree =
      VM_TRY(worktree_of(path, "entries cannot be deleted in a bare repository"));
  if (!is_entry_path(entry_path)) {
    return std::unexpected(refused(kEntryOutside));
  }
  constexpr const char* kCannot = "cannot delete the selected entry";
  UniqueFd root = VM_TRY(open_worktree_folder(worktree));
  ConfinedParent parent = VM_TRY(parent_for_change(root.get(), entry_path, kCannot));
  if (parent.name.empty()) return std::unexpected(refused(kCannot));
  // A link is an entry of its own, shown as a file wherever it points (out of the worktree
  // too): it is removed itself and what it names is never looked at.
  struct stat own {};
  if (::fstatat(parent.folder.get(), parent.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(own.st_mode)) {
    if (is_directory) return std::unexpected(refused(kCannot));
    if (::unlinkat(parent.folder.get(), parent.name.c_str(), 0) != 0) {
      return std::unexpected(io_error(errno));
    }
    return {};
  }
  // What the entry is, links followed while they stay inside.
  UniqueFd entry = open_confined(root.get(), entry_path, O_PATH);
  if (!entry.valid()) {
    if (errno == EXDEV || errno == ELOOP) return std::unexpected(refused(kCannot));
    return std::unexpected(io_error(errno));
  }
  struct stat info {};
  if (::fstat(entry.get(), &info) != 0) return std::unexpected(io_error(errno));
  bool folder = S_ISDIR(info.st_mode);
  if (folder != is_directory || (!folder && !S_ISREG(info.st_mode))) {
    return std::unexpected(refused(kCannot));
  }
  if (::unlinkat(parent.folder.get(), parent.name.c_str(), is_directory ? AT_REMOVEDIR : 0) != 0) {
    return std::unexpected(io_error(errno));
  }
  return {};
}

}  // namespace vellumark
