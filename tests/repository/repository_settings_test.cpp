#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repository/repository_session.h"
#include "repository/repository_settings.h"
#include "repository_test_support.h"
#include "support/child_processes.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// What blocks "repositories.json" is set aside where it can be; where it cannot, the one
// command that writes fails and names the file.
TEST(RepositorySettingsFile, BlockedAndDamagedFilesDoNotStopOpening) {
  struct Case {
    const char* title;
    std::function<void(const fs::path& data)> block;
    // The names in the data folder afterwards ("*" ends a prefix), or the error.
    std::vector<std::string> names;
    std::string error;
  };
  const Case cases[] = {
      {"a folder as the file",
       [](const fs::path& data) { fs::create_directories(data / "repositories.json" / "inside"); },
       {"repositories.json", "repositories.json.corrupt", "repositories.json.lock"},
       ""},
      {"damaged again beside an earlier set-aside",
       [](const fs::path& data) {
         write_file(data / "repositories.json.corrupt", "earlier");
         write_file(data / "repositories.json", "{\"recentPaths\": [");
       },
       {"repositories.json", "repositories.json.corrupt", "repositories.json.corrupt-*",
        "repositories.json.lock"},
       ""},
      {"a folder at the temp name",
       [](const fs::path& data) {
         fs::create_directories(data / "repositories.json.tmp" / "inside");
       },
       {"repositories.json", "repositories.json.lock", "repositories.json.tmp"},
       ""},
      // Set aside like a damaged file, so that no other process's folder can stop opening.
      {"a folder as the lock file",
       [](const fs::path& data) { fs::create_directories(data / "repositories.json.lock"); },
       {"repositories.json", "repositories.json.lock", "repositories.json.lock.corrupt"},
       ""},
      {"a file as the data folder",
       [](const fs::path& data) { write_file(data, "in the way"); },
       {},
       "could not save application settings: {data}/repositories.json: Not a directory (os "
       "error 20)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::path data = dir / "data";
    fs::create_directories(data);
    if (std::string(c.title) == "a file as the data folder") fs::remove(data);
    c.block(data);
    RepositorySettingsStore store{data / "repositories.json", std::nullopt};
    auto remembered = remember_opened_repository(store, "/repos/a");
    if (!c.error.empty()) {
      ASSERT_FALSE(remembered) << c.title;
      std::string expected = c.error;
      expected.replace(expected.find("{data}"), 6, data.string());
      EXPECT_EQ(remembered.error().text(), expected) << c.title;
      // Reading goes on: there is nothing to read.
      EXPECT_EQ(load_repository_settings(store), RepositorySettings{}) << c.title;
    } else {
      ASSERT_TRUE(remembered) << c.title << ": " << remembered.error().text();
      EXPECT_EQ(load_repository_settings(store)->recent_paths, std::vector<std::string>{"/repos/a"})
          << c.title;
    }
    if (!fs::is_directory(data)) continue;
    std::set<std::string> names = names_in(data);
    ASSERT_EQ(names.size(), c.names.size()) << c.title;
    auto name = names.begin();
    for (const std::string& expected : c.names) {
      if (expected.ends_with("*")) {
        EXPECT_TRUE(name->starts_with(expected.substr(0, expected.size() - 1))) << *name;
      } else {
        EXPECT_EQ(*name, expected) << c.title;
      }
      ++name;
    }
    if (fs::exists(data / "repositories.json.corrupt") && c.names.size() == 4) {
      EXPECT_EQ(read_file(data / "repositories.json.corrupt"), "earlier");
    }
  }
}

// Many processes open a repository each at the same moment while others read: none is lost
// from the tabs, the recent list holds the last twelve (newest first, the active one at the
// front), no reader ever finds a damaged file and no temp file stays behind.
TEST(RepositorySettingsFile, ProcessesOpeningAtOnceLoseNoRepository) {
  TempDir data;
  RepositorySettingsStore store{data / "repositories.json", std::nullopt};
  constexpr int kOpeners = 40;
  constexpr int kReaders = 3;
  auto repository = [](int index) { return "/repos/r" + std::to_string(index); };
  auto statuses = testing::run_in_child_processes(kOpeners + kReaders, [&](int index) {
    if (index >= kOpeners) {
      for (int read = 0; read < 300; ++read) {
        if (!load_repository_settings(store)) return 2;
      }
      return 0;
    }
    return remember_opened_repository(store, repository(index)) ? 0 : 1;
  });
  EXPECT_EQ(statuses, std::vector<int>(kOpeners + kReaders, 0));

  RepositorySettings settings = load_repository_settings(store).value();
  std::set<std::string> all;
  for (int i = 0; i < kOpeners; ++i) all.insert(repository(i));
  EXPECT_EQ(std::set<std::string>(settings.open_paths.begin(), settings.open_paths.end()), all);
  EXPECT_EQ(settings.open_paths.size(), all.size());
  ASSERT_EQ(settings.recent_paths.size(), kRecentRepositoryLimit);
  std::set<std::string> recent(settings.recent_paths.begin(), settings.recent_paths.end());
  EXPECT_EQ(recent.size(), kRecentRepositoryLimit) << "no repository twice";
  EXPECT_TRUE(std::ranges::includes(all, recent));
  EXPECT_EQ(settings.active_repository, settings.recent_paths.front());
  EXPECT_EQ(settings.last_repository, settings.recent_paths.front());
  // The newest twelve are the last twelve tabs added, in the opposite order.
  std::vector<std::string> last_tabs(settings.open_paths.rbegin(),
                                     settings.open_paths.rbegin() + kRecentRepositoryLimit);
  EXPECT_EQ(settings.recent_paths, last_tabs);
  EXPECT_EQ(names_in(data.path()),
            (std::set<std::string>{"repositories.json", "repositories.json.lock"}));
}

// A bootstrap that restores the tabs while other processes open repositories keeps every one
// of them in the recent list: it chooses again when the file changed under it.
TEST(RepositorySettingsFile, ARestoreBesideOpeningProcessesKeepsTheirRecentEntries) {
  TempDir data;
  RepositorySettingsStore store{data / "repositories.json", std::nullopt};
  constexpr int kOpeners = 10;
  auto repository = [](int index) { return "/repos/r" + std::to_string(index); };
  auto statuses = testing::run_in_child_processes(kOpeners + 1, [&](int index) {
    if (index == kOpeners) {
      for (int restore = 0; restore < 5; ++restore) {
        RepositorySettingsStore own{store.settings_path, std::nullopt};
        if (!restore_repository_session(own)) return 2;
      }
      return 0;
    }
    return remember_opened_repository(store, repository(index)) ? 0 : 1;
  });
  EXPECT_EQ(statuses, std::vector<int>(kOpeners + 1, 0));
  RepositorySettings settings = load_repository_settings(store).value();
  std::set<std::string> recent(settings.recent_paths.begin(), settings.recent_paths.end());
  std::set<std::string> all;
  for (int i = 0; i < kOpeners; ++i) all.insert(repository(i));
  EXPECT_EQ(recent, all);
}

}  // namespace
}  // namespace vellumark
