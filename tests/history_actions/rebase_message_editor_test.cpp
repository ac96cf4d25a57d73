/*
 * Runs without_git_comment_lines over a table of commit message buffers that git has filled with
 * its own "#" lines, and checks that lines a person wrote survive even when they start with "#".
 */
#include "history_actions/rebase_message_editor.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

struct CommentCase {
  // Doubles as the suffix of the test name, so each title has to be unique and made of letters,
  // digits and underscores.
  const char* title;
  std::string message;
  std::string expected;
};

void PrintTo(const CommentCase& c, std::ostream* out) { *out << c.title; }

class GitCommentLines : public ::testing::TestWithParam<CommentCase> {};

TEST_P(GitCommentLines, LeaveOnlyTheMessages) {
  EXPECT_EQ(without_git_comment_lines(GetParam().message), GetParam().expected);
}

// Only the git line itself goes, not the blank lines around it: in squash_of_two "body" and
// "second" end up two blank lines apart. Blank lines at either end are dropped, and "# Please
// enter" cuts everything to the end.
INSTANTIATE_TEST_SUITE_P(
    Table, GitCommentLines,
    ::testing::Values(
        CommentCase{"squash_of_two",
                    "# This is a combination of 2 commits.\n# This is the 1st commit message:\n\n"
                    "#123 fix\n\nbody\n\n# This is the commit message #2:\n\nsecond\n\n"
                    "# Please enter the commit message for your changes. Lines starting\n"
                    "# with '#' will be kept; you may remove them yourself if you want to.\n#\n"
                    "# interactive rebase in progress; onto 1234567\n",
                    "#123 fix\n\nbody\n\n\nsecond\n"},
        CommentCase{"fixup_message_skipped",
                    "# This is a combination of 2 commits.\n# This is the 1st commit message:\n\n"
                    "keep\n\n# The commit message #2 will be skipped:\n\n# gone\n#\n# gone too\n",
                    "keep\n"},
        CommentCase{"amend_after_an_edit_stop",
                    "# heading kept\nbody\n\n# Please enter the commit message for your "
                    "changes.\n# Date: now\n",
                    "# heading kept\nbody\n"},
        CommentCase{"nothing_left", "# Please enter the commit message\n", ""}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace vellumark
