#include "support/kept_repository.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The read caches keep nothing under a stamp of files changed in the last tenth of a second. In
// a repository built run by run the early files (the configuration, the first objects) are
// older than that when its test starts; a copy made at once would have every file just changed.
// So spare copies are made ahead, a few so that short tests need not wait, and each is moved
// into place once it is this old.
constexpr std::chrono::milliseconds kSettledAge{120};
constexpr int kSpares = 3;

struct Spare {
  fs::path folder;
  Clock::time_point made;
};

// The kept repository as "repository" and the spare copies, oldest first.
struct KeptRepository {
  TempDir folder;
  std::deque<Spare> spares;
  int spares_made = 0;
};

std::map<std::string, std::unique_ptr<KeptRepository>>& kept_repositories() {
  static std::map<std::string, std::unique_ptr<KeptRepository>> kept;
  return kept;
}

void make_spare(KeptRepository& kept) {
  const fs::path spare = kept.folder / ("spare-" + std::to_string(kept.spares_made++));
  fs::copy(kept.folder / "repository", spare,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // The copies have new inodes and times: without a refresh the first status of a test would
  // find every entry changed and write the index, which tests compare byte for byte.
  ProgramResult refreshed = git_in(spare, {"update-index", "-q", "--refresh"});
  EXPECT_EQ(refreshed.exit_status, 0) << refreshed.err;
  kept.spares.push_back({spare, Clock::now()});
}

}  // namespace

bool copy_kept_repository(const std::string& name, const fs::path& folder) {
  auto found = kept_repositories().find(name);
  if (found == kept_repositories().end()) return false;
  KeptRepository& kept = *found->second;
  const Spare spare = kept.spares.front();
  kept.spares.pop_front();
  std::this_thread::sleep_until(spare.made + kSettledAge);
  // A rename keeps the times of everything inside the folder.
  fs::rename(spare.folder, folder);
  make_spare(kept);
  return true;
}

void keep_repository(const std::string& name, const fs::path& folder) {
  if (::testing::Test::HasFailure()) return;
  auto kept = std::make_unique<KeptRepository>();
  fs::copy(folder, kept->folder / "repository",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (int i = 0; i < kSpares; ++i) make_spare(*kept);
  kept_repositories()[name] = std::move(kept);
}

}  // namespace vellumark::testing
