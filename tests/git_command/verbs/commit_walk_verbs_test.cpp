#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/verbs/git_log.h"

namespace vellumark {
namespace {

using Strings = std::vector<std::string>;

TEST(CommitWalkVerbs, EachNamedWalkGivesGitItsOptionsBeforeTheRevisions) {
  const std::filesystem::path repository = "/repo";
  const Strings revisions = {"^a", "b"};
  const Strings pins = {"--no-color", "--no-show-signature", "--encoding=UTF-8"};
  auto walk = [&](std::string verb, Strings options, bool pinned) {
    Strings all = {std::move(verb)};
    if (pinned) all.insert(all.end(), pins.begin(), pins.end());
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), {"--end-of-options", "^a", "b", "--"});
    return all;
  };
  struct Row {
    GitRun run;
    Strings arguments;
  };
  const std::vector<Row> rows = {
      {commit_count_run(repository, revisions), walk("rev-list", {"--count"}, false)},
      {commit_ids_oldest_first_run(repository, revisions),
       walk("rev-list", {"--topo-order", "--reverse"}, false)},
      {first_parent_ids_run(repository, revisions, 7),
       walk("rev-list", {"--first-parent", "--max-count=7"}, false)},
      {ancestry_path_with_parents_run(repository, revisions),
       walk("rev-list", {"--topo-order", "--reverse", "--ancestry-path", "--parents"}, false)},
      {newest_commit_message_run(repository, revisions),
       walk("log", {"-n", "1", "--format=%B"}, true)},
      {commit_subjects_run(repository, revisions),
       walk("show", {"--no-patch", "--format=%s"}, true)},
      {commit_subject_and_body_run(repository, revisions),
       walk("show", {"-s", "--format=%s%x00%b"}, true)},
  };
  for (const Row& row : rows) EXPECT_EQ(row.run.arguments, row.arguments);

  GitRun listed = listed_commits_with_parents_run(repository, "id\n^head\n");
  EXPECT_EQ(listed.arguments, (Strings{"rev-list", "--parents", "--stdin", "--"}));
  EXPECT_EQ(listed.input, "id\n^head\n");
}

}  // namespace
}  // namespace vellumark
