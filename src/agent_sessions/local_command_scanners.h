#pragma once

// The four walks that find local agent commands and skills below one start folder: entries
// down to depth 8 (directly in the start folder is depth 0), links never followed, the
// file system's listing order.

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "agent_sessions/local_agent_commands.h"

namespace vellumark::agent_sessions {

inline constexpr std::size_t kDeepestLocalCommandEntry = 8;

// The names given out so far in one answer; an entry whose name is taken is dropped.
using TakenNames = std::set<std::string, std::less<>>;

// "SKILL.md" files, named by their front matter's "name" or by their folder's path below the
// start folder, its components joined with ":".
void scan_skill_folder(const std::filesystem::path& root, TakenNames& taken,
                       std::vector<LocalAgentCommand>& found);

// "*.md" files, named by their path below the start folder without the extension, joined
// with ":".
void scan_command_folder(const std::filesystem::path& root, TakenNames& taken,
                         std::vector<LocalAgentCommand>& found);

// "SKILL.md" files of plug-ins in Claude's plug-in cache: "{plugin}:{skill}" when the plug-in
// three folders below the cache names itself in ".claude-plugin/plugin.json", else the
// skill's folder name alone.
void scan_plugin_skills(const std::filesystem::path& cache, TakenNames& taken,
                        std::vector<LocalAgentCommand>& found);

// "*.md" files below a "commands" folder of a plug-in that names itself: "{plugin}:{path
// below commands, joined with ':'}"; a command of a nameless plug-in is left out.
void scan_plugin_commands(const std::filesystem::path& cache, TakenNames& taken,
                          std::vector<LocalAgentCommand>& found);

}  // namespace vellumark::agent_sessions
