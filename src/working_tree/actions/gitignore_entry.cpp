/*
 * Adds one working-tree path to the ".gitignore" at the root of the worktree. The path is first
 * matched against the status, ignored files included; then the present file is read, searched line
 * by line for the entry, extended in memory and swapped in whole by a rename. Reading and
 * replacing share one descriptor of the worktree folder, so both act on the same folder. Text and
 * mode travel together from the read to the replacement.
 */
#include "working_tree/actions/gitignore_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "platform/descriptor_io.h"
#include "text/utf8.h"
#include "working_tree/actions/action_refusal.h"
#include "working_tree/actions/confined_paths.h"
#include "working_tree/actions/path_selection.h"
#include "working_tree/cli_status.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

using working_tree_actions::refused;

struct IgnoreFile {
  std::string text;
  mode_t mode = 0644;
};

Result<IgnoreFile> read_ignore_file(int worktree) {
  // O_NOFOLLOW makes a link fail here, and O_NONBLOCK keeps the open from waiting on a named pipe,
  // which the regular-file check then turns away.
  UniqueFd file(::openat(worktree, ".gitignore", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    // A missing file counts as an empty one with mode 0644, so the first entry creates it.
    if (errno == ENOENT) return IgnoreFile{};
    return std::unexpected(io_error(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(io_error(errno));
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(io_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
  }
  auto text = platform::read_descriptor(file.get());
  if (!text) return std::unexpected(io_error(text.error()));
  IgnoreFile read{std::move(*text), static_cast<mode_t>(info.st_mode & 07777)};
  if (!text::is_valid_utf8(read.text)) {
    return std::unexpected(io_error(EILSEQ));
  }
  return read;
}

Result<void> replace_ignore_file(int worktree, const IgnoreFile& file) {
  for (int attempt = 0;; ++attempt) {
    // Each attempt has its own name: one left from an earlier run gives EEXIST through O_EXCL, and
    // the next number is tried, up to 100.
    std::string temporary = fmt::format(".gitignore.vellumark-{}-{}", ::getpid(), attempt);
    UniqueFd written(::openat(worktree, temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!written.valid()) {
      if (errno == EEXIST && attempt < 100) continue;
      return std::unexpected(io_error(errno));
    }
    int error = 0;
    if (auto put = platform::write_descriptor(written.get(), file.text); !put) {
      error = put.error();
    } else if (::fchmod(written.get(), file.mode) != 0 || ::fsync(written.get()) != 0) {
      error = errno;
    }
    // The error was saved before this, as closing may change errno. The data is synced before the
    // rename, so the final name is not given to unwritten text.
    written.reset();
    if (error == 0 && ::renameat(worktree, temporary.c_str(), worktree, ".gitignore") != 0) {
      error = errno;
    }
    if (error != 0) {
      ::unlinkat(worktree, temporary.c_str(), 0);
      return std::unexpected(io_error(error));
    }
    return {};
  }
}

}  // namespace

std::string gitignore_entry_for_path(std::string_view path) {
  std::string entry = "/";
  for (char c : path) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') entry.push_back('\\');
    entry.push_back(c);
  }
  if (entry.back() == ' ') entry.insert(entry.size() - 1, 1, '\\');
  return entry;
}

Result<void> add_working_tree_path_to_gitignore_work(const std::string& path,
                                                     const std::string& file_path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(snapshot.path));
  const std::vector<std::string> requested = {file_path};
  // Called only for its check: a path the status does not list fails here.
  VM_TRY(select_changed_paths(entries, requested, false));
  if (file_path == ".gitignore") return std::unexpected(refused("cannot add .gitignore to itself"));
  // The length is given because the literal begins with a NUL, which would otherwise end it at
  // once.
  if (file_path.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) {
    return std::unexpected(refused("selected file path cannot be represented in .gitignore"));
  }
  if (!snapshot.worktree_path) return std::unexpected(refused("repository has no working tree"));
  UniqueFd worktree = VM_TRY(open_worktree_folder(*snapshot.worktree_path));
  IgnoreFile file = VM_TRY(read_ignore_file(worktree.get()));
  const std::string entry = gitignore_entry_for_path(file_path);
  std::string_view rest = file.text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == entry) return {};
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  const char* ending = file.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // Without this, "*.o" with no line end and "/build" would join into "*.o/build".
  if (!file.text.empty() && file.text.back() != '\n' && file.text.back() != '\r') {
    file.text += ending;
  }
  file.text += entry;
  file.text += ending;
  return replace_ignore_file(worktree.get(), file);
}

}  // namespace vellumark
