/*
 * Walks a session store depth first and hands each session file to a visitor, whose WalkStep
 * decides how the walk goes on. collect_jsonl_files gathers paths until its cap, and
 * collect_session_files stops at the first matching id. Descriptors pass down the recursion, and
 * each walk_folder call takes over the one it is given.
 */
#include "agent_sessions/session_file_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "agent_sessions/agent_session_store.h"
#include "agent_sessions/system_calls.h"
#include "text/ascii_case.h"

namespace vellumark::agent_sessions {
namespace {

// EndFolder leaves only the folder being listed and reaches the folder above as Next; Stop passes
// up through all levels and ends the walk.
enum class WalkStep { Next, EndFolder, Stop };

// The comparison is case-sensitive, and a file named just ".jsonl" has no extension and does not
// count.
bool is_session_file_name(std::string_view name) {
  return std::filesystem::path(name).extension() == ".jsonl";
}

// Visits the session files under one open folder in listing order. Sub-folders are opened
// relative to it with O_NOFOLLOW, so a folder swapped for a link meanwhile is not entered.
template <class Visit>
WalkStep walk_folder(int fd, const std::filesystem::path& folder, std::size_t depth, Visit& visit) {
  // The store is depth 0, so folders at depth 4 are still listed and those at depth 5 are closed
  // unread. A failed open arrives here as a negative descriptor and adds nothing.
  if (depth > kDeepestSessionFolder || fd < 0) {
    if (fd >= 0) ::close(fd);
    return WalkStep::Next;
  }
  // On success the directory stream owns the descriptor; on failure it is still ours to close.
  std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(fd));
  if (!directory) {
    ::close(fd);
    return WalkStep::Next;
  }
  while (const dirent* entry = ::readdir(directory.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some file systems do not report the type in the listing, so it is asked for without
    // following links.
    if (type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(::dirfd(directory.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;
      }
      // Whatever is neither link nor folder passes as a file here; open_regular_file does the
      // strict check when the file is read.
      type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_LNK) continue;
    WalkStep step = WalkStep::Next;
    if (type == DT_DIR) {
      int child = ::openat(::dirfd(directory.get()), entry->d_name,
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      step = walk_folder(child, folder / name, depth + 1, visit);
    } else if (is_session_file_name(name)) {
      step = visit(folder / name);
    }
    if (step == WalkStep::Stop) return WalkStep::Stop;
    if (step == WalkStep::EndFolder) return WalkStep::Next;
  }
  return WalkStep::Next;
}

template <class Visit>
void walk_store(const std::filesystem::path& store, Visit visit) {
  // The store folder itself may be a link (a home folder kept elsewhere); what lies in it not.
  int fd = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  walk_folder(fd, store, 0, visit);
}

}  // namespace

std::vector<std::filesystem::path> collect_jsonl_files(const std::filesystem::path& store) {
  std::vector<std::filesystem::path> files;
  walk_store(store, [&](const std::filesystem::path& file) {
    files.push_back(file);
    // Checked after adding, so the walk ends with the file that reaches the cap.
    return files.size() >= kMostSessionFiles ? WalkStep::Stop : WalkStep::Next;
  });
  return files;
}

std::optional<std::filesystem::path> collect_session_files(const std::filesystem::path& store,
                                                           std::string_view agent,
                                                           std::string_view id) {
  std::optional<std::filesystem::path> found;
  walk_store(store, [&](const std::filesystem::path& file) {
    // The id comes from session_file_id for the path, and the visitor opens no file.
    auto file_id = session_file_id(file, agent);
    if (!file_id) return WalkStep::EndFolder;
    if (!text::equals_ignoring_ascii_case(*file_id, id)) return WalkStep::Next;
    found = file;
    return WalkStep::Stop;
  });
  return found;
}

}  // namespace vellumark::agent_sessions
