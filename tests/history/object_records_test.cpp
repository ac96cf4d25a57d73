// Records rebuilt from commit objects are the records git log prints, for every odd commit git
// accepts: either the object's own fields serve, or the commit is read through git log.
#include "history/history_object_records.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/commit_object_fields.h"
#include "history_fixture.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_text;

// Uses EXPECT_TRUE because ASSERT needs a function returning void; a refused id is reported and
// the rest are still added.
ListedIds listed(const std::vector<std::string>& ids) {
  ListedIds list;
  for (const std::string& id : ids) EXPECT_TRUE(list.add(id)) << id;
  return list;
}

// Puts a record into one string so that a mismatch prints it whole. The marks around the fields
// make empty values and stray spaces visible. Of a reference, only the name is compared.
std::string shown_record(const HistoryCommit& c) {
  std::string text = c.id + " " + c.short_id + " <" + c.author.name + "|" + c.author.email + "> " +
                     std::to_string(c.author.time) + " [" + c.subject + "] [" + c.body + "]";
  for (const std::string& parent : c.parents) text += " " + parent;
  for (const CommitReference& reference : c.references) text += " ref " + reference.name;
  return text;
}

// The headers must end in a line feed of their own, since the test adds just the one that makes
// the blank line before the message.
struct OddCommit {
  const char* what;
  std::string headers;  // after the tree and parent lines
  std::string message;  // after the blank line
  // False means history_fields_of_commit_object must give no value. The finished record has to
  // equal git's in either case.
  bool our_fields;      // whether the object's own fields may serve
};

// Author and committer times differ by 100 seconds, so a record that took the committer's time
// would not match.
constexpr const char* kAuthor = "author A U Thor <a@example.invalid> 1700000000 +0000\n";
constexpr const char* kCommitter = "committer C O Mitter <c@example.invalid> 1700000100 +0100\n";

class HistoryObjectRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(repository);
    ASSERT_EQ(git_in(repository, {"init", "-q"}).exit_status, 0);
  }
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  // Built from root, so it must be declared after it: members are initialised in the order of
  // their declaration.
  const fs::path repository = root.path() / "repo";
};

TEST_F(HistoryObjectRecords, AnswerAsGitLogDoesForOddCommits) {
  const fs::path empty = root.path() / "empty";
  testing::write_file(empty, "");
  // An empty file is a valid tree without entries. "-w" stores it, so that the commits below can
  // name it.
  const std::string tree =
      git_text(repository, {"hash-object", "-t", "tree", "-w", empty.string()});
  const std::string both = std::string(kAuthor) + kCommitter;
  // Continuation lines of a header begin with a space. The line holding just a space is thus part
  // of the signature and must not be taken for the blank line before the message.
  const std::string signature =
      "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n";
  // Rows marked false hold text that git log prints differently from the raw bytes: "Line
  // one\nline two" becomes the subject "Line one line two". In the encoding row the literal is
  // split because the hex escape would otherwise swallow the "e".
  const std::vector<OddCommit> cases = {
      {"plain", both, "Subject line\n\nBody text\nmore\n", true},
      {"no body", both, "Only a subject\n", true},
      {"no line feed at the end", both, "Bare subject", true},
      {"unicode author", "author Ünï Çödé <ü@example.invalid> 1 +0530\n" + std::string(kCommitter),
       "Grüße\n", true},
      {"empty e-mail", "author Nobody <> 1700000000 +0000\n" + std::string(kCommitter), "x\n",
       true},
      {"signed", both + signature, "Signed subject\n\nbody\n", true},
      {"merge tag", both + "mergetag object " + tree + "\n type commit\n tag v1\n", "m\n", true},
      {"unknown header", both + "x-tool value\n", "Custom header\n", true},
      {"encoding", both + "encoding ISO-8859-1\n",
       "Gr\xfc\xdf"
       "e\n",
       false},
      {"bytes that are not UTF-8", both, "Bad \xff byte\n", false},
      {"two-line subject", both, "Line one\nline two\n\nbody\n", false},
      {"spaced subject", both, "  Spaced subject  \n", false},
      {"carriage returns", both, "Windows subject\r\n\r\nbody\r\n", false},
      {"blank lines first", both, "\n\nLate subject\n", false},
      {"empty message", both, "", true},
      {"name with two spaces",
       "author A U Thor  <a@example.invalid> 5 +0000\n" + std::string(kCommitter), "s\n", false},
      {"no name", "author <a@example.invalid> 5 +0000\n" + std::string(kCommitter), "s\n", false},
  };
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string parents;
    // Each commit names the one before it as its parent, so the first is a root and the others
    // also test the parent field.
    if (i > 0) parents = "parent " + ids.back() + "\n";
    std::string object = "tree " + tree + "\n";
    object += parents;
    object += cases[i].headers;
    object += "\n";
    object += cases[i].message;
    const fs::path file = root.path() / ("object-" + std::to_string(i));
    testing::write_file(file, object);
    // "--literally" skips git's format check, so malformed commits, such as the one without a
    // name, are stored as they stand.
    ids.push_back(
        git_text(repository, {"hash-object", "-t", "commit", "-w", "--literally", file.string()}));
    // Stops at once if git gave no id, before the next commit names it as a parent.
    ASSERT_EQ(ids.back().size(), 40U) << cases[i].what;
    SCOPED_TRACE(cases[i].what);
    // Checked apart from the records because reading every commit through git log would also pass
    // the comparison below.
    EXPECT_EQ(history_fields_of_commit_object(ids.back(), object).has_value(), cases[i].our_fields);
  }
  CommitDecorations decorations;
  CommitReference topic;
  topic.name = "topic";
  // Gives the commit with the unicode author, the fourth row, a reference, so the comparison also
  // covers decorations.
  decorations[ids[3]] = {topic};
  auto from_git = read_cli_history_records_by_id(repository, ids, decorations);
  auto from_objects = read_history_records_from_objects(repository, listed(ids), decorations);
  ASSERT_TRUE(from_git) << from_git.error().text();
  ASSERT_TRUE(from_objects) << from_objects.error().text();
  ASSERT_EQ(from_objects->size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(shown_record((*from_objects)[i]), shown_record((*from_git)[i]));
  }
}

TEST_F(HistoryObjectRecords, AnIdThatIsNoCommitAnswersAsGitLogDoes) {
  const fs::path blob = root.path() / "blob";
  testing::write_file(blob, "not a commit\n");
  // The first id exists but is a blob; the second is well formed but names nothing.
  const std::vector<std::string> ids = {
      git_text(repository, {"hash-object", "-w", blob.string()}),
      std::string(40, 'e'),
  };
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    std::vector<std::string> one{id};
    auto from_git = read_cli_history_records_by_id(repository, one, {});
    auto from_objects = read_history_records_from_objects(repository, listed(one), {});
    // Whether git log succeeds is left open. Both readers must do the same: equal record counts on
    // success, equal error texts on failure.
    ASSERT_EQ(from_objects.has_value(), from_git.has_value());
    if (from_git)
      EXPECT_EQ(from_objects->size(), from_git->size());
    else
      EXPECT_EQ(from_objects.error().text(), from_git.error().text());
  }
}

// Records are handed on while git still prints: a later object that is no commit, or a visitor
// that stops, must neither repeat nor lose a record.
TEST_F(HistoryObjectRecords, ABatchBrokenMidwayAnswersAsGitLogDoesAndStopsWhenAsked) {
  std::vector<std::string> commits;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(git_in(repository, {"commit", "-q", "--allow-empty", "-m", "c" + std::to_string(i)})
                  .exit_status,
              0);
    commits.push_back(git_text(repository, {"rev-parse", "HEAD"}));
  }
  const fs::path blob = root.path() / "blob";
  testing::write_file(blob, "not a commit\n");
  const std::string blob_id = git_text(repository, {"hash-object", "-w", blob.string()});
  // The bad id comes third, after two good commits and before a last one. Starting over at the
  // break would give the first two twice; giving up there would lose the last.
  const std::vector<std::vector<std::string>> batches = {
      {commits[2], commits[1], blob_id, commits[0]},
      {commits[2], commits[1], std::string(40, 'e'), commits[0]},
  };
  for (const std::vector<std::string>& ids : batches) {
    SCOPED_TRACE(ids[2]);
    auto from_git = read_cli_history_records_by_id(repository, ids, {});
    auto from_objects = read_history_records_from_objects(repository, listed(ids), {});
    ASSERT_EQ(from_objects.has_value(), from_git.has_value());
    if (!from_git) {
      EXPECT_EQ(from_objects.error().text(), from_git.error().text());
      continue;
    }
    ASSERT_EQ(from_objects->size(), from_git->size());
    for (std::size_t i = 0; i < from_git->size(); ++i)
      EXPECT_EQ(shown_record((*from_objects)[i]), shown_record((*from_git)[i]));
  }

  std::vector<std::string> visited;
  auto stopped = visit_history_records_from_objects(
      repository, listed(commits), {}, [&](HistoryCommit&& record) -> Result<void> {
        visited.push_back(record.id);
        // The id is stored before this check, so the record that causes the stop counts as visited
        // and the third commit is never handed over.
        if (visited.size() == 2) return std::unexpected(AppError::git_failed("enough"));
        return {};
      });
  ASSERT_FALSE(stopped);
  // The visitor's own error must come back to the caller, not one about git being cut short.
  EXPECT_EQ(stopped.error().text(), "Git failed: enough");
  EXPECT_EQ(visited, (std::vector<std::string>{commits[0], commits[1]}));
}

}  // namespace
}  // namespace vellumark
