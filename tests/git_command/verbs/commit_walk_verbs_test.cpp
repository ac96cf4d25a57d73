/*
 * Compares argument lists that the builders of git_log.h put into a GitRun, word for word and in
 * order, with lists written out here; no git process is started. The walk helper supplies the
 * frame shared by the table rows (verb, pinned options, revisions), so a row states just the
 * options of its own command. Builders that take no revision list, or read ids from standard
 * input, do not fit that frame and are compared singly after the table, together with their input
 * bytes where they have some.
 */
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
  // The log and show rows carry these three right after the verb, so that a user's configuration
  // cannot colour the output, add signature text or change its encoding. The rev-list rows go
  // without them.
  const Strings pins = {"--no-color", "--no-show-signature", "--encoding=UTF-8"};
  // Seven fields, each closed by a NUL: %B may hold line breaks, so a newline could not mark where
  // a message ends.
  const std::string history_format = "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%s%x00%B%x00";
  // Joins verb, pins if asked for, options and the revision tail. For example, "log" with {"-n",
  // "1"} and true gives log, the three pins, -n, 1, --end-of-options, ^a, b, --.
  auto walk = [&](std::string verb, Strings options, bool pinned) {
    Strings all = {std::move(verb)};
    if (pinned) all.insert(all.end(), pins.begin(), pins.end());
    all.insert(all.end(), options.begin(), options.end());
    // --end-of-options keeps a revision with a leading dash from being read as an option, and the
    // closing -- keeps a revision from being taken for a path. The revisions are spelled out again
    // here, so this line must change together with the list above.
    all.insert(all.end(), {"--end-of-options", "^a", "b", "--"});
    return all;
  };
  struct Row {
    GitRun run;
    Strings arguments;
  };
  // An absent limit leaves its option out, while zero counts as a value: {} adds nothing, but
  // .skip = 0 gives --skip=0.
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
      {commits_with_subjects_run(repository, revisions, std::nullopt),
       walk("log", {"-z", "--format=%H%x1f%s"}, true)},
      {commits_with_subjects_run(repository, revisions, 5),
       walk("log", {"-z", "--format=%H%x1f%s", "--max-count=5"}, true)},
      {commits_with_subjects_oldest_first_run(repository, revisions),
       walk("log", {"-z", "--reverse", "--format=%H%x1f%s"}, true)},
      {commits_with_parents_oldest_first_run(repository, revisions),
       walk("log", {"-z", "--reverse", "--format=%H%x1f%P%x1f%s"}, true)},
      {first_parent_commits_run(repository, revisions),
       walk("log", {"-z", "--first-parent", "--format=%H%x1f%P%x1f%s"}, true)},
      {first_parent_commits_ended_run(repository, revisions),
       walk("log", {"--first-parent", "--format=%H%x1f%P%x1f%s%x00"}, true)},
      {commit_summaries_run(repository, revisions, 50),
       walk("log", {"--format=%H%x00%h%x00%an%x00%ae%x00%at%x00%s", "--max-count=50"}, true)},
      {shown_commit_summaries_run(repository, revisions),
       walk("show", {"-s", "--format=%H%x00%h%x00%an%x00%ae%x00%at%x00%s"}, true)},
      {commit_messages_run(repository, revisions), walk("log", {"--format=%B%x1e"}, true)},
      {first_parent_commit_count_run(repository, revisions),
       walk("rev-list", {"--first-parent", "--count"}, false)},
      {date_order_ids_run(repository, revisions, {}), walk("rev-list", {"--date-order"}, false)},
      {date_order_ids_run(repository, revisions, {.skip = 0, .max_count = 9}),
       walk("rev-list", {"--date-order", "--skip=0", "--max-count=9"}, false)},
      {date_order_ids_with_parents_run(repository, revisions,
                                       {.skip = std::nullopt, .max_count = 3}),
       walk("rev-list", {"--date-order", "--parents", "--max-count=3"}, false)},
      {history_records_run(repository, revisions, {.skip = 4, .max_count = 2}),
       walk("log", {"--date-order", history_format, "--skip=4", "--max-count=2"}, true)},
      {history_records_of_run(repository, revisions),
       walk("log", {"--no-walk=unsorted", history_format}, true)},
      {first_parent_totals_run(repository, revisions),
       walk("show",
            {"--no-walk", "--first-parent", "--numstat", "--format=%H", "--no-renames",
             "--no-ext-diff", "--no-textconv", "--no-color"},
            true)},
      {shown_commit_ids_run(repository, revisions),
       walk("show", {"--no-walk", "--format=%H"}, true)},
      {commit_author_and_message_run(repository, revisions),
       walk("show", {"-s", "--format=%an%x00%ae%x00%B%x00"}, true)},
      {commit_and_parents_run(repository, revisions),
       walk("show", {"--no-patch", "--format=%H%x00%P"}, true)},
      {commit_details_run(repository, revisions),
       walk("show",
            {"--no-patch",
             "--format=%H%x00%h%x00%P%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%"
             "s%x00%G?%x00%GS%x00%GK%x00%b"},
            true)},
  };
  // Vector equality respects order, so swapping two options in a builder fails its row even where
  // git would treat both orders alike.
  for (const Row& row : rows) EXPECT_EQ(row.run.arguments, row.arguments);

  // --not reverses the meaning of what follows it, so --all has to come after it: commits the
  // reflogs reach, less those the refs reach.
  EXPECT_EQ(reflog_only_commits_run(repository).arguments,
            (Strings{"rev-list", "--reflog", "--not", "--all", "--"}));
  // :2:-f names the path -f at stage 2 of the index, and --no-textconv keeps a configured
  // converter from replacing the stored text.
  EXPECT_EQ(shown_file_run(repository, ":2:-f").arguments,
            (Strings{"show", "--no-color", "--no-show-signature", "--encoding=UTF-8",
                     "--no-ext-diff", "--no-textconv", "--end-of-options", ":2:-f", "--"}));
  EXPECT_EQ(all_commit_authors_run(repository).arguments,
            (Strings{"log", "--no-color", "--no-show-signature", "--encoding=UTF-8", "--all", "-z",
                     "--format=%H%x1f%P%x1f%an%x1f%ae", "--"}));
  // The ids travel on standard input, which keeps a long list clear of the system's limit on
  // argument length. --no-walk=unsorted shows just the commits named, in the order given.
  GitRun listed_records = listed_history_records_run(repository, "id\n");
  EXPECT_EQ(listed_records.arguments,
            (Strings{"log", "--no-color", "--no-show-signature", "--encoding=UTF-8", history_format,
                     "--no-walk=unsorted", "--stdin", "--"}));
  EXPECT_EQ(listed_records.input, "id\n");

  // A line starting with ^ excludes a commit on standard input as it would among the arguments.
  GitRun listed = listed_commits_with_parents_run(repository, "id\n^head\n");
  EXPECT_EQ(listed.arguments, (Strings{"rev-list", "--parents", "--stdin", "--"}));
  EXPECT_EQ(listed.input, "id\n^head\n");
}

}  // namespace
}  // namespace vellumark
