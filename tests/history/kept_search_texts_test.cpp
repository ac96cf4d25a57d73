// A text search answers from the texts kept in the cache folder exactly what a read of every
// commit's record answers: on the search that keeps them, on the ones after it, once new commits
// come, with a damaged or foreign segment in the folder, and once segments are merged.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/commit_search.h"
#include "history/search_text_store.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_step;
using testing::TempDir;
using testing::write_file;

// A commit whose message file holds these bytes, made with the given encoding of messages.
void commit_message(const fs::path& repository, const std::string& bytes,
                    const std::string& encoding = "UTF-8") {
  const fs::path message = repository / ".git" / "message-to-commit";
  write_file(message, bytes);
  git_step(repository, {"-c", "i18n.commitEncoding=" + encoding, "commit", "-q", "--allow-empty",
                        "--cleanup=verbatim", "-F", message.string()});
}

// A commit whose message holds bytes that are no UTF-8 (git commit would re-encode them).
void commit_raw_message(const fs::path& repository, const std::string& bytes) {
  const std::string tree = testing::git_ok(repository, {"rev-parse", "HEAD^{tree}"});
  const std::string parent = testing::git_ok(repository, {"rev-parse", "HEAD"});
  const fs::path object = repository / ".git" / "object-to-write";
  write_file(object, "tree " + tree + "\nparent " + parent +
                         "\nauthor A <a@example.invalid> 1700000000 +0000\ncommitter A "
                         "<a@example.invalid> 1700000000 +0000\n\n" +
                         bytes);
  const std::string id = testing::git_ok(
      repository, {"hash-object", "-t", "commit", "-w", "--literally", object.string()});
  git_step(repository, {"update-ref", "refs/heads/main", id});
}

std::vector<fs::path> segments_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.path().extension() == ".texts") found.push_back(entry.path());
  return found;
}

class KeptSearchTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    git_step(repo_.path(), {"init", "-q", "-b", "main"});
    // Messages read straight from the objects, and ones only git log prints as it does.
    commit_message(repo_.path(), "Plain subject\n\nA body word zebra\n");
    commit_message(repo_.path(), "Straße Änderung ΟΔΟΣ\n");
    commit_message(repo_.path(), "Caf\xe9 in Latin-1\n", "ISO-8859-1");
    commit_message(repo_.path(), "Latin-1 read as such \xff\n");
    commit_raw_message(repo_.path(), "Broken \xff bytes\n");
    commit_message(repo_.path(), "Windows lines\r\n\r\nbody\r\n");
    commit_message(repo_.path(), "  Padded subject\n");
    commit_message(repo_.path(), "IRIS Istanbul \xc4\xb0\n\nDOTTED I ZEBRA\n");
    for (int i = 0; i < 20; ++i) commit_message(repo_.path(), "change " + std::to_string(i) + "\n");
  }
  void TearDown() override {
    set_search_text_folder(std::nullopt);
    set_search_text_bounds(kSearchSegmentsBeforeMerge, kKeptSearchTextBytes);
  }

  std::vector<std::string> search(const std::string& text, bool include_body) {
    auto result = search_commits(CallContext(repo_.path()), "", text, include_body, 3, {});
    EXPECT_TRUE(result) << text << ": " << result.error().text();
    return result ? result->matches : std::vector<std::string>{};
  }

  struct Case {
    std::string text;
    bool include_body;
  };
  std::vector<Case> cases() const {
    // Pieces of the first commit's id lines, which a text search finds too.
    const std::string root = testing::git_ok(repo_.path(), {"rev-list", "--max-parents=0", "HEAD"});
    return {{root.substr(3, 5), false},
            {root.substr(36) + "\n" + root.substr(0, 3), true},
            {root.substr(0, 7) + "\nplain", false},
            {"zebra", false},
            {"zebra", true},
            {"STRASSE", true},
            {"straße", false},
            {"änderung", true},
            {"\xce\xbf\xce\xb4\xce\xbf\xcf\x82", true},  // with the final sigma
            {"\xce\xbf\xce\xb4\xce\xbf\xcf\x83", true},
            {"café", true},
            {"\xef\xbf\xbd", true},  // what an undecodable byte is read as
            {"windows lines", false},
            {"body", true},
            {"padded", false},
            {"i\xcc\x87", true},
            {"iris", true},
            {"change 1", false},
            {"subject\nfixture author", true},
            {"bytes\na\na@", false},
            {"e\n", true},
            {"@", false},
            {"no commit says this", true}};
  }

  // What every case finds with no texts kept.
  std::vector<std::vector<std::string>> read_from_records() {
    set_search_text_folder(std::nullopt);
    std::vector<std::vector<std::string>> answers;
    for (const Case& c : cases()) answers.push_back(search(c.text, c.include_body));
    return answers;
  }

  void expect_answers(const std::vector<std::vector<std::string>>& expected,
                      const std::string& when) {
    set_search_text_folder(cache_.path());
    const std::vector<Case> all = cases();
    for (std::size_t i = 0; i < all.size(); ++i)
      EXPECT_EQ(search(all[i].text, all[i].include_body), expected[i])
          << when << ": \"" << all[i].text << "\" body=" << all[i].include_body;
  }

  testing::IsolatedGitEnvironment environment_;
  TempDir repo_;
  TempDir cache_;
};

TEST_F(KeptSearchTexts, AnswerAsEveryRecordDoes) {
  const auto expected = read_from_records();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(expected[i].size(), 1u) << cases()[i].text;
  ASSERT_FALSE(expected[4].empty());  // "zebra" in the body
  EXPECT_TRUE(expected[3].empty());
  expect_answers(expected, "keeping them");
  ASSERT_EQ(segments_in(cache_.path()).size(), 1u);
  expect_answers(expected, "kept");
  EXPECT_EQ(segments_in(cache_.path()).size(), 1u);  // nothing new to keep

  // New commits are read and kept in a segment of their own.
  commit_message(repo_.path(), "Later zebra\n");
  const auto later = read_from_records();
  EXPECT_EQ(later[4].size(), expected[4].size() + 1);
  expect_answers(later, "with new commits");
  EXPECT_EQ(segments_in(cache_.path()).size(), 2u);
}

TEST_F(KeptSearchTexts, DamagedAndForeignSegmentsArePassedOver) {
  const auto expected = read_from_records();
  expect_answers(expected, "keeping them");
  std::vector<fs::path> segments = segments_in(cache_.path());
  ASSERT_EQ(segments.size(), 1u);
  // A flipped byte in a kept text: its block is passed over and read again.
  {
    std::fstream file(segments[0], std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(-3, std::ios::end);
    char byte = 0;
    file.get(byte);
    file.seekp(-3, std::ios::end);
    file.put(static_cast<char>(byte ^ 0x20));
  }
  write_file(segments[0].parent_path() / "foreign.texts", "VMST not a segment at all");
  write_file(segments[0].parent_path() / "short.texts", "VM");
  expect_answers(expected, "damaged");
  expect_answers(expected, "after the damage");
}

TEST_F(KeptSearchTexts, AFolderThatCannotBeWrittenLosesOnlyTheTexts) {
  const auto expected = read_from_records();
  write_file(cache_.path() / "blocked", "a file where the folder would be");
  set_search_text_folder(cache_.path() / "blocked");
  const std::vector<Case> all = cases();
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(search(all[i].text, all[i].include_body), expected[i]) << all[i].text;
  EXPECT_TRUE(segments_in(cache_.path()).empty());
}

// Past the bound, the repository searched least recently leaves; the one just searched stays.
TEST_F(KeptSearchTexts, TheLeastRecentlyWrittenRepositoryLeavesPastTheBound) {
  set_search_text_folder(cache_.path());
  search("zebra", true);
  std::vector<fs::path> first = segments_in(cache_.path());
  ASSERT_EQ(first.size(), 1u);
  set_search_text_bounds(kSearchSegmentsBeforeMerge, fs::file_size(first[0]) + 1);
  TempDir other;
  git_step(other.path(), {"init", "-q", "-b", "main"});
  for (int i = 0; i < 30; ++i) commit_message(other.path(), "other " + std::to_string(i) + "\n");
  // The other folder's segment must be the newer one where the clock is coarse.
  fs::last_write_time(first[0], fs::last_write_time(first[0]) - std::chrono::hours(1));
  auto found = search_commits(CallContext(other.path()), "", "other 7", false, 1, {});
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(found->matches.size(), 1u);
  std::vector<fs::path> left = segments_in(cache_.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].parent_path(), first[0].parent_path());
  EXPECT_FALSE(fs::exists(first[0].parent_path()));
}

TEST_F(KeptSearchTexts, ManySegmentsAreMergedIntoOne) {
  set_search_text_bounds(2, kKeptSearchTextBytes);
  set_search_text_folder(cache_.path());
  for (int round = 0; round < 4; ++round) {
    commit_message(repo_.path(), "round " + std::to_string(round) + "\n");
    search("round", true);
  }
  EXPECT_LE(segments_in(cache_.path()).size(), 2u);
  const auto expected = read_from_records();
  expect_answers(expected, "merged");
}

}  // namespace
}  // namespace vellumark
