/*
 * Drives the recovery of a stopped merge, rebase, cherry-pick or revert against real Git
 * repositories. A test makes Git stop at a conflict, asks for a plan, which reads the operation
 * from the repository itself, and hands the state named there back to the execution with the
 * chosen action. The fixture's helpers are used in that order: git_stops, resolve, then plan or
 * recover. Results are judged by the plan's fields, exact error texts, the last log entry and the
 * refs.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/merge_execution.h"
#include "history_actions/recovery_execution.h"
#include "history_actions/recovery_plan.h"
#include "merge_actions_fixture.h"
#include "repository/inspect_repository.h"
#include "support/fault_git.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using contract::OperationRecoveryAction;
using testing::git_ok;
using testing::read_file;
using testing::write_file;

class OperationRecovery : public testing::MergeActionsTest {
 public:
  // Git stopped at conflicts: its own commands, as a terminal would run them.
  void git_stops(const std::vector<std::string>& arguments) {
    // A conflict makes Git exit with a non-zero status, so a zero here means that the arranged
    // conflict did not come about. The ASSERT leaves only this helper; the calling test runs on.
    testing::ProgramResult run = testing::git_in(repo(), arguments);
    ASSERT_NE(run.exit_status, 0) << run.out << run.err;
  }
  // Staging the path replaces its unmerged index entries with a single one, which is all that Git
  // needs to regard the conflict as settled. The content plays no part in that.
  void resolve(const std::string& path) {
    write_file(repo() / path, "resolved\n");
    git_ok(repo(), {"add", "--", path});
  }
  // A failed plan is recorded as a test failure, but an empty plan is still returned so that the
  // caller can read its fields. Tests that expect no plan use plan_error.
  OperationRecoveryPlan plan() {
    auto plan = plan_operation_recovery_work(repo());
    EXPECT_TRUE(plan) << plan.error().text();
    return plan ? *plan : OperationRecoveryPlan{};
  }
  std::string plan_error() {
    auto plan = plan_operation_recovery_work(repo());
    return plan ? "planned" : plan.error().text();
  }
  // Plans anew at each call, so the state passed on is the one the repository is in now. A test of
  // an outdated state has to call the execution itself.
  Result<RepositoryActionResult> recover(OperationRecoveryAction action, bool skip_hooks = false) {
    return execute_operation_recovery_work(repo(), plan().state, action, skip_hooks);
  }
  // A success becomes an ordinary word, so comparing it with an expected refusal fails readably
  // instead of asking a successful result for its error.
  static std::string error_of(const Result<RepositoryActionResult>& result) {
    return result ? std::string("succeeded") : result.error().text();
  }
  // An executable script of the test.
  std::filesystem::path script(const std::string& name, const std::string& body) {
    return script_at(work_ / name, body);
  }
  // The execute bit is needed because Git starts hooks, editors and merge drivers as programs; on
  // Unix it passes over a hook file that lacks it.
  static std::filesystem::path script_at(const std::filesystem::path& path,
                                         const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
};

TEST_F(OperationRecovery, EachStateOffersItsCommands) {
  EXPECT_EQ(plan_error(), "Git failed: there is no recoverable Git operation in progress");
  // A bisect is in progress here, yet it has nothing to continue, skip or abort, so the answer
  // must be the same as for a repository at rest.
  git_ok(repo(), {"bisect", "start"});
  EXPECT_EQ(plan_error(), "Git failed: there is no recoverable Git operation in progress");
  git_ok(repo(), {"bisect", "reset"});

  // The verb builds all three command texts, so an empty one means that neither continue nor abort
  // is expected. Skip has its own flag because a merge can be continued and aborted but not
  // skipped.
  struct Case {
    std::string name;
    std::function<void(OperationRecovery&)> stop;
    RepositoryState state;
    std::string verb;  // empty: nothing offered
    bool skip;
    std::vector<std::string> subjects;
  };
  const std::vector<Case> cases = {
      {"merge",
       [](OperationRecovery& t) {
         t.git_stops({"merge", "clash"});
       },
       RepositoryState::Merge,
       "merge",
       false,
       {"clash one"}},
      {"rebase",
       [](OperationRecovery& t) {
         t.git_stops({"rebase", "main", "clash"});
       },
       RepositoryState::Rebase,
       "rebase",
       true,
       {"clash one"}},
      {"cherry-pick",
       [](OperationRecovery& t) {
         t.git_stops({"cherry-pick", "clash"});
       },
       RepositoryState::CherryPick,
       "cherry-pick",
       true,
       {"clash one"}},
      {"revert",
       [](OperationRecovery& t) {
         // Resolved before the next commit, since main~1 would then name what is now the tip of
         // main. The fourth commit changes a.txt again, so that reverting the older change
         // conflicts.
         std::string second = t.id("main~1");
         t.commit_file("a.txt", "one\nTWO\n", "fourth");
         t.git_stops({"revert", "--no-edit", second});
       },
       RepositoryState::Revert,
       "revert",
       true,
       {"second"}},
      {"conflict",
       [](OperationRecovery& t) {
         // A stash pop that conflicts leaves unmerged paths but no marker such as MERGE_HEAD. Git
         // therefore has no operation to continue or abort, and the plan has no commits to list.
         write_file(t.repo() / "a.txt", "one\nstashed\n");
         git_ok(t.repo(), {"stash", "-q"});
         t.commit_file("a.txt", "one\ncommitted\n", "fourth");
         t.git_stops({"stash", "pop", "-q"});
       },
       RepositoryState::Conflict,
       "",
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before leaves its operation unfinished, so each row needs a new repository.
    rebuild();
    c.stop(*this);
    OperationRecoveryPlan unresolved = plan();
    EXPECT_EQ(unresolved.state, c.state);
    EXPECT_EQ(unresolved.conflicted_paths, std::vector<std::string>{"a.txt"});
    std::vector<std::string> subjects;
    subjects.reserve(unresolved.commits.size());
    for (const RecoveryCommit& commit : unresolved.commits) subjects.push_back(commit.subject);
    EXPECT_EQ(subjects, c.subjects);
    EXPECT_FALSE(unresolved.can_continue);
    EXPECT_EQ(unresolved.can_skip, c.skip);
    EXPECT_EQ(unresolved.can_abort, !c.verb.empty());
    // For the verb merge and the option --abort this gives git merge --abort. A command that is
    // not offered must be absent, not an empty text.
    auto command = [&](const std::string& option, bool offered) {
      return offered ? std::optional<std::string>("git " + c.verb + " " + option) : std::nullopt;
    };
    // The command is expected although can_continue is still false: it follows from the kind of
    // operation, while the flag also waits until the conflicted paths are staged.
    EXPECT_EQ(unresolved.continue_command, command("--continue", !c.verb.empty()));
    EXPECT_EQ(unresolved.skip_command, command("--skip", c.skip));
    EXPECT_EQ(unresolved.abort_command, command("--abort", !c.verb.empty()));
    EXPECT_FALSE(unresolved.safety_ref);
    if (c.verb.empty()) continue;
    resolve("a.txt");
    EXPECT_TRUE(plan().can_continue);
  }
}

TEST_F(OperationRecovery, ListsMergeDriversOtherThanTextAndReadsRerere) {
  git_ok(repo(), {"config", "rerere.enabled", "yes"});
  // Git takes exit status 1 of a driver as a merge with conflicts, so c1.txt ends up unmerged like
  // the files that Git merges itself.
  git_ok(repo(), {"config", "merge.custom.driver", script("driver", "exit 1").string()});
  // The four rules cover a named driver, an unset attribute, a set one and the built-in text
  // driver by name. c5.txt has no rule at all.
  commit_file(".gitattributes",
              "c1.txt merge=custom\nc2.txt -merge\nc3.txt merge\nc4.txt merge=text\n",
              "attributes");
  // The three loops give every file one base line that both branches then change differently, so
  // all five conflict in a single merge.
  for (int n = 1; n <= 5; ++n) commit_file("c" + std::to_string(n) + ".txt", "base\n", "base");
  git_ok(repo(), {"switch", "-q", "-c", "theirs"});
  for (int n = 1; n <= 5; ++n) commit_file("c" + std::to_string(n) + ".txt", "theirs\n", "theirs");
  git_ok(repo(), {"switch", "-q", "main"});
  for (int n = 1; n <= 5; ++n) commit_file("c" + std::to_string(n) + ".txt", "ours\n", "ours");
  git_stops({"merge", "theirs"});

  OperationRecoveryPlan recovery = plan();
  EXPECT_EQ(recovery.conflicted_paths,
            (std::vector<std::string>{"c1.txt", "c2.txt", "c3.txt", "c4.txt", "c5.txt"}));
  std::vector<std::string> drivers;
  drivers.reserve(recovery.merge_drivers.size());
  for (const MergeDriver& driver : recovery.merge_drivers) {
    drivers.push_back(driver.path + "=" + driver.name);
  }
  // c4.txt and c5.txt are absent because both get the ordinary text merge. A bare merge attribute
  // makes Git merge as text too, but it is still listed, under the name set.
  EXPECT_EQ(drivers, (std::vector<std::string>{"c1.txt=custom", "c2.txt=unset", "c3.txt=set"}));
  // Git reads yes as true in its configuration, so comparing with the word true alone would miss
  // this setting. The autoupdate option was not set here and must read as false.
  EXPECT_TRUE(recovery.rerere_enabled);
  EXPECT_FALSE(recovery.rerere_autoupdate);

  // Nothing runs or is logged while paths are unmerged, nor for an action the state lacks.
  std::string before = fingerprint();
  EXPECT_EQ(error_of(recover(OperationRecoveryAction::Continue)),
            "Git failed: resolve and stage all conflicted paths before continuing: c1.txt, "
            "c2.txt, c3.txt, c4.txt, c5.txt");
  // A merge has no skip, and that is the reason given even though paths are still unmerged.
  EXPECT_EQ(error_of(recover(OperationRecoveryAction::Skip)),
            "Git failed: skip is not available for the current Git operation");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(OperationRecovery, APlanWhoseOperationFinishedElsewhereIsRefused) {
  git_stops({"merge", "clash"});
  // Kept from before the merge ended. Going through recover would plan again and stop there,
  // because no operation is left.
  OperationRecoveryPlan stale = plan();
  git_ok(repo(), {"merge", "--abort"});
  std::string before = fingerprint();
  EXPECT_EQ(error_of(execute_operation_recovery_work(repo(), stale.state,
                                                     OperationRecoveryAction::Abort, false)),
            "Git failed: repository operation changed; review the recovery action again");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(OperationRecovery, ContinueNeverWaitsForAnEditor) {
  const std::filesystem::path opened = work_ / "editor-opened";
  // The editor leaves a file behind and then fails, so a continue that opened it would be noticed
  // twice: by its error and by that file.
  const std::filesystem::path editor = script("editor", "touch '" + opened.string() + "'; exit 1");
  struct Case {
    std::string name;
    std::vector<std::string> stop;
  };
  const std::vector<Case> cases = {
      {"merge", {"merge", "clash"}},
      {"rebase", {"rebase", "main", "clash"}},
      {"cherry-pick", {"cherry-pick", "clash"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    // Continuing any of these operations makes a commit, for which Git would normally open this
    // editor. The setting lives in the repository and so has to follow the rebuild.
    git_ok(repo(), {"config", "core.editor", editor.string()});
    git_stops(c.stop);
    resolve("a.txt");
    auto continued = recover(OperationRecoveryAction::Continue);
    ASSERT_TRUE(continued) << continued.error().text();
    EXPECT_EQ(continued->repository.repository_state, RepositoryState::Clean);
    EXPECT_FALSE(std::filesystem::exists(opened));
  }
}

TEST_F(OperationRecovery, ContinueWithoutHooksUsesAFolderThatIsGoneAfterwards) {
  const std::filesystem::path hooks = repo() / ".git" / "hooks";
  std::filesystem::create_directories(hooks);
  // Either hook alone would stop the commit, so the success further down shows that both were
  // passed over.
  script_at(hooks / "pre-commit", "echo refused by pre-commit >&2; exit 1");
  script_at(hooks / "commit-msg", "exit 1");
  git_stops({"merge", "clash"});
  resolve("a.txt");
  EXPECT_NE(error_of(recover(OperationRecoveryAction::Continue)).find("refused by pre-commit"),
            std::string::npos);
  // The hook's refusal leaves the merge in progress with its path staged, which is why the same
  // merge can be continued twice more below.
  EXPECT_EQ(plan().state, RepositoryState::Merge);

  // Takes the text from behind core.hooksPath= up to the next blank, so core.hooksPath=/tmp/h
  // merge gives /tmp/h. A folder with a blank in its name would be cut short, and a command
  // without the option gives an empty path.
  auto folder_of = [](const std::string& command) {
    const std::string key = "core.hooksPath=";
    std::size_t at = command.find(key);
    if (at == std::string::npos) return std::filesystem::path();
    at += key.size();
    return std::filesystem::path(command.substr(at, command.find(' ', at) - at));
  };
  {
    // The first continue without hooks is made to fail, because the folder must also be gone after
    // an error. The block ends the use of the failing program before the continue that has to
    // succeed.
    testing::FaultGit git(work_ / "fault-git");
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    git.fail("merge", 1);
    EXPECT_EQ(error_of(recover(OperationRecoveryAction::Continue, true)),
              "Git failed: fatal: injected failure of merge");
    std::filesystem::path folder = folder_of(last_log_entry().command);
    ASSERT_FALSE(folder.empty()) << last_log_entry().command;
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
  auto continued = recover(OperationRecoveryAction::Continue, true);
  ASSERT_TRUE(continued) << continued.error().text();
  EXPECT_EQ(continued->repository.repository_state, RepositoryState::Clean);
  GitOperationLogEntry logged = last_log_entry();
  // The option stands before the subcommand because -c belongs to git itself. Start and end are
  // compared separately, as the test cannot know the folder between them.
  EXPECT_TRUE(logged.command.starts_with("git -c core.hooksPath=")) << logged.command;
  EXPECT_TRUE(logged.command.ends_with(" merge --continue")) << logged.command;
  EXPECT_TRUE(logged.succeeded);
  EXPECT_FALSE(std::filesystem::exists(folder_of(logged.command)));
  bool recorded = false;
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    recorded |= record.capability == "git_recovery_skip_hooks" && record.status == "supported";
  }
  EXPECT_TRUE(recorded);
}

TEST_F(OperationRecovery, MarkerLinesThatAreNoFullIdsNeverReachGit) {
  git_stops({"merge", "clash"});
  const std::filesystem::path leak = work_ / "leak";
  // Only the first line holds a full id, and it is padded with blanks. The others are empty, an
  // option and a branch name, none of which may become a commit. If the option reached a Git
  // command that honours --output, the leak file would appear.
  write_file(repo() / ".git" / "MERGE_HEAD",
             "  " + id("clash") + "  \n\n--output=" + leak.string() + "\nclash\n");
  OperationRecoveryPlan recovery = plan();
  ASSERT_EQ(recovery.commits.size(), 1u);
  EXPECT_EQ(recovery.commits.front().id, id("clash"));
  EXPECT_EQ(recovery.commits.front().author.name, "Fixture Author");
  EXPECT_FALSE(std::filesystem::exists(leak));
}

// The backend half of a rebase-and-merge interrupted by its conflicts: the repository shows the
// rebase to a fresh inspection, and abort puts both branches back.
TEST_F(OperationRecovery, AnAbortedRebaseAndMergeRestoresBothTips) {
  const std::string main = id("main");
  const std::string clash = id("clash");
  MergePlan planned = merge_plan("clash");
  auto stopped = execute_merge_work(repo(), "clash", "clash", planned.head, planned.target,
                                    contract::MergeMode::RebaseAndMerge);
  // A rebase that stops at a conflict is a successful result of this action, so the stop shows
  // only in the repository state.
  ASSERT_TRUE(stopped) << stopped.error().text();
  auto fresh = inspect_repository_retrying(repo());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->repository_state, RepositoryState::Rebase);
  OperationRecoveryPlan recovery = plan();
  EXPECT_EQ(recovery.state, RepositoryState::Rebase);
  ASSERT_EQ(recovery.commits.size(), 1u);
  // The commit to deal with is the old tip of clash, as its replay has not produced a new commit
  // yet.
  EXPECT_EQ(recovery.commits.front().id, clash);
  auto aborted = recover(OperationRecoveryAction::Abort);
  ASSERT_TRUE(aborted) << aborted.error().text();
  EXPECT_EQ(aborted->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(id("main"), main);
  EXPECT_EQ(id("clash"), clash);
}

}  // namespace
}  // namespace vellumark
