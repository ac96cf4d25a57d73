// One "--raw --numstat" run holds both listings; cut apart, each equals its own run.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/inspection/changed_file_parsing.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;

// The calls differ in `formats` alone, so their outputs can be compared byte for byte. --root
// makes a commit without parents list its files, and -M and -C yield records with two paths, which
// the cut must step over as one record.
std::string listing(const fs::path& repository, const std::vector<std::string>& formats) {
  std::vector<std::string> arguments = {"diff-tree", "--root", "--no-commit-id", "-r", "-M", "-C"};
  arguments.insert(arguments.end(), formats.begin(), formats.end());
  arguments.insert(arguments.end(), {"-z", "HEAD", "--"});
  testing::ProgramResult listed = git_in(repository, arguments);
  EXPECT_EQ(listed.exit_status, 0) << listed.err;
  return listed.out;
}

TEST(CombinedListing, CutsWhereTheRawRecordsEnd) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  fs::path repository = root.path() / "repo";
  fs::create_directories(repository);
  auto git = [&](const std::vector<std::string>& arguments) {
    // ASSERT_EQ returns from the lambda only, so the test itself carries on after a failed
    // command.
    ASSERT_EQ(git_in(repository, arguments).exit_status, 0) << arguments.front();
  };
  git({"init", "-q"});
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "a line that makes copies findable " + std::to_string(i) + "\n";
  testing::write_file(repository / "original.txt", text);
  testing::write_file(repository / "gone.txt", "bye\n");
  git({"add", "-A"});
  git({"commit", "-q", "-m", "root"});
  // The new name begins with a colon, just as a raw record does. In the numstat half it stands as
  // a field of its own, so a leading colon is not enough to recognise a raw record.
  git({"mv", "original.txt", ":renamed.txt"});
  // The same text under a second new name gives a further record with an old and a new path.
  testing::write_file(repository / "copy.txt", text);
  // The NUL makes this file binary, so its numstat entry has dashes in place of numbers.
  testing::write_file(repository / "new.bin", std::string("\0\1\2", 3));
  git({"rm", "-q", "gone.txt"});
  git({"add", "-A"});
  git({"commit", "-q", "-m", "changes"});

  std::string combined = listing(repository, {"--raw", "--numstat"});
  auto [raw, numstat] = split_raw_and_numstat(combined);
  // Compares with a run of its own, so a cut that is one byte off fails on both halves.
  EXPECT_EQ(std::string(raw), listing(repository, {"--raw"}));
  EXPECT_EQ(std::string(numstat), listing(repository, {"--numstat"}));

  // Without raw records the cut lies at the very start and the whole text is numstat.
  auto [only_numstat_raw, only_numstat] = split_raw_and_numstat(listing(repository, {"--numstat"}));
  EXPECT_TRUE(only_numstat_raw.empty());
  EXPECT_FALSE(only_numstat.empty());
  auto [empty_raw, empty_numstat] = split_raw_and_numstat("");
  EXPECT_TRUE(empty_raw.empty() && empty_numstat.empty());
}

}  // namespace
}  // namespace vellumark
