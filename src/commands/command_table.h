#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

enum class CommandMode { Sync, Async };

// One row of the command table (command_table.tsv): every command the interface can invoke.
struct CommandRow {
  std::string name;
  int subsystem = 0;
  CommandMode mode = CommandMode::Async;
  // The JSON arguments in declaration order ("path:string,tag:string,remote:string?"), "-" for
  // none, "?" where not yet written down.
  std::string arguments;
};

inline constexpr std::size_t kShortestCommandName = 8;
inline constexpr std::size_t kLongestCommandName = 43;

const std::vector<CommandRow>& command_table();

// Exact match only: same length, same bytes. Names outside 8..43 bytes are never compared.
const CommandRow* find_command(std::string_view name);

}  // namespace vellumark
