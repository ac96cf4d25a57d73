// Files of a working tree opened in an IDE or revealed: confined to the tree before any program
// starts, and started with the arguments each IDE understands.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "desktop/desktop_opening.h"
#include "desktop/ide_applications.h"
#include "git_command/git_test_support.h"
#include "git_command/tool_search_path.h"
#include "platform/headless_shell.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

class WorktreeOpening : public ::testing::Test {
 protected:
  WorktreeOpening()
      : home_env_("HOME", home_.path().string()),
        config_env_("XDG_CONFIG_HOME", (home_ / ".config").string()),
        app_(std::make_shared<platform::HeadlessShell>(data_.path(), data_.path())) {
    testing::make_repository(repo());
    fs::create_directories(bin());
    std::string search_path = bin().string() + ":/usr/bin:/bin";
    replace_tool_path_discovery([search_path] { return search_path; });
    advance_tool_configuration_generation();
    // An IDE that logs its arguments, one a line, and its process id.
    for (const char* ide : {"code", "idea"}) {
      testing::write_script(bin() / ide, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                             testing::quoted(log_of(ide)) + ".tmp; echo $$ >> " +
                                             testing::quoted(log_of(ide)) + ".tmp; mv " +
                                             testing::quoted(log_of(ide)) + ".tmp " +
                                             testing::quoted(log_of(ide)) + "\n");
    }
  }
  ~WorktreeOpening() override {
    replace_tool_path_discovery(nullptr);
    advance_tool_configuration_generation();
  }

  fs::path repo() const { return folder_ / "repo"; }
  fs::path bin() const { return folder_ / "bin"; }
  fs::path log_of(const std::string& ide) const { return folder_ / (ide + ".log"); }
  // What the IDE received, once it ran; empty when it never did.
  std::string logged(const std::string& ide) const {
    for (int i = 0; i < 500 && !fs::exists(log_of(ide)); ++i) std::this_thread::sleep_for(10ms);
    if (!fs::exists(log_of(ide))) return "";
    std::string text = read_file(log_of(ide));
    fs::remove(log_of(ide));
    return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
  }

  testing::TempDir home_, folder_, data_;
  testing::ScopedEnvironment home_env_, config_env_;
  std::shared_ptr<platform::HeadlessShell> app_;
};

TEST_F(WorktreeOpening, PathsThatLeaveTheTreeAreRefusedBeforeAnyProgramStarts) {
  fs::create_symlink("/etc", repo() / "outside");
  fs::create_directories(repo() / "sub");
  const char* refused[] = {"../x",           "sub/../../x", "./file.txt",      "/etc/passwd",
                           "outside/passwd", ".git/config", "sub/../.git/HEAD"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    auto opened = open_worktree_file_in_ide(app_, repo().string(), path, 12, "code");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(),
              "Git failed: selected file path is outside the repository worktree");
    auto revealed = reveal_worktree_file(app_, repo().string(), path);
    ASSERT_FALSE(revealed);
    EXPECT_EQ(revealed.error().text(),
              "Git failed: selected file path is outside the repository worktree");
  }
  EXPECT_FALSE(fs::exists(log_of("code")));
  EXPECT_TRUE(app_->opened().empty());
  auto missing = open_worktree_file_in_ide(app_, repo().string(), "gone.txt", std::nullopt, "");
  EXPECT_EQ(missing.error().text(),
            "Git failed: this file no longer exists in the current checkout: gone.txt");
}

TEST_F(WorktreeOpening, EachIdeGetsTheArgumentsItUnderstands) {
  std::string worktree = fs::canonical(repo()).string();
  std::string file = worktree + "/file.txt";
  struct Case {
    const char* ide;
    std::optional<std::uint32_t> line;
    std::string received;
  };
  const Case cases[] = {
      {"code", 12, worktree + "\n--goto\n" + file + ":12:1\n"},
      {"code", 0, worktree + "\n--goto\n" + file + "\n"},
      {"code", std::nullopt, worktree + "\n--goto\n" + file + "\n"},
      {"idea", 12, worktree + "\n" + file + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ide) + " " + std::to_string(c.line.value_or(0)));
    auto opened = open_worktree_file_in_ide(app_, repo().string(), "file.txt", c.line, c.ide);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(logged(c.ide), c.received);
  }
  // The family is told by the final component, whatever the letter case.
  EXPECT_EQ(ide_file_arguments("/opt/VS/CODE.EXE", "/w", "/w/f", 3),
            (std::vector<std::string>{"/w", "--goto", "/w/f:3:1"}));
  EXPECT_EQ(ide_file_arguments("code-insiders.exe", "/w", "/w/f", 3),
            (std::vector<std::string>{"/w", "/w/f"}));
}

TEST_F(WorktreeOpening, WithoutAnIdeTheDesktopOpensTheFileAndAProgramFileIsRevealed) {
  ASSERT_TRUE(open_worktree_file_in_ide(app_, repo().string(), "file.txt", 3, "  "));
  ASSERT_TRUE(open_worktree_file_in_ide(app_, repo().string(), "file.txt", 3, std::nullopt));
  std::string file = fs::canonical(repo() / "file.txt").string();
  EXPECT_EQ(app_->opened(), (std::vector<std::string>{file, file}));
  // A script is never started: its folder opens (no file manager answers on this bus).
  testing::write_script(repo() / "run.sh", "touch " + testing::quoted(folder_ / "ran") + "\n");
  testing::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  ASSERT_TRUE(open_worktree_file_in_ide(app_, repo().string(), "run.sh", std::nullopt, ""));
  for (int i = 0; i < 300 && app_->opened().size() < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(app_->opened().back(), fs::canonical(repo()).string());
  EXPECT_FALSE(fs::exists(folder_ / "ran"));
}

TEST_F(WorktreeOpening, RevealingADeletedFileShowsTheNearestFolderLeft) {
  fs::create_directories(repo() / "a" / "b");
  ASSERT_TRUE(reveal_worktree_file(app_, repo().string(), "a/b/c/gone.txt"));
  ASSERT_TRUE(reveal_worktree_file(app_, repo().string(), "a"));
  ASSERT_TRUE(reveal_worktree_file(app_, repo().string(), ""));
  std::string root = fs::canonical(repo()).string();
  EXPECT_EQ(app_->opened(), (std::vector<std::string>{root + "/a/b", root + "/a", root}));
}

TEST_F(WorktreeOpening, OpeningTheRepositoryNeedsAnIdeAndPassesItsWorkingTree) {
  EXPECT_EQ(open_repository_in_ide(repo().string(), " ").error().text(),
            "Git failed: configure an IDE command or application path first");
  ASSERT_TRUE(open_repository_in_ide(repo().string(), "idea"));
  EXPECT_EQ(logged("idea"), fs::canonical(repo()).string() + "\n");
  EXPECT_EQ(open_repository_in_ide(repo().string(), "no-such-ide").error().text(),
            "Git failed: could not open IDE: No such file or directory");
}

TEST_F(WorktreeOpening, TheIdeIsReapedWhenItEnds) {
  ASSERT_TRUE(open_repository_in_ide(repo().string(), "idea"));
  std::string text;
  for (int i = 0; i < 500 && !fs::exists(log_of("idea")); ++i) std::this_thread::sleep_for(10ms);
  text = read_file(log_of("idea"));
  std::string pid = text.substr(text.rfind('\n', text.size() - 2) + 1);
  pid.pop_back();
  fs::path entry = "/proc/" + pid;
  for (int i = 0; i < 500 && fs::exists(entry); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(fs::exists(entry)) << "pid " << pid << " is left as a zombie";
}

TEST_F(WorktreeOpening, AConfiguredIdeIsListedOnceWithItsAlias) {
  fs::create_directories(folder_ / "opt" / "a" / "b" / "c" / "d" / "e");
  testing::write_script(folder_ / "opt" / "a" / "b" / "c" / "d" / "PyCharm.sh", "");
  testing::write_script(folder_ / "opt" / "a" / "b" / "c" / "d" / "e" / "clion.sh", "");
  fs::create_symlink(bin() / "code", folder_ / "opt" / "code");
  auto listed = list_installed_ide_applications(std::string(" code"), folder_ / "opt");
  std::vector<std::string> seen;
  seen.reserve(listed.size());
  for (const IdeApplication& ide : listed) {
    seen.push_back(ide.name + " " + fs::path(ide.path).filename().string() + " " +
                   (ide.aliases ? ide.aliases->front() : "-"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Visual Studio Code code  code", "IntelliJ IDEA idea -",
                                            "PyCharm PyCharm.sh -"}));
}

}  // namespace
}  // namespace vellumark
