/*
 * Builds the list of commands and skills for one agent by running the scanners over a chain of
 * folders, nearest first. One set of taken names and one result list go through each scan, so the
 * order of the calls decides which entry keeps a name that occurs twice.
 */
#include "agent_sessions/local_agent_commands.h"

#include <array>

#include "agent_sessions/local_command_scanners.h"
#include "platform/process_environment.h"

namespace vellumark::agent_sessions {
namespace {

struct BuiltIn {
  std::string_view name;
  std::string_view description;
};

constexpr std::array<BuiltIn, 2> kClaudeBuiltIns = {{
    {"plugin", "Manage Claude plugin marketplaces and installed plugins"},
    {"reload-plugins", "Reload installed plugins, skills, and commands"},
}};

// "/home/ann/" is the folder "/home/ann": a trailing separator would make every comparison
// with the ancestors fail.
std::filesystem::path without_trailing_separator(std::filesystem::path folder) {
  while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  // The root "/" has no file name either, but it has no relative part, so the loop leaves it as it
  // is.
  return folder;
}

}  // namespace

std::vector<std::filesystem::path> local_command_folders(
    const std::filesystem::path& cwd, const std::optional<std::filesystem::path>& home) {
  // A relative folder would be read against the backend's own working folder.
  std::optional<std::filesystem::path> home_folder;
  if (home && home->is_absolute()) home_folder = without_trailing_separator(*home);
  std::vector<std::filesystem::path> folders;
  bool reached_home = false;
  if (cwd.is_absolute()) {
    std::filesystem::path folder = without_trailing_separator(cwd);
    folders.push_back(folder);
    reached_home = folder == home_folder;
    // From "/home/ann/work/app" with home "/home/ann" this gives app, work and ann. Without a home
    // folder the comparison never holds and the walk ends at "/". Paths are compared as written;
    // links are not resolved.
    while (!reached_home && folder.has_relative_path()) {
      folder = folder.parent_path();
      folders.push_back(folder);
      reached_home = folder == home_folder;
    }
  }
  // For "/srv/x" the walk gives "/srv/x", "/srv" and "/", and the home folder is added last.
  if (home_folder && !reached_home) folders.push_back(*home_folder);
  return folders;
}

std::vector<LocalAgentCommand> list_local_agent_commands(
    std::string_view provider, const std::filesystem::path& cwd,
    const std::optional<std::filesystem::path>& home) {
  TakenNames taken;
  std::vector<LocalAgentCommand> found;
  if (provider != "claude" && provider != "codex") return found;
  for (const std::filesystem::path& folder : local_command_folders(cwd, home)) {
    if (provider == "codex") {
      scan_skill_folder(folder / ".agents/skills", taken, found);
      scan_skill_folder(folder / ".codex/skills", taken, found);
    } else {
      std::filesystem::path claude = folder / ".claude";
      // Within one folder a skill is found before a command, and both before plug-in entries, so
      // the earlier kind keeps a shared name.
      scan_skill_folder(claude / "skills", taken, found);
      scan_command_folder(claude / "commands", taken, found);
      scan_plugin_skills(claude / "plugins/cache", taken, found);
      scan_plugin_commands(claude / "plugins/cache", taken, found);
    }
  }
  if (provider == "claude") {
    for (const BuiltIn& built_in : kClaudeBuiltIns) {
      // A failed insert means that a scanned entry already has the name; it then replaces the
      // built-in.
      if (!taken.insert(std::string(built_in.name)).second) continue;
      found.push_back(LocalAgentCommand{std::string(built_in.name), "",
                                        std::string(built_in.description), "command"});
    }
  }
  return found;
}

std::optional<std::filesystem::path> local_commands_home() {
  auto home = platform::process_environment_value("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(*home);
}

}  // namespace vellumark::agent_sessions
