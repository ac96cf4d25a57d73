#pragma once

// The commands and skills an agent CLI would offer in a working folder, found in the skill,
// command and plug-in folders of that folder, its ancestors and the home folder. Nothing is
// written and no agent runs; what cannot be read is left out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_fields.h"

namespace vellumark::agent_sessions {

// One entry: its name (unique within one answer), the full path of its Markdown file (empty for
// a built-in), the description of its front matter and its kind, "skill" or "command".
struct LocalAgentCommand {
  std::string name;
  std::string path;
  std::optional<std::string> description;
  std::string kind;

  friend bool operator==(const LocalAgentCommand&, const LocalAgentCommand&) = default;
};

constexpr auto record_description(records::Tag<LocalAgentCommand>) {
  using C = LocalAgentCommand;
  // The path is shown as text; one that is not UTF-8 is shown with U+FFFD rather than failing
  // the whole list.
  return records::describe<C>(
      "LocalAgentCommand", records::field("name", &C::name), records::field("path", &C::path),
      records::field("description", &C::description), records::field("kind", &C::kind));
}

// The folders searched, nearest first: the working folder, its ancestors up to and including
// the home folder (or the root), then the home folder when the walk did not reach it. Only an
// absolute working folder and home folder take part.
std::vector<std::filesystem::path> local_command_folders(
    const std::filesystem::path& cwd, const std::optional<std::filesystem::path>& home);

// The entries for "claude" or "codex" (compared exactly; any other agent has none), the first
// one found of each name kept; Claude's built-ins come last.
std::vector<LocalAgentCommand> list_local_agent_commands(
    std::string_view provider, const std::filesystem::path& cwd,
    const std::optional<std::filesystem::path>& home);

// HOME of this process, when it is set.
std::optional<std::filesystem::path> local_commands_home();

}  // namespace vellumark::agent_sessions
