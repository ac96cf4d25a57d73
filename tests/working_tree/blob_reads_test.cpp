/*
 * Compares what the library road gives for the old and new content of a file with what git's own
 * cat-file gives, and pins the reason text wherever the library road declines. The fixture builds
 * a fresh repository of two commits for each test and keeps their ids in first_ and second_. The
 * table test turns each pair into one line of text so the two roads can be compared as strings,
 * then checks the backend written to the diagnostics log. The later tests go through the read
 * calls directly for the cap, repository settings, the index and HEAD.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/diagnostics_log.h"
#include "text/utf8.h"
#include "working_tree/blob_library/blob_reads.h"
#include "working_tree/differential_harness.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok_printed;
using testing::write_file;

// When the text is empty or holds only line feeds, the search gives npos, and npos + 1 wraps to 0,
// so the whole text is erased. For "abc\n" it finds index 2 and erases from 3.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

// An absent side prints as a bare null and an empty file as a pair of quotes, so the two never
// compare equal. The content is not escaped; the text serves only for comparison.
std::string side_json(const std::optional<std::string>& content) {
  return content ? "\"" + *content + "\"" : "null";
}

std::string pair_text(const FileBlobPair& pair) {
  return "old=" + side_json(pair.old_content) + " new=" + side_json(pair.new_content) +
         " truncated=" + (pair.truncated ? "true" : "false");
}

// What git itself gives for one side: the blob, capped the same way, or nothing.
std::optional<std::string> git_side(const fs::path& repo, const std::string& revision,
                                    const std::string& path, bool& truncated) {
  testing::ProgramResult shown = testing::git_in(repo, {"cat-file", "blob", revision + ":" + path});
  // A path missing from the revision makes cat-file fail, so a failed run stands for an absent
  // side. This is how a.txt at second_ becomes new=null.
  if (shown.exit_status != 0) return std::nullopt;
  // A blob of exactly the cap is left whole and does not count as truncated.
  if (shown.out.size() > kBlobTextCapBytes) {
    shown.out.resize(text::utf8_boundary_at_or_before(shown.out, kBlobTextCapBytes));
    // The flag is only ever set here, never cleared, because both sides of a pair share it and a
    // cut on either one must remain visible.
    truncated = true;
  }
  return text::to_utf8_lossy(shown.out);
}

testing::RoadAnswer through_git(const fs::path& repo, const FileBlobRequest& request) {
  FileBlobPair pair;
  // The old side is looked up under the old path when there is one. For the renamed file that is
  // a.txt at first_, against moved.txt at second_.
  if (request.old_revision)
    pair.old_content = git_side(repo, *request.old_revision,
                                request.old_path.value_or(request.path), pair.truncated);
  if (request.new_revision)
    pair.new_content = git_side(repo, *request.new_revision, request.path, pair.truncated);
  return pair_text(pair);
}

testing::RoadAnswer through_library(const fs::path& repo, const FileBlobRequest& request) {
  auto pair = read_file_blobs_with_backend(repo, request);
  if (!pair) return std::unexpected(pair.error().payload());
  return pair_text(*pair);
}

class BlobReads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder object outlives this function: the log is set up once for the suite
    // and every test goes on reading it.
    static testing::TempDir data;
    init_app_diagnostics(data.path(), true);
  }

  void SetUp() override {
    // exact.txt fills the cap to the byte. longer.txt is one byte over it, and its last character
    // takes two bytes, at indices cap - 1 and cap, so a plain cut at the cap would split it.
    repo_ = testing::committed_repository(
        root_.path(), {{"a.txt", "alpha\n"},
                       {"dir/b.txt", "beta\n"},
                       {"back\\slash.txt", "literal backslash\n"},
                       {"exact.txt", std::string(kBlobTextCapBytes, 'x')},
                       {"longer.txt", std::string(kBlobTextCapBytes - 1, 'y') + "\xc3\xa9"}});
    // Must be read before the second commit moves HEAD. From there on a.txt exists only in first_,
    // and new.txt and moved.txt only in second_.
    first_ = trimmed(git_ok_printed(repo_, {"rev-parse", "HEAD"}));
    git_ok_printed(repo_, {"mv", "a.txt", "moved.txt"});
    write_file(repo_ / "new.txt", "new\n");
    write_file(repo_ / "moved.txt", "alpha\nmore\n");
    git_ok_printed(repo_, {"add", "-A"});
    git_ok_printed(repo_, {"commit", "-q", "-m", "two"});
    second_ = trimmed(git_ok_printed(repo_, {"rev-parse", "HEAD"}));
  }

  // The log is shared by the suite and keeps growing, so callers take the size before a read and
  // compare it afterwards.
  std::vector<std::string> records() {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "blob_read_backend");
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  fs::path repo_;
  std::string first_;
  std::string second_;
};

TEST_F(BlobReads, BothRoadsAgreeOrTheLibraryNamesItsReason) {
  struct BlobRow {
    std::string name;
    FileBlobRequest request;
    // No value means the library has to answer by itself, and with the same text as git.
    std::optional<std::string> refusal;
  };
  // The request fields run old revision, new revision, path, old path. A path that is simply not
  // there, such as "dir\\b.txt", is an answer with a null side; a path whose form git would
  // interpret is a refusal.
  const std::vector<BlobRow> rows = {
      {"renamed file", {first_, second_, "moved.txt", "a.txt"}, std::nullopt},
      {"added file", {first_, second_, "new.txt", std::nullopt}, std::nullopt},
      {"deleted side", {first_, second_, "a.txt", std::nullopt}, std::nullopt},
      {"no parent", {std::nullopt, first_, "dir/b.txt", std::nullopt}, std::nullopt},
      {"exactly the cap", {first_, std::nullopt, "exact.txt", std::nullopt}, std::nullopt},
      {"cut inside a character", {first_, std::nullopt, "longer.txt", std::nullopt}, std::nullopt},
      {"backslash is a name character",
       {first_, std::nullopt, "back\\slash.txt", std::nullopt},
       std::nullopt},
      {"backslash is no separator",
       {first_, std::nullopt, "dir\\b.txt", std::nullopt},
       std::nullopt},
      {"folder as the last component",
       {first_, std::nullopt, "dir", std::nullopt},
       "Non-blob object requires CLI"},
      {"file as a folder",
       {first_, std::nullopt, "a.txt/x", std::nullopt},
       "Non-tree path traversal requires CLI"},
      {"doubled slash",
       {first_, std::nullopt, "dir//b.txt", std::nullopt},
       "Relative/directory path interpretation requires CLI"},
      {"leading slash",
       {first_, std::nullopt, "/a.txt", std::nullopt},
       "Relative/directory path interpretation requires CLI"},
      {"dot dot",
       {first_, std::nullopt, "dir/../a.txt", std::nullopt},
       "Relative/directory path interpretation requires CLI"},
      {"symbolic revision",
       {"HEAD", std::nullopt, "a.txt", std::nullopt},
       "Unresolved revision requires CLI"},
      {"abbreviated id",
       {first_.substr(0, 12), std::nullopt, "a.txt", std::nullopt},
       "Unresolved revision requires CLI"},
  };
  for (const BlobRow& row : rows) {
    std::size_t before = records().size();
    // Every row reads the same repository, so the folder offered to the setup callback is ignored.
    testing::check_differential_row(
        {row.name, [&](const fs::path&) { return repo_; }, row.refusal}, root_.path(),
        [&](const fs::path& repo) { return through_library(repo, row.request); },
        [&](const fs::path& repo) { return through_git(repo, row.request); });
    auto written = records();
    // Exactly one record per row, refused or not: the git road writes none of its own.
    ASSERT_EQ(written.size(), before + 1) << row.name;
    std::string backend = row.refusal ? "backend=cli_fallback " : "backend=libgit2 ";
    EXPECT_NE(written.back().find(backend), std::string::npos) << row.name << written.back();
  }
}

TEST_F(BlobReads, CapsAndAbsentSides) {
  auto exact = read_file_blobs_with_backend(repo_, {first_, std::nullopt, "exact.txt", {}});
  ASSERT_TRUE(exact) << exact.error().payload();
  EXPECT_EQ(exact->old_content->size(), kBlobTextCapBytes);
  EXPECT_FALSE(exact->truncated);
  // A side that was not asked for stays absent and does not set the truncated flag.
  EXPECT_FALSE(exact->new_content);

  // The same cap applied to the new side, with no old revision given.
  auto longer = read_file_blobs_with_backend(repo_, {std::nullopt, first_, "longer.txt", {}});
  ASSERT_TRUE(longer) << longer.error().payload();
  EXPECT_TRUE(longer->truncated);
  // The character the cap would split is left out whole, never shown as U+FFFD.
  EXPECT_EQ(*longer->new_content, std::string(kBlobTextCapBytes - 1, 'y'));
}

TEST_F(BlobReads, RepositoryLevelRefusals) {
  struct Refusal {
    std::string name;
    std::vector<std::vector<std::string>> setup;
    std::string reason;
  };
  // In this order: each setup stays, and the worktree check comes before the replacement one.
  const std::vector<Refusal> refusals = {
      {"one replacement",
       {{"replace", first_, second_}},
       "Replacement objects require CLI blob reads"},
      {"worktree configuration switched off",
       {{"config", "extensions.worktreeConfig", "false"}},
       "Worktree-specific configuration requires CLI blob reads"},
  };
  for (const Refusal& refusal : refusals) {
    for (const auto& arguments : refusal.setup) git_ok_printed(repo_, arguments);
    std::size_t before = records().size();
    // The "added file" row reads this very blob without a refusal, so the refusal here can only
    // come from the repository's state. In the second round the replacement is still in place, and
    // the worktree setting is refused even with the value false.
    auto pair = read_file_blobs_with_backend(repo_, {second_, std::nullopt, "new.txt", {}});
    ASSERT_FALSE(pair) << refusal.name;
    EXPECT_EQ(pair.error().payload(), refusal.reason) << refusal.name;
    ASSERT_EQ(records().size(), before + 1);
    EXPECT_NE(records().back().find("backend=cli_fallback"), std::string::npos);
  }
}

TEST_F(BlobReads, IndexAndHeadRevisions) {
  auto opened = open_repository_for_blob_reads(repo_);
  ASSERT_TRUE(opened) << opened.error().payload();
  // Staged after the repository was opened, so the handle already open has to see the new index
  // entry.
  write_file(repo_ / "new.txt", "staged\n");
  git_ok_printed(repo_, {"add", "new.txt"});
  using Kind = BlobRevision::Kind;
  auto staged = read_blob_read_only(opened->get(), {Kind::Index, ""}, "new.txt", 100);
  ASSERT_TRUE(staged) << staged.error().payload();
  EXPECT_EQ(staged->value_or("-"), "staged\n");
  // HEAD still holds the committed "new\n", and the limit of 3 bytes cuts it to "new".
  auto head = read_blob_read_only(opened->get(), {Kind::Head, ""}, "new.txt", 3);
  ASSERT_TRUE(head) << head.error().payload();
  EXPECT_EQ(head->value_or("-"), "new");
  // A path the index does not have is a successful read without a value, not an error.
  auto missing = read_blob_read_only(opened->get(), {Kind::Index, ""}, "nothing.txt", 100);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  // The skip-worktree bit is stored in an entry's extended flags, which this reader leaves to the
  // command line.
  git_ok_printed(repo_, {"update-index", "--skip-worktree", "new.txt"});
  auto reopened = open_repository_for_blob_reads(repo_);
  ASSERT_TRUE(reopened) << reopened.error().payload();
  auto sparse = read_blob_read_only(reopened->get(), {Kind::Index, ""}, "new.txt", 100);
  ASSERT_FALSE(sparse);
  EXPECT_EQ(sparse.error().payload(), "Extended/sparse index requires CLI");
}

TEST(BlobReadsUnborn, HeadOfAnEmptyRepositoryIsAbsent) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  fs::path repo = testing::committed_repository(root.path(), {});
  auto opened = open_repository_for_blob_reads(repo);
  ASSERT_TRUE(opened) << opened.error().payload();
  // There is nothing under HEAD to find a.txt in, and that must come back as success without a
  // value, just as for a missing path.
  auto head = read_blob_read_only(opened->get(), {BlobRevision::Kind::Head, ""}, "a.txt", 10);
  ASSERT_TRUE(head) << head.error().payload();
  EXPECT_FALSE(head->has_value());
}

}  // namespace
}  // namespace vellumark
