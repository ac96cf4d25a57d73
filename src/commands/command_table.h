#pragma once

#include <span>
#include <string_view>

#include "records/argument_reader.h"

namespace vellumark {

enum class CommandMode { Sync, Async };

// One row of the command table (command_table.tsv): every command the interface can invoke.
struct CommandRow {
  std::string_view name;
  int subsystem = 0;
  CommandMode mode = CommandMode::Async;
  // Reads every argument by the row's signature, as the command's own decoder does, and keeps
  // only the first failure: how a command without work in this build answers bad input.
  records::Decoded<void> (*validate)(const records::ArgumentReader&) = nullptr;
};

inline constexpr std::size_t kShortestCommandName = 8;
inline constexpr std::size_t kLongestCommandName = 43;

std::span<const CommandRow> command_table();
// The rows as the build generated them from command_table.tsv.
std::span<const CommandRow> generated_command_rows();

// Exact match only: same length, same bytes. Names outside 8..43 bytes are never compared.
const CommandRow* find_command(std::string_view name);

}  // namespace vellumark
