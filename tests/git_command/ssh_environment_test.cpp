/*
 * Checks the environment that configure_git_ssh_env prepares for a git child, mostly by looking at
 * the command's recorded changes without starting it. Further tests cover when the selected key
 * counts as usable, what happens when the configured git is gone, and quoting for the shell. The
 * settings and the wrapper program path are process-wide: the fixture resets the settings after
 * each test, while a test that sets the program path clears it itself.
 */
#include <gtest/gtest.h>

#include "configuration/tool_config.h"
#include "git_command/git_executable.h"
#include "git_command/git_runner.h"
#include "git_command/ssh/ssh_environment.h"
#include "git_test_support.h"

namespace vellumark {
namespace {

using testing::ScopedEnvironment;
using testing::TempDir;

// The tool settings live in a process-wide store; these tests fill it in a folder of their own
// and put every setting back afterwards.
class WithToolSettings : public ::testing::Test {
 protected:
  // The folder is static because the store loaded from it serves all tests of the suite; a plain
  // local would be deleted as soon as this function returned.
  static void SetUpTestSuite() {
    static TempDir data;
    load_tool_config(data.path());
  }
  // Defaults are put back first and the generation is advanced after that, so values cached under
  // the test's settings are worked out again from the defaults.
  void TearDown() override {
    ASSERT_TRUE(update_tool_config([](ToolConfig& config) { config = ToolConfig{}; }));
    advance_tool_configuration_generation();
  }
  // Passing nullopt clears the selection. A failed ASSERT in here leaves only this helper, not the
  // calling test.
  static void select_key(std::optional<std::string> key) {
    ASSERT_TRUE(update_tool_config([&](ToolConfig& config) { config.github_ssh_key = key; }));
  }
};

// No key is selected, yet the wrapper is put in place and told that the run is automatic. The
// user's own command is carried along in a separate variable so that the wrapper can run it.
TEST_F(WithToolSettings, AutomaticRunsAlwaysGoThroughTheWrapper) {
  ScopedEnvironment no_program("GIT_SSH", std::nullopt);
  ScopedEnvironment users("GIT_SSH_COMMAND", "plink -v");
  set_git_ssh_wrapper_program("/opt/it's here/vellumark");
  platform::ChildCommand automatic("/usr/bin/git");
  ASSERT_TRUE(configure_git_ssh_env(automatic, true));
  // The command already holds its copy of the path, so the process-wide value can be cleared
  // before the checks.
  set_git_ssh_wrapper_program(std::nullopt);
  EXPECT_EQ(automatic.environment_value("VELLUMARK_SSH_AUTOMATIC"), "1");
  EXPECT_EQ(automatic.environment_value("VELLUMARK_SSH_KEY"), std::nullopt);
  EXPECT_EQ(automatic.environment_value("VELLUMARK_ORIGINAL_SSH_COMMAND"), "plink -v");
  // Git gives GIT_SSH_COMMAND to a shell, so the blank and the quote in the path must be quoted to
  // keep it one word.
  EXPECT_EQ(automatic.environment_value("GIT_SSH_COMMAND"),
            "'/opt/it'\\''s here/vellumark' --vellumark-git-ssh");
}

// Without a key an interactive run must leave the child's environment untouched, so the user's own
// SSH setup works as before. With a key the wrapper takes over and keeps that setup as the
// original command.
TEST_F(WithToolSettings, InteractiveFormActsOnlyWithASelectedKey) {
  ScopedEnvironment users_ssh("GIT_SSH_COMMAND", "ssh -i mine");
  ScopedEnvironment users_variant("GIT_SSH_VARIANT", std::nullopt);
  platform::ChildCommand untouched("/usr/bin/git");
  ASSERT_TRUE(configure_git_ssh_env(untouched, false));
  EXPECT_TRUE(untouched.environment_changes().empty());

  select_key("/home/u/.ssh/vellumark/github_ed25519");
  platform::ChildCommand command("/usr/bin/git");
  ASSERT_TRUE(configure_git_ssh_env(command, false));
  std::vector<std::string> names;
  // The whole list is compared, so an extra, missing or reordered variable fails the test.
  for (const auto& change : command.environment_changes()) names.push_back(change.name);
  std::vector<std::string> expected = {"VELLUMARK_SSH_KEY", "VELLUMARK_SSH_AUTOMATIC",
                                       "VELLUMARK_SSH_GIT"};
  // Whether the machine has an OpenSSH client decides this entry, so the expectation asks the same
  // lookup.
  if (find_openssh_program("ssh")) expected.push_back("VELLUMARK_SSH_EXECUTABLE");
  for (const char* name :
       {"VELLUMARK_ORIGINAL_SSH_COMMAND", "GIT_SSH_COMMAND", "GIT_SSH_VARIANT"}) {
    expected.push_back(name);
  }
  EXPECT_EQ(names, expected) << "set in this order, each only when it applies";
  EXPECT_EQ(command.environment_value("VELLUMARK_SSH_KEY"),
            "/home/u/.ssh/vellumark/github_ed25519");
  EXPECT_EQ(command.environment_value("VELLUMARK_SSH_AUTOMATIC"), "0");
  EXPECT_EQ(command.environment_value("VELLUMARK_SSH_GIT"), "/usr/bin/git");
  EXPECT_EQ(command.environment_value("VELLUMARK_ORIGINAL_SSH_COMMAND"), "ssh -i mine");
  // Naming the variant keeps git from guessing it from the command, so the wrapper receives
  // arguments in OpenSSH form.
  EXPECT_EQ(command.environment_value("GIT_SSH_VARIANT"), "ssh");
}

TEST_F(WithToolSettings, SelectedKeyIsUsableOnlyWhenItsFileExists) {
  TempDir folder;
  testing::write_file(folder / "key", "private");
  TempDir bin;
  testing::write_script(bin / "ssh", "exit 0\n");
  ScopedEnvironment path("PATH", bin.path().string());
  EXPECT_FALSE(selected_ssh_key_usable());
  select_key((folder / "key").string());
  // The file holds no real key, which shows that its presence is enough and its content is not
  // examined.
  EXPECT_TRUE(selected_ssh_key_usable());
  EXPECT_EQ(find_openssh_program("ssh"), (bin / "ssh").string());
  select_key((folder / "deleted").string());
  EXPECT_FALSE(selected_ssh_key_usable());
}

// VELLUMARK_GIT names a script that would work, so a fallback would be noticed. The configured
// path must win and fail, since silently running another git would hide the broken setting.
TEST_F(WithToolSettings, AConfiguredGitThatIsGoneHasNoFallBack) {
  TempDir folder;
  testing::write_script(folder / "git", "echo git version 2.40.0\n");
  ScopedEnvironment git("VELLUMARK_GIT", (folder / "git").string());
  ASSERT_TRUE(update_tool_config(
      [&](ToolConfig& config) { config.git_path = (folder / "deleted-git").string(); }));
  EXPECT_EQ(configured_git_executable(),
            std::unexpected("Configured Git executable is unavailable"));
  // The same reason has to reach callers of run_git, behind its general text for a git that did
  // not start.
  auto run = run_git(repository_run(folder.path(), {"status"}));
  ASSERT_FALSE(run);
  EXPECT_EQ(
      run.error().text(),
      "Git is not installed or could not be started: Configured Git executable is unavailable");
  ASSERT_TRUE(
      update_tool_config([&](ToolConfig& config) { config.git_path = (folder / "git").string(); }));
  EXPECT_EQ(configured_git_executable(), (folder / "git").string());
}

// Inside single quotes sh expands nothing, so only the single quote needs treatment: it closes the
// text, adds an escaped quote and opens again. That turns "it's" into 'it'\''s', while backslashes
// and $HOME stay as they are.
TEST(SshEnvironment, ShellQuoting) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"/opt/Vellumark/vellumark", "'/opt/Vellumark/vellumark'"},
      {"/opt/it's here/app", "'/opt/it'\\''s here/app'"},
      {"/opt/back\\slash $HOME", "'/opt/back\\slash $HOME'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote_for_posix_shell(c.text), c.quoted);
    // What sh makes of the quoted text is the text itself.
    TempDir folder;
    // Printing with '%s' adds no newline, so the file can be compared byte for byte with the
    // original.
    auto printed = folder / "printed";
    testing::shell("printf '%s' " + c.quoted + " > " + testing::quoted(printed));
    EXPECT_EQ(testing::read_file(printed), c.text);
  }
}

}  // namespace
}  // namespace vellumark
