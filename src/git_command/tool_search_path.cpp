#include "git_command/tool_search_path.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "platform/child_command.h"

namespace vellumark {
namespace {

std::atomic<std::uint64_t> generation{0};

struct CachedSearchPath {
  std::mutex lock;
  std::optional<std::pair<std::uint64_t, std::string>> value;
  std::function<std::string()> discovery;
};

CachedSearchPath& search_path_cache() {
  static CachedSearchPath cell;
  return cell;
}

struct Components {
  bool absolute = false;
  std::vector<std::string_view> parts;
  bool operator==(const Components&) const = default;
};

Components components_of(std::string_view path) {
  Components result;
  result.absolute = !path.empty() && path.front() == '/';
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") result.parts.push_back(part);
    at = end + 1;
  }
  return result;
}

void append_new(std::vector<std::string>& folders, const std::string& folder) {
  for (const std::string& known : folders) {
    if (same_folder(known, folder)) return;
  }
  folders.push_back(folder);
}

}  // namespace

EnvironmentLookup process_environment_lookup() {
  return [](std::string_view name) { return platform::process_environment_value(name); };
}

std::vector<std::string> split_path_list(std::string_view text) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = text.find(':', at);
    if (end == std::string_view::npos) {
      entries.emplace_back(text.substr(at));
      return entries;
    }
    entries.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
}

std::vector<std::string> usable_path_folders(std::string_view text) {
  std::vector<std::string> folders = split_path_list(text);
  std::erase_if(folders, [](const std::string& entry) { return entry.empty() || entry[0] != '/'; });
  return folders;
}

std::expected<std::string, std::string> join_path_list(std::span<const std::string> entries) {
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].find(':') != std::string::npos) {
      return std::unexpected("path segment contains separator `:`");
    }
    if (i > 0) joined += ':';
    joined += entries[i];
  }
  return joined;
}

bool same_folder(std::string_view left, std::string_view right) {
  return components_of(left) == components_of(right);
}

std::string discover_tool_paths(const EnvironmentLookup& environment) {
  std::vector<std::string> folders;
  std::optional<std::string> process_path = environment("PATH");
  if (process_path) {
    for (const std::string& folder : usable_path_folders(*process_path))
      append_new(folders, folder);
  }
  std::vector<std::string> install_folders;
  std::optional<std::string> home = environment("HOME");
  if (home && !home->empty() && home->front() == '/') {
    for (const char* below : {"/.local/bin", "/.cargo/bin", "/.npm-global/bin"}) {
      install_folders.push_back(*home + below);
    }
  }
  for (const char* system : {"/usr/local/bin", "/usr/bin", "/bin", "/snap/bin"}) {
    install_folders.emplace_back(system);
  }
  for (const std::string& folder : install_folders) append_new(folders, folder);
  auto joined = join_path_list(folders);
  if (joined) return *joined;
  return process_path.value_or("");
}

std::string tool_search_path() {
  CachedSearchPath& cell = search_path_cache();
  for (;;) {
    std::lock_guard guard(cell.lock);
    std::uint64_t before = generation.load();
    if (cell.value && cell.value->first == before) return cell.value->second;
    std::string computed =
        cell.discovery ? cell.discovery() : discover_tool_paths(process_environment_lookup());
    if (generation.load() == before) {
      cell.value.emplace(before, computed);
      return computed;
    }
  }
}

void replace_tool_path_discovery(std::function<std::string()> discovery) {
  CachedSearchPath& cell = search_path_cache();
  std::lock_guard guard(cell.lock);
  cell.discovery = std::move(discovery);
  cell.value.reset();
}

std::uint64_t tool_configuration_generation() { return generation.load(); }

void advance_tool_configuration_generation() { generation.fetch_add(1); }

bool is_executable_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

std::optional<std::string> find_executable_on_path(std::string_view name,
                                                   std::string_view path_text) {
  for (const std::string& folder : usable_path_folders(path_text)) {
    std::string candidate = folder;
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace vellumark
