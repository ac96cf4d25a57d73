/*
 * Exercises state files that several processes may share. A load hands the bytes to a parser, and
 * what cannot be read is moved to a ".corrupt" name beside the file while the load itself succeeds
 * without a value. A write first takes the lock file next to the state file, then goes through a
 * temp file of its own; a change based on the old value loads it under the same lock. The tests
 * cover the names used, the leftovers, the failures and finally sixteen writers with four readers
 * at once.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <set>

#include "state_files/atomic_file.h"
#include "state_files/set_aside.h"
#include "state_files/state_file_read.h"
#include "support/child_processes.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A state file that holds one number.
std::expected<int, std::string> parse_number(std::string_view bytes) {
  int value = 0;
  auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  // from_chars stops at the first character that does not fit: "4x" gives 4 without an error.
  // Comparing end with the end of the input is what rejects it. Empty input fails through the
  // error code.
  if (error != std::errc() || end != bytes.data() + bytes.size()) {
    return std::unexpected("not a number");
  }
  return value;
}

// The lock lives until the function returns, so it covers the temp file and the replacement. A
// lock that cannot be taken ends the write before any temp file is made.
std::expected<void, std::string> write_number(const fs::path& file, int value) {
  auto lock = StateFileLock::acquire(file);
  if (!lock) return std::unexpected(lock.error());
  return write_file_atomically(*lock, sibling_temp_path(file), std::to_string(value));
}

TEST(StateFileLoad, WhatCannotBeReadIsSetAsideAndAnEarlierSetAsideIsKept) {
  struct Case {
    const char* title;
    std::function<void(const fs::path& file)> make;
    std::optional<int> value;
    // The name the file was set aside to, or "" for none; "*" ends a prefix.
    std::string moved_to;
    std::string reason;
  };
  const Case cases[] = {
      {"no file", [](const fs::path&) {}, std::nullopt, "", ""},
      {"a number", [](const fs::path& file) { write_file(file, "42"); }, 42, "", ""},
      {"damaged", [](const fs::path& file) { write_file(file, "4x"); }, std::nullopt,
       "state.corrupt", "not a number"},
      {"a folder in its place",
       [](const fs::path& file) { fs::create_directories(file / "inside"); }, std::nullopt,
       "state.corrupt", "Is a directory (os error 21)"},
      {"an earlier set-aside is there",
       [](const fs::path& file) {
         // The plain ".corrupt" name is taken here, so the load has to pick another. That name
         // depends on the clock, so the case gives only a prefix. The empty state file counts as
         // damaged.
         write_file(file.string() + ".corrupt", "earlier");
         write_file(file, "");
       },
       std::nullopt, "state.corrupt-*", "not a number"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::path file = dir / "state";
    c.make(file);
    auto loaded = load_state_file<int>(file, parse_number);
    // Damaged content is no failure of the load: it succeeds with an empty value and reports the
    // trouble in set_aside.
    ASSERT_TRUE(loaded) << c.title << ": " << loaded.error();
    EXPECT_EQ(loaded->value, c.value) << c.title;
    if (c.moved_to.empty()) {
      EXPECT_FALSE(loaded->set_aside) << c.title;
      continue;
    }
    ASSERT_TRUE(loaded->set_aside) << c.title;
    std::string moved = loaded->set_aside->moved_to.filename().string();
    if (c.moved_to.ends_with("*")) {
      // Drops the final "*", so "state.corrupt-*" is compared as the prefix "state.corrupt-".
      EXPECT_TRUE(moved.starts_with(c.moved_to.substr(0, c.moved_to.size() - 1))) << moved;
      EXPECT_EQ(read_file(file.string() + ".corrupt"), "earlier") << c.title;
    } else {
      EXPECT_EQ(moved, c.moved_to) << c.title;
    }
    EXPECT_EQ(loaded->set_aside->file, file);
    EXPECT_EQ(loaded->set_aside->reason, c.reason) << c.title;
    EXPECT_FALSE(fs::exists(file)) << c.title;
    // What was there is kept whole, a folder with its contents too.
    EXPECT_TRUE(fs::exists(dir / moved)) << c.title;
    if (std::string(c.title) == "a folder in its place") {
      EXPECT_TRUE(fs::is_directory(dir / moved / "inside"));
    }
  }
}

TEST(StateFileLoad, SetAsidesWithinOneSecondEachGetANameOfTheirOwn) {
  TempDir dir;
  fs::path file = dir / "state";
  // A fixed time makes the names predictable: 2 January 2024, 03:04:05 becomes 20240102T030405Z.
  const auto now = std::chrono::sys_days{std::chrono::January / 2 / 2024} + std::chrono::hours(3) +
                   std::chrono::minutes(4) + std::chrono::seconds(5);
  std::vector<std::string> moved;
  for (int i = 0; i < 3; ++i) {
    write_file(file, "damaged " + std::to_string(i));
    auto aside = set_aside_corrupt_file(file, now);
    ASSERT_TRUE(aside) << aside.error();
    moved.push_back(aside->filename().string());
  }
  // The first keeps the plain name, the second adds the time, and the third, in the same second,
  // adds a counter that starts at 2.
  EXPECT_EQ(moved, (std::vector<std::string>{"state.corrupt", "state.corrupt-20240102T030405Z",
                                             "state.corrupt-20240102T030405Z-2"}));
  // Each name must hold the content of its own round, which proves that no earlier file was
  // overwritten.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_file(dir / moved[i]), "damaged " + std::to_string(i));
}

TEST(StateFileWrite, TempFilesHaveUniqueNamesAndNoneIsLeftBehind) {
  TempDir dir;
  fs::path file = dir / "state";
  // A folder at the temp name older versions used no longer stands in the way.
  fs::create_directories(dir / "state.tmp" / "blocker");
  ASSERT_TRUE(write_number(file, 1));
  EXPECT_EQ(read_file(file), "1");
  // The lock file remains after the write; only the temp file has to be gone.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"state", "state.lock", "state.tmp"}));

  // What a killed writer left is removed by the next write; what is not a temp file of ours
  // stays.
  fs::remove_all(dir / "state.tmp");
  write_file(dir / "state.tmp", "left by an older version");
  write_file(dir / "state.tmp-a1B2c3", "left by a killed writer");
  // "Folder" has six letters, just as a1B2c3 has six characters, so the name could pass for a temp
  // file. It stays because it is a folder, and the next file stays because its suffix has another
  // shape.
  fs::create_directories(dir / "state.tmp-Folder");
  write_file(dir / "state.tmp-somebody-else", "not ours");
  ASSERT_TRUE(write_number(file, 2));
  EXPECT_EQ(read_file(file), "2");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"state", "state.lock", "state.tmp-Folder",
                                                         "state.tmp-somebody-else"}));
}

TEST(StateFileWrite, FailuresNameTheFileAndLeaveNoTempFile) {
  TempDir dir;
  // A folder that cannot be replaced by a rename.
  fs::create_directories(dir / "state" / "inside");
  // The lock can be taken here, since state.lock is free. The failure comes from putting the new
  // file in the folder's place, so the names below show that the temp file was cleaned up.
  auto over_folder = write_number(dir / "state", 1);
  ASSERT_FALSE(over_folder);
  EXPECT_TRUE(over_folder.error().starts_with((dir / "state").string() + ": "))
      << over_folder.error();
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"state", "state.lock"}));

  // A regular file stands where the parent folder should be, so not even the lock file can be
  // made. The error must still name the state file and not the lock.
  write_file(dir / "data", "a file where the folder should be");
  auto no_folder = write_number(dir / "data" / "state", 1);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(),
            (dir / "data" / "state").string() + ": Not a directory (os error 20)");
}

// Whatever stands where the lock file belongs is set aside as an unreadable state file is,
// whole, and the write goes on with a lock file of its own.
TEST(StateFileLock, WhatBlocksTheLockFileIsSetAsideAndTheWriteGoesOn) {
  struct Case {
    std::string title;
    std::function<void(const fs::path& lock)> make;
  };
  // Each blocker is harmful in its own way: a folder cannot be opened for writing, a link would
  // lead to a different file, and opening a pipe can wait for its other end.
  const Case cases[] = {
      {"a folder", [](const fs::path& lock) { fs::create_directories(lock / "inside"); }},
      {"a link", [](const fs::path& lock) { fs::create_symlink("/dev/null", lock); }},
      {"a pipe", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    c.make(dir / "state.lock");
    ASSERT_TRUE(write_number(dir / "state", 1));
    EXPECT_EQ(read_file(dir / "state"), "1");
    // symlink_status looks at the name itself, so a link left in place is seen as a link and not
    // as its target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "state.lock")));
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"state", "state.lock", "state.lock.corrupt"}));
    if (c.title == "a folder") {
      EXPECT_TRUE(fs::is_directory(dir / "state.lock.corrupt" / "inside"));
    }
    // A second blocker does not replace the first one set aside.
    fs::remove(dir / "state.lock");
    // The lock file of the first write was removed because the blocker needs its name free.
    c.make(dir / "state.lock");
    ASSERT_TRUE(write_number(dir / "state", 2));
    // The four are state, state.lock, state.lock.corrupt and the second blocker. The last one's
    // name is not fixed, so only the number is compared.
    EXPECT_EQ(names_in(dir.path()).size(), 4u);
  }
}

// Processes that count up one file under its lock lose no step, and a reader that takes no
// lock always finds a whole number.
TEST(StateFileLock, ProcessesSharingAFileLoseNoChangeAndReadersNeverSeeAHalfWrittenOne) {
  TempDir dir;
  fs::path file = dir / "counter";
  constexpr int kWriters = 16;
  constexpr int kSteps = 25;
  constexpr int kReaders = 4;
  // Indexes 0 to 15 write and 16 to 19 read. Each failing step returns a number of its own, from 2
  // to 6, so the list of statuses tells which child failed and where.
  auto statuses = testing::run_in_child_processes(kWriters + kReaders, [&](int index) {
    if (index >= kWriters) {
      for (int read = 0; read < 2000; ++read) {
        auto bytes = read_state_file(file);
        if (!bytes) return 2;
        // Before the first write there is no file, and a read without bytes is accepted. Once
        // there are bytes they must parse in full, so an empty or partly written file ends the
        // child with 3.
        if (*bytes && !parse_number(**bytes)) return 3;
      }
      return 0;
    }
    for (int step = 0; step < kSteps; ++step) {
      // The lock has to span both the load and the write. If two writers could each read 7 before
      // either wrote, both would write 8 and one step would be lost.
      auto lock = StateFileLock::acquire(file);
      if (!lock) return 4;
      auto loaded = load_locked_state_file<int>(*lock, parse_number);
      // A file set aside counts as a failure here, because value_or(0) would otherwise quietly
      // start the count again.
      if (!loaded || loaded->set_aside) return 5;
      // The first writer finds no file, takes 0 and writes 1.
      if (!write_file_atomically(*lock, sibling_temp_path(file),
                                 std::to_string(loaded->value.value_or(0) + 1))) {
        return 6;
      }
    }
    return 0;
  });
  EXPECT_EQ(statuses, std::vector<int>(kWriters + kReaders, 0));
  // 16 writers with 25 steps each must end at exactly 400; a lost update would leave less.
  EXPECT_EQ(read_file(file), std::to_string(kWriters * kSteps));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"counter", "counter.lock"}));
}

}  // namespace
}  // namespace vellumark
