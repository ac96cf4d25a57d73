/*
 * Checks that the command table and the handlers of this build agree. Handlers must name existing
 * rows without repeats, and rows without a handler must read their arguments and then answer that
 * they are not available. Lookup by name must accept nothing but the exact text.
 */
#include <gtest/gtest.h>

#include <set>

#include "command_samples.h"
#include "commands/command_modules.h"
#include "commands/command_table.h"
#include "dispatch_support.h"

namespace vellumark {
namespace {

std::set<std::string> handler_names() {
  std::set<std::string> names;
  for (const CommandHandler& handler : all_command_handlers()) names.emplace(handler.name());
  return names;
}

TEST(CommandTable, EveryImplementedCommandIsARowOfTheTable) {
  std::set<std::string> seen;
  for (const CommandHandler& handler : all_command_handlers()) {
    EXPECT_NE(find_command(handler.name()), nullptr) << handler.name();
    // insert reports false in second when the name is already in the set, which is how a handler
    // listed twice is caught.
    EXPECT_TRUE(seen.insert(std::string(handler.name())).second) << "twice: " << handler.name();
  }
}

TEST(CommandTable, EveryRowWithoutWorkReadsItsArgumentsThenSaysItIsNotAvailable) {
  testing::BuiltDispatcher built;
  std::set<std::string> handled = handler_names();
  std::size_t unavailable = 0;
  ASSERT_EQ(testing::command_samples().size(), command_table().size());
  for (const testing::CommandSample& sample : testing::command_samples()) {
    ASSERT_NE(find_command(sample.name), nullptr) << sample.name;
    // Commands with a handler would do real work here, so only the remaining rows are called.
    if (handled.contains(std::string(sample.name))) continue;
    EXPECT_EQ(built.call(sample.name, sample.arguments),
              CommandOutcome(std::unexpected(command_not_available_message(sample.name))))
        << sample.name << " " << sample.arguments;
    ++unavailable;
  }
  // Each row must count exactly once, either as handled or as unavailable.
  EXPECT_EQ(unavailable + handled.size(), command_table().size());
}

TEST(CommandTable, MatchingIsExact) {
  EXPECT_NE(find_command("show_main_window"), nullptr);
  EXPECT_NE(find_command("list_reflog"), nullptr);
  // Near misses of real names: other case, a blank on either side, one letter short or extra, a
  // mere prefix of list_reflog, a long run of letters and the empty name.
  const std::string refused[] = {
      "Show_main_window",  " show_main_window", "show_main_window ",  "show_main_windo",
      "show_main_windows", "list_re",           std::string(44, 'a'), ""};
  for (const std::string& name : refused) EXPECT_EQ(find_command(name), nullptr) << name;
}

}  // namespace
}  // namespace vellumark
