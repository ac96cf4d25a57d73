#include "commands/command_table.h"

#include <array>
#include <vector>

namespace vellumark {
namespace {

// Rows grouped by name length, so that a look-up compares only names of its own length.
struct TableIndex {
  std::array<std::vector<const CommandRow*>, kLongestCommandName + 1> by_length;
  TableIndex() {
    for (const CommandRow& row : generated_command_rows())
      by_length[row.name.size()].push_back(&row);
  }
};

const TableIndex& table_index() {
  static const TableIndex index;
  return index;
}

}  // namespace

std::span<const CommandRow> command_table() { return generated_command_rows(); }

const CommandRow* find_command(std::string_view name) {
  if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) return nullptr;
  for (const CommandRow* row : table_index().by_length[name.size()]) {
    if (row->name == name) return row;
  }
  return nullptr;
}

}  // namespace vellumark
