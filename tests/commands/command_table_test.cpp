#include <gtest/gtest.h>

#include <map>
#include <set>

#include "commands/command_modules.h"
#include "commands/command_table.h"
#include "records/argument_signature.h"

namespace vellumark {
namespace {

TEST(CommandTable, HoldsEveryCommandOnceWithItsSubsystemAndMode) {
  const auto& rows = command_table();
  ASSERT_EQ(rows.size(), 231u);
  std::set<std::string> names;
  std::map<int, int> per_subsystem;
  int synchronous = 0;
  for (const CommandRow& row : rows) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_GE(row.name.size(), kShortestCommandName) << row.name;
    EXPECT_LE(row.name.size(), kLongestCommandName) << row.name;
    EXPECT_EQ(row.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
              std::string::npos)
        << row.name;
    ++per_subsystem[row.subsystem];
    if (row.mode == CommandMode::Sync) ++synchronous;
  }
  EXPECT_EQ(synchronous, 59);
  const std::map<int, int> expected = {{1, 5},   {3, 7},  {4, 9},   {6, 8},   {7, 31},
                                       {8, 12},  {9, 17}, {10, 18}, {11, 20}, {12, 24},
                                       {13, 19}, {14, 7}, {15, 15}, {16, 19}, {17, 20}};
  EXPECT_EQ(per_subsystem, expected);
}

TEST(CommandTable, EveryArgumentSignatureReads) {
  for (const CommandRow& row : command_table()) {
    EXPECT_TRUE(records::parse_argument_signature(row.arguments).has_value())
        << row.name << ": " << row.arguments;
  }
}

TEST(CommandTable, EveryImplementedCommandIsARowOfTheTable) {
  std::set<std::string> seen;
  for (const CommandHandler& handler : all_command_handlers()) {
    EXPECT_NE(find_command(handler.name), nullptr) << handler.name;
    EXPECT_TRUE(seen.insert(std::string(handler.name)).second) << "twice: " << handler.name;
  }
}

TEST(CommandTable, MatchingIsExact) {
  EXPECT_NE(find_command("show_main_window"), nullptr);
  EXPECT_NE(find_command("list_reflog"), nullptr);
  const std::string refused[] = {
      "Show_main_window",  " show_main_window", "show_main_window ",  "show_main_windo",
      "show_main_windows", "list_re",           std::string(44, 'a'), ""};
  for (const std::string& name : refused) EXPECT_EQ(find_command(name), nullptr) << name;
}

}  // namespace
}  // namespace vellumark
