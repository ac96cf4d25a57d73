/*
 * Runs the built vellumark-call program on a temporary data folder and checks that
 * runtime_platform succeeds and prints exactly one JSON line, naming linux and x86_64, with its
 * closing newline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

TEST(RuntimePlatformCommand, AnswersTheLinuxBuild) {
  testing::TempDir data;
  std::vector<std::string> argv = {testing::built_program("tools/vellumark-call"), "--data-dir",
                                   data.path().string(), "runtime_platform"};
  testing::ProgramResult result = testing::run_program(argv, {});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "{\"os\":\"linux\",\"arch\":\"x86_64\"}\n");
}

}  // namespace
}  // namespace vellumark
