/*
 * Checks how the program works out which file on disk it runs from. The table feeds
 * choose_running_program() with the text of a link and a path handed over by a starter, either of
 * which may be absent, and touches no environment. The last test uses the real environment, where
 * adopt_starter_path() comes first and running_program_path() is asked afterwards.
 */
#include "platform/running_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vellumark::platform {
namespace {

struct ProgramCase {
  const char* title;
  std::optional<std::string> link;
  std::optional<std::string> handed_over;
  std::optional<std::string> chosen;
};

class RunningProgramTable : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(RunningProgramTable, NamesTheFileOnDisk) {
  const ProgramCase& c = GetParam();
  // The views point into the strings of the test case, which outlive the call.
  auto view = [](const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
  };
  std::optional<std::filesystem::path> chosen =
      choose_running_program(view(c.link), view(c.handed_over));
  EXPECT_EQ(chosen ? std::optional<std::string>(chosen->string()) : std::nullopt, c.chosen);
}

// The titles become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningProgramTable,
    ::testing::Values(
        ProgramCase{"a_program_on_disk", "/opt/vm/vellumark", std::nullopt, "/opt/vm/vellumark"},
        // Only a copy run from memory was started by the installed program.
        ProgramCase{"a_hand_over_to_a_program_on_disk_is_ignored", "/opt/vm/vellumark",
                    "/tmp/other", "/opt/vm/vellumark"},
        ProgramCase{"the_copy_in_memory_names_its_starter", "/memfd:vellumark (deleted)",
                    "/opt/it's $HOME/vellumark", "/opt/it's $HOME/vellumark"},
        ProgramCase{"a_relative_hand_over_is_ignored", "/memfd:vellumark (deleted)", "vellumark",
                    "/memfd:vellumark (deleted)"},
        ProgramCase{"no_link_no_program", std::nullopt, "/opt/vm/vellumark", std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RunningProgram, TheHandOverLeavesTheEnvironment) {
  ::setenv(kStarterPathVariable, "/opt/vm/vellumark", 1);
  adopt_starter_path();
  // Once adopted, the variable is gone, so programs started later do not inherit it.
  EXPECT_EQ(std::getenv(kStarterPathVariable), nullptr);
  // This test program runs from disk, so the hand-over does not change what it is.
  std::optional<std::filesystem::path> program = running_program_path();
  ASSERT_TRUE(program.has_value());
  EXPECT_NE(program->string(), "/opt/vm/vellumark");
  EXPECT_TRUE(std::filesystem::is_regular_file(*program));
}

}  // namespace
}  // namespace vellumark::platform
