/*
 * Checks the replacing of an installed executable on real files in a temporary folder, including a
 * process killed halfway. The calls make up an update: lock_installation() keeps other copies out,
 * open_download() gives an empty file to fill, switch_to_download() puts it in the executable's
 * place, and tidy_installation() clears what is left. They meet only through the files on disk, so
 * the tests look at the names in the folder as well as at the executable's contents.
 */
#include "platform/update/installed_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace vellumark::platform::update {
namespace {

namespace fs = std::filesystem;
using vellumark::testing::names_in;
using vellumark::testing::read_file;
using vellumark::testing::TempDir;
using vellumark::testing::write_file;

class ExecutableSwitch : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
  // Uses `dir`, which therefore has to be declared before it.
  InstalledProgram program{dir / "vellumark"};
  // The two versions differ in length and content (50,004 and 80,004 bytes), so a cut-off or mixed
  // file equals neither.
  std::string old_version = "old\n" + std::string(50000, 'o');
  std::string new_version = "new\n" + std::string(80000, 'n');

  void SetUp() override { write_file(program.executable, old_version); }

  void write_download() {
    auto file = open_download(program);
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ(::write(file->get(), new_version.data(), new_version.size()),
              static_cast<ssize_t>(new_version.size()));
  }
};

// The switch runs in a child that is killed outright at one of its instants: the path still
// holds one whole version, and the next start clears what is left.
TEST_P(ExecutableSwitch, KilledMidSwitchLeavesOneWholeVersion) {
  write_download();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::string stop_at = GetParam();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    (void)switch_to_download(program, [&](const char* where) {
      // Other instants pass straight through. The chosen one reports itself with a byte and then
      // sleeps, so the SIGKILL always falls exactly there.
      if (stop_at != where) return;
      (void)!::write(ready[1], "!", 1);
      while (true) ::pause();
    });
    ::_exit(0);
  }
  ::close(ready[1]);
  char signal_byte = 0;
  // The parent has closed its own write end, so a child that exits without reaching the instant
  // gives 0 here instead of a hang.
  ASSERT_EQ(::read(ready[0], &signal_byte, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Confirms that the child was killed at its instant and did not finish the switch and exit.
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string running = read_file(program.executable);
  EXPECT_TRUE(running == old_version || running == new_version);
  // At "kept" the path still leads to the old version; at "switched" the new one has taken its
  // place.
  EXPECT_EQ(running, stop_at == std::string("kept") ? old_version : new_version);

  tidy_installation(program);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"vellumark"});
  EXPECT_EQ(read_file(program.executable), running);
}

// These have to be names that switch_to_download() reports. With an unknown one the child would
// run to its end and the read() above would fail.
INSTANTIATE_TEST_SUITE_P(Instants, ExecutableSwitch, ::testing::Values("kept", "switched"));

TEST(InstalledProgram, ASwitchThatCannotRenameRestoresNothingButTheOldName) {
  TempDir dir;
  InstalledProgram program{dir / "vellumark"};
  write_file(program.executable, "old");
  // No download to switch in: the rename fails after the old version was linked aside.
  auto switched = switch_to_download(program);
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error(), "the new version cannot take the place of " +
                                  program.executable.string() + ": No such file or directory");
  // The second name given to the old version has to be gone again after the failure.
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"vellumark"});
  EXPECT_EQ(read_file(program.executable), "old");
}

TEST(InstalledProgram, AStaleDownloadIsReplacedByANewOne) {
  TempDir dir;
  InstalledProgram program{dir / "vellumark"};
  write_file(program.executable, "old");
  write_file(program.download_path(), "half of an earlier download");
  auto file = open_download(program);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(fs::file_size(program.download_path()), 0u);
  // Executable from the start, since this very file becomes the program, and open to its owner
  // only.
  EXPECT_EQ(fs::status(program.download_path()).permissions(), fs::perms(0700));
}

TEST(InstalledProgram, OneCopyInstallsAtATimeAndNothingIsTidiedMeanwhile) {
  TempDir dir;
  InstalledProgram program{dir / "vellumark"};
  write_file(program.executable, "old");
  auto first = lock_installation(program);
  ASSERT_TRUE(first) << first.error();
  // Asked for by the same process that holds the lock, and still refused.
  auto second = lock_installation(program);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "another copy of Vellumark is installing an update");
  write_file(program.download_path(), "being written");
  tidy_installation(program);
  EXPECT_TRUE(fs::exists(program.download_path()));
  // Gives up the lock. The same call that left the download alone a moment ago now removes it.
  first->reset();
  tidy_installation(program);
  EXPECT_FALSE(fs::exists(program.download_path()));
}

TEST(InstalledProgram, TidyingLeavesFoldersInTheWayAlone) {
  TempDir dir;
  InstalledProgram program{dir / "vellumark"};
  write_file(program.executable, "new");
  // A folder where the previous version's file would be. It must stay, and must not keep the stale
  // download from being removed.
  fs::create_directory(program.previous_path());
  write_file(program.download_path(), "stale");
  tidy_installation(program);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"vellumark", "vellumark.previous"}));
}

}  // namespace
}  // namespace vellumark::platform::update
