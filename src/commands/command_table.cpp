#include "commands/command_table.h"

#include <array>
#include <cstdlib>
#include <sstream>

#include "commands/command_table_text.h"

namespace vellumark {
namespace {

std::vector<CommandRow> parse_table() {
  std::vector<CommandRow> rows;
  std::istringstream lines{std::string(kCommandTableText)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    CommandRow row;
    std::string subsystem, mode;
    std::getline(fields, row.name, '\t');
    std::getline(fields, subsystem, '\t');
    std::getline(fields, mode, '\t');
    std::getline(fields, row.arguments);
    row.subsystem = std::atoi(subsystem.c_str());
    row.mode = mode == "sync" ? CommandMode::Sync : CommandMode::Async;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows grouped by name length, so that a look-up compares only names of its own length.
struct TableIndex {
  std::vector<CommandRow> rows = parse_table();
  std::array<std::vector<const CommandRow*>, kLongestCommandName + 1> by_length;
  TableIndex() {
    for (const CommandRow& row : rows) {
      if (row.name.size() <= kLongestCommandName) by_length[row.name.size()].push_back(&row);
    }
  }
};

const TableIndex& table_index() {
  static const TableIndex index;
  return index;
}

}  // namespace

const std::vector<CommandRow>& command_table() { return table_index().rows; }

const CommandRow* find_command(std::string_view name) {
  if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) return nullptr;
  for (const CommandRow* row : table_index().by_length[name.size()]) {
    if (row->name == name) return row;
  }
  return nullptr;
}

}  // namespace vellumark
