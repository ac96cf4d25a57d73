/*
 * Checks the text form of two state records, the auto-stash record and the interactive rebase
 * state. Handwritten texts go through the readers and are compared by value or by exact error
 * message with its column. Written records are compared character by character and then read back.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/rewrite_state_files.h"

namespace vellumark {
namespace {

TEST(RewriteStateFiles, TheAutoStashRecordIsReadAsWrittenAndAsOlderFilesHoldIt) {
  struct Case {
    std::string text;
    std::string expected;  // "commit checkout action", or the reader's message
  };
  // Members may come in any order, and unknown ones are skipped. A record without an action is
  // read as "squash", but an explicit null is an error and not an absence. The array form holds
  // commit, checkout and action by position, and there too the action may be missing. Columns
  // count from 1: in the array with four elements, column 22 is the opening quote of "more"; for
  // the repeated commit, it is the closing quote of the second key.
  const std::vector<Case> cases = {
      {R"({"commit":"c","checkout":"refs/heads/main","action":"rebase"})",
       "c refs/heads/main rebase"},
      {R"({"action":"rebase","extra":[1],"checkout":"HEAD","commit":"c"})", "c HEAD rebase"},
      {R"({"commit":"c","checkout":"HEAD"})", "c HEAD squash"},
      {" [\"c\",\"HEAD\"]\n", "c HEAD squash"},
      {R"(["c","HEAD","rebase"])", "c HEAD rebase"},
      {R"(["c"])",
       "invalid length 1, expected struct SquashStash with 3 elements at line 1 column 5"},
      {R"(["c","HEAD","rebase","more"])", "trailing characters at line 1 column 22"},
      {R"({"commit":"c","commit":"d","checkout":"HEAD"})",
       "duplicate field `commit` at line 1 column 22"},
      {R"({"checkout":"HEAD"})", "missing field `commit` at line 1 column 19"},
      {R"({"commit":"c","checkout":"HEAD","action":null})",
       "invalid type: null, expected a string at line 1 column 45"},
      {R"({"commit":"c","checkout":"HEA)", "EOF while parsing a string at line 1 column 29"},
      {"{\"commit\":\"c\",\"checkout\":\"HEAD\"} {}", "trailing characters at line 1 column 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_squash_stash(c.text);
    std::string got =
        read ? read->commit + " " + read->checkout + " " + read->action : read.error();
    EXPECT_EQ(got, c.expected);
  }
  // The quotes in the branch name must be escaped on writing and come back unchanged on reading.
  auto written = write_squash_stash({"c0ffee", "refs/heads/a \"b\"", "rebase"});
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, R"({"commit":"c0ffee","checkout":"refs/heads/a \"b\"","action":"rebase"})");
  EXPECT_EQ(read_squash_stash(*written)->checkout, "refs/heads/a \"b\"");
}

TEST(RewriteStateFiles, TheInteractiveRebaseStateNeedsAllItsMembers) {
  InteractiveRebaseState state{
      "abc", "refs/vellumark/rebase-backups/x", {{"def", "line one\nline two"}}};
  auto written = write_interactive_rebase_state(state);
  ASSERT_TRUE(written);
  EXPECT_EQ(
      *written,
      R"({"originalHead":"abc","safetyRef":"refs/vellumark/rebase-backups/x","rewordMessages":[{"commit":"def","message":"line one\nline two"}]})");
  // A line break after the object is allowed, and the comparison covers the whole state, including
  // the line break inside the message.
  EXPECT_EQ(read_interactive_rebase_state_text(*written + "\n"), state);
  struct Case {
    std::string text;
    std::string expected;  // "read", or the reader's message
  };
  // An empty rewordMessages list is accepted but a missing one is not, and that error points at
  // the closing brace, column 36. Whatever follows the object, other than white space, is
  // rejected.
  const std::vector<Case> cases = {
      {R"({"originalHead":"a","safetyRef":"r","rewordMessages":[],"other":1})", "read"},
      {R"({"originalHead":"a","safetyRef":"r"})",
       "missing field `rewordMessages` at line 1 column 36"},
      {R"({"originalHead":"a","safetyRef":"r","rewordMessages":[]} {})",
       "trailing characters at line 1 column 58"},
      {R"({"originalHead":"a","originalHead":"b","safetyRef":"r","rewordMessages":[]})",
       "duplicate field `originalHead` at line 1 column 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_interactive_rebase_state_text(c.text);
    EXPECT_EQ(read ? std::string("read") : read.error(), c.expected);
  }
}

}  // namespace
}  // namespace vellumark
