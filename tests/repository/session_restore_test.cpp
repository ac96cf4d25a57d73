/*
 * Saves settings to a temporary store, restores a session from them, and compares both the
 * returned state and what the restore wrote back to the file. The repositories are real ones made
 * by git, and HOME and XDG_CONFIG_HOME point into a temporary folder so that the user's own git
 * configuration plays no part. One store object serves a whole test, which matters for the launch
 * path: a restore uses it up, while the tabs it led to live on in the file for the next restore.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repository/repository_session.h"
#include "repository/repository_settings.h"
#include "repository_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::ScopedVariable;
using testing::TempDir;

class SessionRestore : public ::testing::Test {
 protected:
  // The sub folder gives the launch path tests a place inside a repository that is not its root.
  // The git check is an EXPECT because a fatal gtest assertion cannot be used in a function that
  // returns a value.
  std::string repository(const std::string& name) {
    fs::path repo = root_.path() / name;
    fs::create_directories(repo / "sub");
    EXPECT_EQ(git_in(repo, {"init", "-q"}).exit_status, 0);
    return repo.string();
  }
  void save(const RepositorySettings& settings) {
    ASSERT_TRUE(save_repository_settings(store_, settings));
  }
  // Reads the file again, so checks made through it see what the restore stored and not merely
  // what it returned.
  RepositorySettings saved() { return load_repository_settings(store_).value(); }
  static std::vector<std::string> paths(const std::vector<RepositorySnapshot>& snapshots) {
    std::vector<std::string> result;
    result.reserve(snapshots.size());
    for (const auto& snapshot : snapshots) result.push_back(snapshot.path);
    return result;
  }

  // The order of these members counts: each variable and the store take their value from a folder
  // declared before them, and destruction in reverse order puts the variables back before that
  // folder goes.
  TempDir home_;
  ScopedVariable home_variable_{"HOME", home_.path().string()};
  ScopedVariable xdg_variable_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
  TempDir root_;
  TempDir data_;
  RepositorySettingsStore store_{data_.path() / "repositories.json", std::nullopt};
};

TEST_F(SessionRestore, TheActiveTabComesFirstInTheRecentList) {
  std::string a = repository("a"), b = repository("b"), c = repository("c");
  RepositorySettings settings;
  settings.open_paths = {a, b, c};
  settings.active_repository = b;
  save(settings);
  auto state = restore_repository_session(store_).value();
  EXPECT_EQ(state.current_repository->path, b);
  EXPECT_EQ(paths(state.open_repositories), (std::vector<std::string>{a, b, c}));
  // The active b moves to the front and the other tabs follow in their own order, a then c. The
  // tabs themselves keep the order a, b, c.
  EXPECT_EQ(saved().recent_paths, (std::vector<std::string>{b, a, c}));
}

TEST_F(SessionRestore, WithoutTabsTheLastRepositoryOpensAlone) {
  std::string last = repository("last");
  RepositorySettings settings;
  settings.last_repository = last;
  save(settings);
  auto state = restore_repository_session(store_).value();
  EXPECT_EQ(paths(state.open_repositories), std::vector<std::string>{last});
  EXPECT_EQ(state.current_repository->path, last);
}

TEST_F(SessionRestore, TheRecentListIsCappedAtTwelve) {
  RepositorySettings settings;
  // Nine open tabs and ten older entries make nineteen candidates for twelve places. The tabs take
  // indexes 0 to 8, which leaves 9 to 11 for /old/0, /old/1 and /old/2.
  for (int i = 0; i < 9; ++i) settings.open_paths.push_back(repository("open" + std::to_string(i)));
  for (int i = 0; i < 10; ++i) settings.recent_paths.push_back("/old/" + std::to_string(i));
  save(settings);
  ASSERT_TRUE(restore_repository_session(store_));
  auto recent = saved().recent_paths;
  ASSERT_EQ(recent.size(), 12u);
  EXPECT_EQ(recent[0], settings.open_paths[0]);
  EXPECT_EQ(recent[9], "/old/0");
  EXPECT_EQ(recent[11], "/old/2");
}

TEST_F(SessionRestore, TheLaunchPathIsUsedOnce) {
  std::string a = repository("a"), b = repository("b"), other = repository("other");
  RepositorySettings settings;
  settings.open_paths = {a, b};
  settings.active_repository = a;
  save(settings);

  // Inside an open repository: that tab is replaced in place and becomes current.
  store_.launch_path = fs::path(b) / "sub";
  auto inside = restore_repository_session(store_).value();
  EXPECT_EQ(paths(inside.open_repositories), (std::vector<std::string>{a, b}));
  EXPECT_EQ(inside.current_repository->path, b);
  EXPECT_FALSE(store_.launch_path);

  // Another repository is appended as the last tab; a later bootstrap without one keeps it.
  store_.launch_path = other;
  // This restore also stores the new tab and makes it the active one, which is why the next
  // restore finds it without a launch path.
  auto appended = restore_repository_session(store_).value();
  EXPECT_EQ(paths(appended.open_repositories), (std::vector<std::string>{a, b, other}));
  EXPECT_EQ(appended.current_repository->path, other);
  auto again = restore_repository_session(store_).value();
  EXPECT_EQ(again.current_repository->path, other);

  EXPECT_FALSE(again.launch_failure);
}

// A launch path that does not open changes no tab and comes back as the failure of its open,
// named absolutely, so that the window says what went wrong as its own Open would.
TEST_F(SessionRestore, ALaunchPathThatDoesNotOpenIsAnsweredAsItsFailure) {
  std::string a = repository("a");
  fs::create_directories(root_.path() / "plain");
  RepositorySettings settings;
  settings.open_paths = {a};
  save(settings);
  const std::string plain = (root_.path() / "plain").string();
  const std::string missing = (root_.path() / "nothing").string();
  struct Row {
    fs::path launch;
    std::string path;
    std::string message;
  };
  // The second launch path has a dot component and a trailing separator; both are gone from the
  // path and the message of the failure.
  const std::vector<Row> rows = {
      {root_.path() / "nothing", missing, "repository path does not exist: " + missing},
      {root_.path() / "." / "plain" / "", plain, "path is not a Git repository: " + plain},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.launch.string());
    // Set anew for each row, since the restore before has used the path up.
    store_.launch_path = row.launch;
    auto state = restore_repository_session(store_).value();
    EXPECT_EQ(paths(state.open_repositories), std::vector<std::string>{a});
    EXPECT_EQ(state.current_repository->path, a);
    ASSERT_TRUE(state.launch_failure);
    EXPECT_EQ(state.launch_failure->path, row.path);
    EXPECT_EQ(state.launch_failure->message, row.message);
    EXPECT_EQ(saved().open_paths, std::vector<std::string>{a});
  }
  // Relative to the working directory, as typed in a terminal there.
  const fs::path was = fs::current_path();
  fs::current_path(root_.path());
  store_.launch_path = "nothing";
  auto relative = restore_repository_session(store_);
  // The working directory belongs to the whole process, so it is put back before the assertion
  // below can end the test early.
  fs::current_path(was);
  ASSERT_TRUE(relative && relative->launch_failure);
  EXPECT_EQ(relative->launch_failure->message, "repository path does not exist: " + missing);
}

TEST(SamePath, ComparesComponents) {
  // Repeated and trailing separators make no difference, but letter case does, and a path is not
  // the same as one of its parents.
  EXPECT_TRUE(same_path("/a/b", "/a//b/"));
  EXPECT_TRUE(same_path("/a/b/", "/a/b"));
  EXPECT_FALSE(same_path("/a/B", "/a/b"));
  EXPECT_FALSE(same_path("/a/b", "/a/b/c"));
}

}  // namespace
}  // namespace vellumark
