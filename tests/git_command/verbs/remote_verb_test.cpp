/*
 * Checks the argument lists of the builders that change remotes, and that their runs ask for
 * checked logging; no git is started.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/verbs/git_remote.h"

namespace vellumark {
namespace {

using Strings = std::vector<std::string>;

TEST(RemoteVerb, EachChangeNamesItsSubcommandAndPutsNamesAndUrlsAfterTheDoubleDash) {
  const std::filesystem::path repository = "/repo";
  struct Row {
    GitRun run;
    Strings arguments;
  };
  // The double dash comes after every option, so a remote named -o stays a name, and --push and
  // --delete stand before it.
  const std::vector<Row> rows = {
      {remote_add_run(repository, "-o", "u"), {"remote", "add", "--", "-o", "u"}},
      {remote_rename_run(repository, "a", "b"), {"remote", "rename", "--", "a", "b"}},
      {remote_set_url_run(repository, "a", "u"), {"remote", "set-url", "--", "a", "u"}},
      {remote_set_push_url_run(repository, "a", "p"),
       {"remote", "set-url", "--push", "--", "a", "p"}},
      {remote_delete_push_urls_run(repository, "a", "^p$"),
       {"remote", "set-url", "--delete", "--push", "--", "a", "^p$"}},
      {remote_remove_run(repository, "a"), {"remote", "remove", "--", "a"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.run.arguments, row.arguments);
    // A list does not record its builder, so the subcommand is printed on failure.
    EXPECT_EQ(row.run.logging, GitLogging::Checked) << row.arguments[1];
  }
}

}  // namespace
}  // namespace vellumark
