/*
 * Checks the conversions from lists of text to typed values: selected commits to positions, remote
 * reference lines to branch names, and hex lines to object ids. In each of them one bad entry
 * fails the whole list, so a caller gets no partial result.
 */
#include "history/inspection/list_conversions.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

TEST(SelectedCommitPositions, FirstExactMatchOrTheWholeSelectionFails) {
  // "c2" stands at positions 1 and 3, and the first one counts. The result follows the order of
  // the selection and keeps its repeats, hence {2, 1, 2}.
  std::vector<std::string> branch = {"c3", "c2", "c1", "c2"};
  EXPECT_EQ(positions_of_selected_commits({"c1", "c2", "c1"}, branch).value(),
            (std::vector<std::size_t>{2, 1, 2}));
  for (std::vector<std::string> selection :
       {std::vector<std::string>{"c2", "c9"}, std::vector<std::string>{"c"},
        std::vector<std::string>{"C2"}}) {
    auto positions = positions_of_selected_commits(selection, branch);
    ASSERT_FALSE(positions);
    EXPECT_EQ(positions.error().text(),
              "Git failed: the selected commit is not on the current branch");
  }
}

TEST(RemoteBranchNames, TheNameAfterTheRemotesPrefix) {
  EXPECT_EQ(remote_branch_names_from_reference_lines(
                {"refs/remotes/origin/main", "refs/remotes/up/feature/x"})
                .value(),
            (std::vector<std::string>{"origin/main", "up/feature/x"}));
  // The prefix must start the line and something must follow it. The valid line in front shows
  // that one bad line is enough to fail the call.
  for (std::string line : {"refs/remotes/", "", "refs/heads/main", " refs/remotes/origin/x"}) {
    auto names = remote_branch_names_from_reference_lines({"refs/remotes/origin/a", line});
    ASSERT_FALSE(names) << line;
    EXPECT_EQ(names.error().payload(), "remote branch references could not be read");
  }
}

TEST(HistoryObjectIds, FortyHexCharactersOnly) {
  std::string id(40, 'a');
  auto ids = history_object_ids_from_lines({id, std::string(38, '0') + "ff"});
  ASSERT_TRUE(ids);
  EXPECT_EQ((*ids)[0][0], 0xaa);
  EXPECT_EQ((*ids)[1][19], 0xff);
  for (std::string line : {std::string(39, 'a'), std::string(41, 'a'), std::string()}) {
    auto parsed = history_object_id_from_line(line);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().payload(), "Unexpected history object ID");
  }
  // The length is right here, so the failure comes from decoding the digits and carries a
  // different message.
  auto not_hex = history_object_ids_from_lines({id, std::string(39, 'a') + "g"});
  ASSERT_FALSE(not_hex);
  EXPECT_NE(not_hex.error().payload(), "Unexpected history object ID");
  EXPECT_FALSE(not_hex.error().payload().empty());
}

}  // namespace
}  // namespace vellumark
