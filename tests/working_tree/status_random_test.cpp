/*
 * Checks on generated repositories that reading the status through libgit2 and through the git
 * command line gives the same answer. One committed base is copied for each case, changed at
 * random and handed to the differential harness with both readers. A single generator with a fixed
 * seed supplies the base and then the cases in turn, so runs repeat, but a case depends on the
 * draws before it: adding or dropping one changes all that follow.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"
#include "working_tree/status_library/libgit2_status.h"
#include "working_tree/working_tree_records.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::as_answer;
using testing::git_ok_printed;
using testing::write_file;

constexpr int kCases = 300;
constexpr int kFiles = 16;

// The number alone fixes the path, so a later draw finds the committed file again: 6 % 4 is 2,
// which gives "src/deep/file 6.txt".
std::string file_name(std::uint32_t n) {
  static const char* folders[] = {"", "src/", "src/deep/", "docs/"};
  return std::string(folders[n % 4]) + "file " + std::to_string(n) + ".txt";
}

// Lines carry their file's name, so an added file never looks like a deleted one: a rename
// would rightly send the library aside.
std::string lines(const std::string& owner, std::mt19937& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += owner + " line " + std::to_string(random() % 7) + "\n";
  return text;
}

// One case: a handful of changes of the kinds the library serves, some of them staged.
void change_working_tree(const fs::path& repo, std::mt19937& random) {
  std::vector<std::string> to_add;
  std::vector<std::string> to_remove;
  int changes = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < changes; ++i) {
    std::string path = file_name(random() % kFiles);
    // An earlier change of the same case may have deleted the file; this round then changes
    // nothing.
    if (!fs::exists(repo / path)) continue;
    switch (random() % 7) {
      case 0:
        write_file(repo / path, lines(path, random, static_cast<int>(random() % 5)));
        break;
      case 1:
        write_file(repo / path, lines(path, random, 3));
        to_add.push_back(path);
        break;
      case 2:
        fs::remove(repo / path);
        break;
      case 3:
        // Only noted here; git rm takes the file from both index and folder once the loop is done.
        to_remove.push_back(path);
        break;
      // Changes the mode alone and leaves the content as it was.
      case 4:
        fs::permissions(repo / path, fs::perms::owner_exec, fs::perm_options::add);
        break;
      case 5: {
        std::string created = "new " + std::to_string(random() % 100) + ".txt";
        write_file(repo / created, lines(created, random, static_cast<int>(random() % 4)));
      } break;
      default: {
        std::string added = "src/added " + std::to_string(random() % 100) + ".txt";
        write_file(repo / added, lines(added, random, 2));
        to_add.push_back(added);
        if (random() % 2) write_file(repo / added, lines(added, random, 4));
        break;
      }
    }
  }
  // Removal wins. If a path was noted for both and its file then deleted, git add would drop it
  // from the index, and git rm would fail for want of a match.
  std::erase_if(to_add, [&](const std::string& p) {
    return std::find(to_remove.begin(), to_remove.end(), p) != to_remove.end();
  });
  if (!to_add.empty()) {
    std::vector<std::string> arguments = {"add", "--"};
    arguments.insert(arguments.end(), to_add.begin(), to_add.end());
    git_ok_printed(repo, arguments);
  }
  // Without a path git rm fails, which would fail the test. It needs -f because it refuses files
  // whose content was changed by an earlier step.
  if (!to_remove.empty()) {
    std::vector<std::string> arguments = {"rm", "-q", "-f", "--"};
    arguments.insert(arguments.end(), to_remove.begin(), to_remove.end());
    git_ok_printed(repo, arguments);
  }
}

TEST(StatusRoadsRandom, AgreeOnGeneratedChanges) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  std::vector<std::pair<std::string, std::string>> files;
  std::mt19937 random(20240102);
  files.reserve(kFiles);
  for (std::uint32_t n = 0; n < kFiles; ++n)
    files.emplace_back(file_name(n), lines(file_name(n), random, 4));
  fs::path base = testing::committed_repository(root.path(), files, "base");
  // Every case copies this base, so a broken one ends the test here. The leading :: is needed
  // because vellumark has a testing namespace of its own.
  ASSERT_FALSE(::testing::Test::HasFailure());

  for (int n = 0; n < kCases; ++n) {
    testing::DifferentialRow row{
        "generated case " + std::to_string(n),
        [&](const fs::path& folder) {
          fs::path repo = folder / ("case-" + std::to_string(n));
          // Copies the .git folder along with the files, which spares each case an init and a
          // commit.
          fs::copy(base, repo, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
          change_working_tree(repo, random);
          return repo;
        },
        std::nullopt};
    testing::check_differential_row(
        row, root.path(),
        [](const fs::path& repo) {
          RepositoryCache cache;  // counted afresh, not answered from the git road's counts
          return as_answer(read_status_with_libgit2(repo, cache, repo));
        },
        [](const fs::path& repo) {
          RepositoryCache cache;
          return as_answer(read_cli_status_with_counts(repo, cache, repo));
        });
    // Stops at the first failing case, before its folder is removed.
    if (::testing::Test::HasFailure()) break;
    fs::remove_all(root.path() / ("case-" + std::to_string(n)));
  }
}

}  // namespace
}  // namespace vellumark
