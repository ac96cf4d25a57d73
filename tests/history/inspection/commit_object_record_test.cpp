/*
 * Checks that a raw commit object, handed over as text, is turned into a record that
 * split_commit_metadata and decode_commit_metadata accept. Each object goes through all three
 * calls in that order, and the results are compared with what its headers and message say.
 */
#include "history/inspection/commit_object_record.h"

#include <gtest/gtest.h>

#include "history/inspection/commit_metadata.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

TEST(CommitObjectRecord, SplitsTheObjectTheWayGitPrintsIt) {
  struct Case {
    std::string object;
    std::string subject;
    std::string body;
    std::vector<std::string> parents;
  };
  // In the second object the signature block holds a parent line, but its leading space makes it a
  // continuation of gpgsig, so only p1 and p2 count. The blank lines before First are skipped, and
  // the subject runs to the next blank line, its two lines joined by one space.
  const std::vector<Case> cases = {
      {"tree t\nauthor A B <a@x> 10 +0100\ncommitter C <c@x> 20 -0200\n\nOne line\n",
       "One line",
       "",
       {}},
      {"tree t\nparent p1\nparent p2\nauthor A <a@x> 10 +0000\ncommitter C <c@x> 20 +0000\n"
       "gpgsig -----BEGIN SSH SIGNATURE-----\n parent not-a-parent\n -----END SSH SIGNATURE-----\n"
       "\n\n\nFirst  \nsecond line\n\n\nbody\n\nmore\n",
       "First second line",
       "body\n\nmore\n",
       {"p1", "p2"}},
      {"tree t\nauthor A <a@x> 10 +0000\ncommitter C <c@x> 20 +0000\n\n", "", "", {}},
  };
  for (const Case& c : cases) {
    std::string record = commit_object_metadata_record("id", "sh", c.object);
    auto fields = split_commit_metadata(record);
    ASSERT_TRUE(fields) << c.object;
    auto metadata = decode_commit_metadata(*fields);
    ASSERT_TRUE(metadata) << metadata.error().text();
    EXPECT_EQ(metadata->id, "id");
    EXPECT_EQ(metadata->short_id, "sh");
    EXPECT_EQ(metadata->parents, c.parents) << c.object;
    EXPECT_EQ(metadata->subject, c.subject) << c.object;
    // The body is compared before decoding, which would strip its last line feed.
    EXPECT_EQ((*fields)[13], c.body) << c.object;
    EXPECT_EQ(metadata->author.time, 10);
    EXPECT_EQ(metadata->committer.time, 20);
    EXPECT_EQ(metadata->committer.email, "c@x");
    EXPECT_EQ(metadata->signature_status, "");
    EXPECT_FALSE(metadata->signer);
  }
  std::string named = commit_object_metadata_record(
      "id", "sh", "tree t\nauthor A B <a@x> 10 +0100\ncommitter C <c@x> 20 +0000\n\nx\n");
  EXPECT_EQ(decode_commit_metadata(split_commit_metadata(named).value())->author.name, "A B");
}

}  // namespace
}  // namespace vellumark
