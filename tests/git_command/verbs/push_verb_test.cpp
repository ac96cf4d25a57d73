/*
 * Checks push_arguments in two ways: the exact words it produces for several descriptions, and
 * what those words do to a real bare repository. The second test first tries a lease that names
 * the wrong commit, then repeats the push with the right one, so the remote must still be
 * untouched in between.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "git_command/git_test_support.h"
#include "git_command/verbs/git_push.h"
#include "repository/repository_test_support.h"

namespace vellumark {
namespace {

using Strings = std::vector<std::string>;

TEST(PushVerb, EachPushShapeGivesGitItsArgumentsInOneOrder) {
  struct Row {
    std::string what;
    PushDescription push;
    Strings arguments;
  };
  // With options_end unset the list closes its options with --, otherwise with --end-of-options.
  // The marker stands before the remote, so that a remote called -odd is not read as an option.
  // Leases come out one option each, in the order given: {"refs/heads/a", "p"} becomes
  // --force-with-lease=refs/heads/a:p.
  const std::vector<Row> rows = {
      {"plain, ended by a double dash",
       {.remote = "origin", .refspecs = {"a:refs/heads/b"}},
       {"push", "--progress", "--", "origin", "a:refs/heads/b"}},
      {"setting the upstream, ended by end-of-options",
       {.remote = "-odd",
        .refspecs = {"HEAD:main"},
        .set_upstream = true,
        .options_end = PushOptionsEnd::EndOfOptions},
       {"push", "--progress", "-u", "--end-of-options", "-odd", "HEAD:main"}},
      {"a lease",
       {.remote = "origin",
        .refspecs = {"refs/heads/x:refs/heads/x"},
        .leases = {{"refs/heads/x", "abc"}},
        .options_end = PushOptionsEnd::EndOfOptions},
       {"push", "--progress", "--force-with-lease=refs/heads/x:abc", "--end-of-options", "origin",
        "refs/heads/x:refs/heads/x"}},
      {"atomic, exact refs only, one lease per ref",
       {.remote = "origin",
        .refspecs = {"1:refs/heads/a", "2:refs/heads/b"},
        .leases = {{"refs/heads/a", "p"}, {"refs/heads/b", "q"}},
        .atomic = true,
        .exact_refs_only = true},
       {"push", "--progress", "--atomic", "--no-follow-tags", "--no-mirror",
        "--recurse-submodules=no", "--force-with-lease=refs/heads/a:p",
        "--force-with-lease=refs/heads/b:q", "--", "origin", "1:refs/heads/a", "2:refs/heads/b"}},
  };
  // The row's description is printed on failure, since the argument lists alone do not say which
  // shape was meant.
  for (const Row& row : rows) EXPECT_EQ(push_arguments(row.push), row.arguments) << row.what;
}

// What the flags promise, against a real remote: a lease holds the remote ref to the commit it
// names, and an exact push sends no tag the configuration would have followed.
TEST(PushVerb, ALeaseAndAnExactPushHoldAgainstARealRemote) {
  testing::WithoutGitVariables no_git_variables;
  testing::TempDir home;
  testing::ScopedEnvironment home_variable{"HOME", home.path().string()};
  testing::TempDir work;
  const auto remote = work.path() / "remote.git";
  const auto local = work.path() / "local";
  // Returns the first line of output without its newline; with no newline, find gives npos and
  // substr keeps everything, so empty output stays empty. EXPECT_EQ is used because ASSERT_EQ
  // cannot stand in a lambda that returns a value.
  auto git = [](const std::filesystem::path& folder, const Strings& arguments) {
    testing::ProgramResult run = testing::git_in(folder, arguments);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return run.out.substr(0, run.out.find('\n'));
  };
  git(work.path(), {"init", "-q", "--bare", "-b", "main", remote.string()});
  git(work.path(), {"init", "-q", "-b", "main", local.string()});
  git(local, {"remote", "add", "origin", remote.string()});
  // Makes an ordinary push send annotated tags along, so the missing tag at the end shows that the
  // exact push overrides the setting.
  git(local, {"config", "push.followTags", "true"});
  git(local, {"commit", "-q", "--allow-empty", "-m", "one"});
  const std::string one = git(local, {"rev-parse", "HEAD"});
  git(local, {"push", "-q", "origin", "main"});
  git(local, {"commit", "-q", "--allow-empty", "-m", "two"});
  // It has to be annotated, as git does not follow lightweight tags.
  git(local, {"tag", "-a", "-m", "followed", "v2"});
  const std::string two = git(local, {"rev-parse", "HEAD"});

  // The remote's main still stands at the first commit while the lease expects the second, so git
  // must refuse the update.
  PushDescription stale{.remote = "origin",
                        .refspecs = {"HEAD:refs/heads/main"},
                        .leases = {{"refs/heads/main", two}},
                        .exact_refs_only = true};
  EXPECT_FALSE(run_git_checked(repository_run(local, push_arguments(stale))));
  EXPECT_EQ(git(remote, {"rev-parse", "main"}), one) << "a lease on another commit refuses";

  // Differs from the refused push in its lease alone, so the lease is what decides the outcome.
  PushDescription held = stale;
  held.leases = {{"refs/heads/main", one}};
  auto pushed = run_git_checked(repository_run(local, push_arguments(held)));
  ASSERT_TRUE(pushed) << pushed.error().text();
  EXPECT_EQ(git(remote, {"rev-parse", "main"}), two);
  EXPECT_EQ(git(remote, {"tag", "--list"}), "") << "no tag followed the exact push";
}

}  // namespace
}  // namespace vellumark
