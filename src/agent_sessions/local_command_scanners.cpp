/*
 * Finds the Markdown files of skills, commands and plug-ins below a start folder and turns them
 * into named entries. A shared recursive walk keeps the folders leading to the current file open
 * and hands each ".md" file to a visitor, one per kind of scan. The visitor reads the front matter
 * through the holder's descriptor, works out the name from that, from the folders or from a
 * plug-in manifest, and passes it to one common function that stores the entry. The caller's set
 * of taken names ties the scans together: the first entry of a name stays.
 */
#include "agent_sessions/local_command_scanners.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "agent_sessions/agent_attachment_names.h"
#include "agent_sessions/front_matter.h"
#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/system_calls.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::string_view kSkillFile = "SKILL.md";
// A plug-in lies three folders below the cache: marketplace, plug-in, version.
constexpr std::size_t kPluginFolderDepth = 3;
constexpr std::size_t kLargestPluginManifest = 1UL * 1024 * 1024;

// One Markdown file met by a walk, with the open folders that lead to it.
struct WalkedFile {
  std::span<const std::string> folders;  // below the start folder, the holder last
  std::span<const int> folder_fds;       // the start folder first, the holder last
  const std::string& name;
  const std::filesystem::path& path;
  std::string_view start_name;  // the last component of the start folder

  // `folder_fds` is never empty here, because walk_folder pushes its own descriptor before it
  // visits a file.
  int holder_fd() const { return folder_fds.back(); }
};

using Visit = std::function<void(const WalkedFile&)>;

// The state of one walk, shared by all levels of the recursion. `folders` and `fds` are stacks:
// each level pops what it pushed, and during a visit `fds` holds one entry more than `folders`,
// that of the start folder.
struct Walk {
  std::string_view start_name;
  const Visit& visit;
  std::vector<std::string> folders;
  std::vector<int> fds;
};

// Lists one open folder whose entries lie at `depth`; sub-folders are opened relative to it
// with O_NOFOLLOW, so one swapped for a link meanwhile is not entered.
void walk_folder(int fd, const std::filesystem::path& folder, std::size_t depth, Walk& walk) {
  // On success the directory stream owns `fd`; when fdopendir fails the descriptor is still ours
  // and must be closed by hand.
  std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(fd));
  if (!directory) {
    ::close(fd);
    return;
  }
  int folder_fd = ::dirfd(directory.get());
  walk.fds.push_back(folder_fd);
  while (const dirent* entry = ::readdir(directory.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some file systems do not report the type in the entry, so it is looked up, without following
    // a link. Whatever is neither link nor folder is taken as a regular file here; a FIFO gets
    // through, but read_markdown_start checks the type again and refuses it.
    if (type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR && depth < kDeepestLocalCommandEntry) {
      int child =
          ::openat(folder_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A folder that cannot be opened is skipped and the rest of the listing goes on.
      if (child < 0) continue;
      // The name must be on the stack before the recursion, since files below see the stack as
      // their `folders`. The called level takes over `child` and closes it.
      walk.folders.push_back(name);
      walk_folder(child, folder / name, depth + 1, walk);
      walk.folders.pop_back();
    } else if (type == DT_REG && name.ends_with(".md")) {
      // The spans point into the live stacks and the path is a temporary, so a visitor must copy
      // whatever it keeps after it returns.
      walk.visit(WalkedFile{walk.folders, walk.fds, name, folder / name, walk.start_name});
    }
  }
  walk.fds.pop_back();
}

// The start folder may itself be reached through a link (a dotfile folder kept elsewhere);
// nothing below it is.
void walk_markdown_files(const std::filesystem::path& root, const Visit& visit) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A start folder that is missing or unreadable simply adds no entries.
  if (fd < 0) return;
  std::string start_name = root.filename().string();
  Walk walk{start_name, visit, {}, {}};
  walk_folder(fd, root, 0, walk);
}

// Joins folder names into a command name: "git" and "sync" give "git:sync". A component that is
// not UTF-8 is left out, and no usable component gives an empty name, which record() drops.
std::string join_text_components(std::span<const std::string> components) {
  std::string joined;
  for (const std::string& component : components) {
    if (!text::is_valid_utf8(component)) continue;
    if (!joined.empty()) joined += ':';
    joined += component;
  }
  return joined;
}

// Cuts at the last dot only, so "a.b.md" gives "a.b"; a name whose only dot comes first, such as
// ".md", stays whole.
std::string_view without_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

bool is_command_file(std::string_view name) { return file_name_extension(name) == "md"; }

// The manifest ".claude-plugin/plugin.json" of the plug-in folder, parsed; none when it cannot
// be read or is no JSON.
std::optional<nlohmann::json> read_plugin_manifest(int plugin_fd) {
  platform::UniqueFd meta(
      ::openat(plugin_fd, ".claude-plugin", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!meta.valid()) return std::nullopt;
  // O_NONBLOCK keeps the open from waiting on a FIFO of this name; the type check below then turns
  // it away.
  platform::UniqueFd file(
      ::openat(meta.get(), "plugin.json", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  // Asking for one byte more than the limit tells a file that is too long from one that just fits.
  auto bytes = platform::read_descriptor(file.get(), kLargestPluginManifest + 1);
  if (!bytes || bytes->size() > kLargestPluginManifest) return std::nullopt;
  return parse_json_line(*bytes);
}

// The manifest's "name" when it is a string, as it is (possibly empty).
std::optional<std::string> json_name_field(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto name = value.find("name");
  if (name == value.end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

// The plug-in folder of a file whose holder's open folders are given: the one three folders
// below the cache.
std::optional<int> plugin_folder_fd(const WalkedFile& file) {
  if (file.folders.size() < kPluginFolderDepth) return std::nullopt;
  // Index 0 is the cache itself, so index 3 is the third folder below it: for
  // market/tool/1.0/skills/x it is the descriptor of "1.0". The walk owns it, so the caller must
  // not close it.
  return file.folder_fds[kPluginFolderDepth];
}

void record(TakenNames& taken, std::vector<LocalAgentCommand>& found, std::string name,
            const WalkedFile& file, std::string_view markdown, std::string_view kind) {
  if (name.empty() || taken.contains(name)) return;
  // The set takes a copy, which leaves `name` whole for the move into the entry.
  taken.insert(name);
  found.push_back(LocalAgentCommand{std::move(name), text::to_utf8_lossy(file.path.string()),
                                    find_front_matter_field(markdown, "description"),
                                    std::string(kind)});
}

}  // namespace

void scan_skill_folder(const std::filesystem::path& root, TakenNames& taken,
                       std::vector<LocalAgentCommand>& found) {
  walk_markdown_files(root, [&](const WalkedFile& file) {
    if (file.name != kSkillFile) return;
    auto markdown = read_markdown_start(file.holder_fd(), file.name);
    if (!markdown) return;
    // A name in the front matter is used alone; without one, "git/commit/SKILL.md" is called
    // "git:commit". A SKILL.md directly in the start folder has no folders to be named after, so
    // it needs the front matter name.
    std::string name =
        find_front_matter_field(*markdown, "name").value_or(join_text_components(file.folders));
    record(taken, found, std::move(name), file, *markdown, "skill");
  });
}

void scan_command_folder(const std::filesystem::path& root, TakenNames& taken,
                         std::vector<LocalAgentCommand>& found) {
  walk_markdown_files(root, [&](const WalkedFile& file) {
    if (!is_command_file(file.name)) return;
    auto markdown = read_markdown_start(file.holder_fd(), file.name);
    if (!markdown) return;
    std::vector<std::string> components(file.folders.begin(), file.folders.end());
    // The file's own name ends the command name: "git/sync.md" gives "git:sync".
    components.emplace_back(without_extension(file.name));
    record(taken, found, join_text_components(components), file, *markdown, "command");
  });
}

void scan_plugin_skills(const std::filesystem::path& cache, TakenNames& taken,
                        std::vector<LocalAgentCommand>& found) {
  walk_markdown_files(cache, [&](const WalkedFile& file) {
    if (file.name != kSkillFile) return;
    auto markdown = read_markdown_start(file.holder_fd(), file.name);
    if (!markdown) return;
    std::string folder_name(file.folders.empty() ? file.start_name : file.folders.back());
    // With the folder name cleared and no plug-in name found, the entry has an empty name and is
    // dropped.
    if (!text::is_valid_utf8(folder_name)) folder_name.clear();
    std::optional<std::string> plugin;
    if (auto plugin_fd = plugin_folder_fd(file)) {
      if (auto manifest = read_plugin_manifest(*plugin_fd)) {
        if (auto named = json_name_field(*manifest)) {
          std::string_view trimmed = trim_unicode_space(*named);
          if (!trimmed.empty()) plugin = std::string(trimmed);
        }
      }
    }
    // With the manifest name "tools" and the front matter name "lint" this gives "tools:lint".
    // Without a front matter name the holding folder stands in for it; without a manifest name the
    // folder name is used alone, whatever the front matter says.
    std::string name =
        plugin ? *plugin + ":" + find_front_matter_field(*markdown, "name").value_or(folder_name)
               : folder_name;
    record(taken, found, std::move(name), file, *markdown, "skill");
  });
}

void scan_plugin_commands(const std::filesystem::path& cache, TakenNames& taken,
                          std::vector<LocalAgentCommand>& found) {
  walk_markdown_files(cache, [&](const WalkedFile& file) {
    if (!is_command_file(file.name)) return;
    // The search runs from the end, so the innermost "commands" folder counts when there are
    // several.
    auto commands = std::find(file.folders.rbegin(), file.folders.rend(), "commands");
    if (commands == file.folders.rend()) return;
    auto markdown = read_markdown_start(file.holder_fd(), file.name);
    if (!markdown) return;
    auto plugin_fd = plugin_folder_fd(file);
    if (!plugin_fd) return;
    auto manifest = read_plugin_manifest(*plugin_fd);
    auto plugin = manifest ? json_name_field(*manifest) : std::nullopt;
    // Unlike a skill, a plug-in command without a manifest name is not listed.
    if (!plugin) return;
    std::string relative;
    // base() of the reverse iterator points just past "commands". For
    // market/tool/1.0/commands/git/sync.md only "git" is left, so `relative` becomes "git:sync"
    // and, with the plug-in name "tools", the entry is "tools:git:sync".
    for (auto folder = commands.base(); folder != file.folders.end(); ++folder) {
      relative += text::to_utf8_lossy(*folder) + ":";
    }
    relative += text::to_utf8_lossy(without_extension(file.name));
    // A backslash within a folder or file name also becomes a separator in the command name.
    std::ranges::replace(relative, '\\', ':');
    record(taken, found, *plugin + ":" + relative, file, *markdown, "command");
  });
}

}  // namespace vellumark::agent_sessions
