/*
 * Checks stat_worktree_files, which looks up many paths below one folder in a single call, against
 * a plain stat(2) of the full path. The tests hand it pointers into strings that must stay
 * unchanged until the call returns, and read the answer to a path at the same index. They also
 * check when a file counts as settled, which depends on the time passed in and on a settle time
 * set outside the call.
 */
#include "working_tree/worktree_file_stats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "repository/repository_stamp.h"
#include "support/temp_dir.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// What stat(2) says of the whole path, the answer each looked-up stat must equal.
FileStat stat_of_whole_path(const fs::path& path) {
  // A path that cannot be looked up keeps the default FileStat, so a missing file must come back
  // from the tested call with those same defaults.
  FileStat stat;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return stat;
  stat.exists = true;
  stat.device = info.st_dev;
  stat.inode = info.st_ino;
  stat.size = static_cast<std::uint64_t>(info.st_size);
  stat.mode = info.st_mode;
  stat.modified_ns = info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec;
  stat.changed_ns = info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec;
  return stat;
}

TEST(WorktreeFileStats, EachPathAsStatSeesItWhereverItLies) {
  testing::TempDir root;
  const fs::path& top = root.path();
  fs::create_directories(top / "shared");
  fs::create_directories(top / "deep/er/still");
  fs::create_directories(top / "nested");
  write_file(top / "top.txt", "t\n");
  for (const char* name : {"a", "b", "c"}) write_file(top / "shared" / name, name);
  write_file(top / "deep/er/still/lone.txt", "lone\n");
  // A link target counts from the link's own folder, so this one reaches top.txt beside shared.
  // The second leads nowhere, and stat(2) reports it as missing.
  fs::create_symlink("../top.txt", top / "shared/link");
  fs::create_symlink("nowhere", top / "shared/dangling");
  // In the order a status lists them: a folder's files side by side, a missing one among them.
  const std::vector<std::string> paths = {"deep/er/still/lone.txt",
                                          "gone/x",
                                          "gone/y",
                                          "nested/",
                                          "shared/a",
                                          "shared/b",
                                          "shared/c",
                                          "shared/dangling",
                                          "shared/link",
                                          "shared/missing",
                                          "top.txt",
                                          "absent.txt"};
  std::vector<const std::string*> asked;
  asked.reserve(paths.size() + 1);
  for (const std::string& path : paths) asked.push_back(&path);
  // Goes in before shared/a and moves the later entries up by one: shared/link, at 8 in paths, is
  // at 9 in asked and stats.
  asked.insert(asked.begin() + 4, nullptr);  // an entry nothing is asked for
  std::vector<StatOfFile> stats =
      stat_worktree_files(top, asked, std::chrono::system_clock::now() + std::chrono::hours(1));
  ASSERT_EQ(stats.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (!asked[i]) {
      EXPECT_FALSE(stats[i].stat.exists);
      continue;
    }
    SCOPED_TRACE(*asked[i]);
    EXPECT_EQ(stats[i].stat, stat_of_whole_path(top / *asked[i]));
    EXPECT_TRUE(stats[i].settled) << "an hour later every file has settled";
  }
  // The comparison above also passes when both sides are wrong in the same way, so these pin the
  // outcome of a few known entries.
  EXPECT_TRUE(stats[0].stat.exists);
  EXPECT_FALSE(stats[1].stat.exists);
  EXPECT_TRUE(S_ISDIR(stats[3].stat.mode));
  EXPECT_TRUE(S_ISREG(stats[9].stat.mode)) << "a link is followed to its file";
}

TEST(WorktreeFileStats, AFileChangedJustBeforeTheReadHasNotSettled) {
  testing::TempDir root;
  write_file(root.path() / "fresh.txt", "now\n");
  // Thirty seconds leaves room for a slow run between write and read. The value outlives this
  // test, so it is set back before the checks.
  set_stamp_settle_time(std::chrono::seconds(30));
  const std::string fresh = "fresh.txt";
  const std::string missing = "missing.txt";
  std::vector<const std::string*> asked = {&fresh, &missing};
  std::vector<StatOfFile> stats =
      stat_worktree_files(root.path(), asked, std::chrono::system_clock::now());
  set_stamp_settle_time(std::chrono::milliseconds(100));
  EXPECT_TRUE(stats[0].stat.exists);
  EXPECT_FALSE(stats[0].settled);
  EXPECT_TRUE(stats[1].settled) << "a missing file stays missing until something is written";
}

TEST(WorktreeFileStats, ManyFilesSpreadOverThreadsKeepTheirPlaces) {
  testing::TempDir root;
  std::vector<std::string> paths;
  for (int i = 0; i < 3'000; ++i) {
    paths.push_back("f" + std::to_string(i % 13) + "/n" + std::to_string(i));
    if (i % 5 == 0) continue;  // every fifth one missing
    fs::create_directories((root.path() / paths.back()).parent_path());
    // Sizes run from 0 to 96 bytes, so a swapped answer shows: files 14 and 27 share folder f1 but
    // hold 14 and 27 bytes.
    write_file(root.path() / paths.back(), std::string(static_cast<std::size_t>(i % 97), 'x'));
  }
  // Must come before the pointers are taken, as sorting moves the contents about. A slash sorts
  // before a digit, so f1/ ends before f10/ begins.
  std::ranges::sort(paths);  // a folder's files side by side, as a status lists them
  std::vector<const std::string*> asked;
  asked.reserve(paths.size() + 1);
  for (const std::string& path : paths) asked.push_back(&path);
  std::vector<StatOfFile> stats =
      stat_worktree_files(root.path(), asked, std::chrono::system_clock::now());
  for (std::size_t i = 0; i < paths.size(); ++i)
    ASSERT_EQ(stats[i].stat, stat_of_whole_path(root.path() / paths[i])) << paths[i];
}

}  // namespace
}  // namespace vellumark
