/*
 * Tests the forced push of a stack of branches, from planning to the result on the remote.
 * compute_stack_push_plan walks down from the requested branch to a published root and gives the
 * branches above it with their local and remote-tracking commits, or refuses with a message.
 * execute_stack_push_work takes such a plan back and pushes it only if it still fits the
 * repository. The tests shape refs in a real repository, plan, in some cases change the plan or
 * the refs, push, and compare the branches on origin. Undo entries and capability records show
 * whether the push counted as done.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/stack_push.h"
#include "remote_fixture.h"
#include "support/fast_import.h"
#include "support/fault_git.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::TempDir;
using Strings = std::vector<std::string>;

// The same answer whichever part of the plan no longer fits. Refusals that come from planning keep
// their own text.
constexpr std::string_view kStackChanged =
    "Git failed: The stack, remote targets, or push destination changed. Review the stack push "
    "again.";

// The fixture's seed branches (behind, gone, in_worktree, main) all sit published at the root
// commit, so "behind", first by name, is the stack's root. a, b and top were pushed, then
// rebuilt locally on new commits: each now holds a commit its remote-tracking branch lacks.
class StackPush : public testing::IsolatedGitLogTest {
 public:
  // Pushing the first chain also sets the remote-tracking refs. The second chain starts from the
  // root again, so the local and the tracked commits share nothing above it and a push has to be
  // forced.
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    fixture_.emplace(work_.path());
    root_ = fixture_->commit_of(repo(), "main");
    chain({"a", "b", "top"}, "first");
    git_ok(repo(), {"push", "-q", "origin", "a", "b", "top"});
    chain({"a", "b", "top"}, "rebased");
  }
  fs::path repo() const { return fixture_->repo(); }

  // One new commit per branch, each on the one before, the first on the root commit.
  void chain(const Strings& branches, const std::string& message) {
    // Works on refs and objects without a checkout. For a, b and top, a's parent is the root, b's
    // is a and top's is b. The commits reuse the root's tree, so the message is what sets a
    // rebuilt commit apart: with equal content, parent and second it would get the same id.
    std::string parent = root_;
    for (const std::string& branch : branches) {
      std::string subject = branch;
      subject.append(" ").append(message);
      parent = git_ok(repo(), {"commit-tree", "-p", parent, "-m", subject, root_ + "^{tree}"});
      git_ok(repo(), {"update-ref", "refs/heads/" + branch, parent});
    }
  }
  std::string head(const std::string& branch) const {
    return fixture_->commit_of(repo(), "refs/heads/" + branch);
  }
  std::string tracked(const std::string& branch) const {
    return fixture_->commit_of(repo(), "refs/remotes/origin/" + branch);
  }
  // Reads the bare remote itself, so it shows what a push really moved; tracked gives only what
  // the local repository last noted.
  std::string on_origin(const std::string& branch) const {
    return fixture_->commit_of(fixture_->origin(), "refs/heads/" + branch);
  }
  Strings names(const StackPushPlan& plan) const {
    Strings names;
    for (const StackPushBranch& branch : plan.branches) names.push_back(branch.branch);
    return names;
  }
  // A commit no branch of the fixture contains: a remote-tracking ref there is unpublished.
  std::string orphan() {
    return git_ok(repo(), {"commit-tree", "-m", "orphan", root_ + "^{tree}"});
  }
  // Puts a plan into the form in which a caller hands it back, as contract version 1. Tests alter
  // copies of it to get plans that no longer fit.
  contract::StackPushPlan argument_of(const StackPushPlan& plan) const {
    contract::StackPushPlan argument{
        1, plan.branch, plan.remote, plan.push_url, plan.root_branch, plan.root_target, {}};
    for (const StackPushBranch& branch : plan.branches) {
      argument.branches.push_back({branch.branch, branch.head, branch.remote_target});
    }
    return argument;
  }
  // The journal is shared by the process and keyed by the normalized path, so tests compare this
  // count before and after a push.
  std::size_t undo_entries() const {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
  bool evidence_recorded() const {
    for (const ToolCapabilityRecord& record : tool_capability_records()) {
      if (record.capability == "git_stacked_force_push") return true;
    }
    return false;
  }

  // Optional, so that the discovery test can drop it and build a new one for each row.
  std::optional<testing::RemoteFixture> fixture_;
  // The commit of the seed branches. It is the first parent of each chain and the source of the
  // tree for new commits.
  std::string root_;
};

TEST_F(StackPush, TheStackRunsFromTheRootUpToTheRequestedBranch) {
  // The blanks around the remote's name are trimmed, as the plan's remote shows.
  Result<StackPushPlan> plan = compute_stack_push_plan(repo(), "top", " origin ");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->branch, "top");
  EXPECT_EQ(plan->remote, "origin");
  EXPECT_EQ(plan->push_url, fixture_->origin().string());
  EXPECT_EQ(plan->root_branch, "behind");
  EXPECT_EQ(plan->root_target, root_);
  // Runs from the root upwards, with the requested branch last. The root itself is left out, being
  // published already.
  ASSERT_EQ(names(*plan), (Strings{"a", "b", "top"}));
  EXPECT_EQ(plan->branches[0], (StackPushBranch{"a", head("a"), tracked("a")}));
  // --atomic makes the remote take all the branches or none, and each lease names the commit its
  // branch must still have there. The options on tags, mirroring and submodules keep the user's
  // configuration from widening the push. The sources are commit ids, so a branch that moves after
  // planning does not change what is sent. "--" ends the options before the remote's name.
  EXPECT_EQ(stack_push_arguments(*plan),
            (Strings{"push", "--progress", "--atomic", "--no-follow-tags", "--no-mirror",
                     "--recurse-submodules=no", "--force-with-lease=refs/heads/a:" + tracked("a"),
                     "--force-with-lease=refs/heads/b:" + tracked("b"),
                     "--force-with-lease=refs/heads/top:" + tracked("top"), "--", "origin",
                     head("a") + ":refs/heads/a", head("b") + ":refs/heads/b",
                     head("top") + ":refs/heads/top"}));
}

TEST_F(StackPush, DiscoveryFindsEachShapeOfStackOrRefusesIt) {
  // An empty refusal means a plan is expected, with the given stack and root; a row with a refusal
  // leaves those two unchecked. The arrange step runs on a freshly built standard stack and
  // changes only what its row is about.
  struct Row {
    std::string what;
    std::function<void(StackPush&)> arrange;
    std::string refusal;
    Strings stack = {};
    std::string root = "behind";
    std::string branch = "top";
  };
  const std::vector<Row> rows = {
      {"branches sharing a commit stand in descending name order",
       [](StackPush& t) {
         // a2 sorts after a, so in descending order it comes first, nearest the root. Its
         // remote-tracking ref points to an orphan for a reason: without a ref the branch would be
         // skipped, and with one at its own head it would count as published.
         git_ok(t.repo(), {"branch", "a2", "a"});
         git_ok(t.repo(), {"update-ref", "refs/remotes/origin/a2", t.orphan()});
       },
       "", Strings{"a2", "a", "b", "top"}},
      {"a branch without a remote-tracking ref is skipped",
       [](StackPush& t) {
         // loner sits at b's commit, in the middle of the stack, and the stack comes out as if it
         // were not there.
         git_ok(t.repo(), {"branch", "loner", "b"});
       },
       "", Strings{"a", "b", "top"}},
      {"a published branch at the requested head is the root at once",
       [](StackPush& t) {
         git_ok(t.repo(), {"branch", "twin", "top"});
         // twin is published at top's own commit, so the walk ends where it begins: a and b are
         // never reached, and the stack is top alone.
         git_ok(t.repo(), {"update-ref", "refs/remotes/origin/twin", t.head("top")});
       },
       "", Strings{"top"}, "twin"},
      {"at the root's commit, an unpublished branch sorting first stays out",
       [](StackPush& t) {
         // aaa sorts before behind, but its remote-tracking ref does not contain the root's
         // commit. It cannot be the root, and being no higher than the root it does not join the
         // stack either.
         git_ok(t.repo(), {"branch", "aaa", "main"});
         git_ok(t.repo(), {"update-ref", "refs/remotes/origin/aaa", t.orphan()});
       },
       "", Strings{"a", "b", "top"}},
      {"no published root",
       [](StackPush& t) {
         // The four seed branches keep their remote-tracking refs, but none of these contains the
         // root commit any more.
         for (const char* branch : {"behind", "gone", "in_worktree", "main"}) {
           git_ok(t.repo(),
                  {"update-ref", std::string("refs/remotes/origin/") + branch, t.orphan()});
         }
       },
       "No already-published branch was found at the stack's root. Fetch and review the base "
       "branch before pushing the stack."},
      {"merge-base cannot compare with a tree",
       [](StackPush& t) {
         // With a tree in place of a commit, git merge-base fails instead of answering yes or no.
         // Such a failure has to refuse the stack, not pass for "unpublished".
         git_ok(t.repo(), {"update-ref", "refs/remotes/origin/b", t.root_ + "^{tree}"});
       },
       "Could not verify the stack's published base. Fetch and review the branches again."},
      {"two push URLs",
       [](StackPush& t) {
         // Git would push to both URLs, while each lease comes from a single remote-tracking ref.
         for (const fs::path& url : {t.fixture_->origin(), t.fixture_->backup()}) {
           git_ok(t.repo(), {"config", "--add", "remote.origin.pushurl", url.string()});
         }
       },
       "Stack pushes require exactly one push URL on the selected remote."},
      {"a push URL led by \"-\"",
       [](StackPush& t) {
         // An argument with a leading dash can be read as an option, so such a URL is refused just
         // as a wrong number of URLs is.
         git_ok(t.repo(), {"config", "remote.origin.pushurl", "--upload-pack=touch"});
       },
       "Stack pushes require exactly one push URL on the selected remote."},
      {"no local branch", [](StackPush&) {}, "Local branch `nope` does not exist.", {}, "", "nope"},
      {"no remote-tracking ref",
       [](StackPush& t) {
         // For the requested branch a missing remote-tracking ref is a refusal, while another
         // branch without one is merely skipped, as with loner above.
         git_ok(t.repo(), {"update-ref", "-d", "refs/remotes/origin/top"});
       },
       "Fetch origin/top before pushing it with rebased ancestors."},
      {"nothing to push",
       [](StackPush& t) {
         git_ok(t.repo(), {"update-ref", "refs/remotes/origin/top", t.head("top")});
       },
       "top already matches origin/top."},
  };
  for (const Row& row : rows) {
    // Each row works in a folder and fixture of its own, so what one row arranges cannot reach the
    // next. The steps that follow repeat those of SetUp.
    TempDir folder;
    fixture_.reset();
    fixture_.emplace(folder.path());
    root_ = fixture_->commit_of(repo(), "main");
    chain({"a", "b", "top"}, "first");
    git_ok(repo(), {"push", "-q", "origin", "a", "b", "top"});
    chain({"a", "b", "top"}, "rebased");
    row.arrange(*this);
    Result<StackPushPlan> plan = compute_stack_push_plan(repo(), row.branch, "origin");
    if (!row.refusal.empty()) {
      ASSERT_FALSE(plan) << row.what;
      EXPECT_EQ(plan.error().text(), "Git failed: " + row.refusal) << row.what;
      continue;
    }
    ASSERT_TRUE(plan) << row.what << ": " << plan.error().text();
    EXPECT_EQ(names(*plan), row.stack) << row.what;
    EXPECT_EQ(plan->root_branch, row.root) << row.what;
  }
}

TEST_F(StackPush, NoPushUrlAtAllIsRefusedToo) {
  testing::FaultGit fault(work_ / "fault-git");
  // The remote command is answered by the fault program and not by git, so planning gets no push
  // URL. The refusal is the same as for two.
  fault.pretend("remote", 1);
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  Result<StackPushPlan> plan = compute_stack_push_plan(repo(), "top", "origin");
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().text(),
            "Git failed: Stack pushes require exactly one push URL on the selected remote.");
}

TEST_F(StackPush, AHundredBranchesMakeAStackAndOneMoreIsRefused) {
  // 97 more branches share a's commit: with a, b and top the stack holds 100.
  std::string shared = head("a");
  std::string unpublished = orphan();
  std::string input;
  // Counting from 100 gives names of equal length, s100 to s196, so the order of names is the
  // order of numbers. The orphan as remote-tracking commit keeps these branches unpublished and
  // thus in the stack.
  for (int i = 0; i < 97; ++i) {
    std::string name = "s" + std::to_string(100 + i);
    input.append("create refs/heads/").append(name).append(" ").append(shared).append("\n");
    input.append("create refs/remotes/origin/").append(name).append(" ").append(unpublished);
    input.append("\n");
  }
  testing::write_file(work_ / "refs", input);
  testing::shell("git -C " + testing::quoted(repo()) + " update-ref --stdin < " +
                 testing::quoted(work_ / "refs"));
  Result<StackPushPlan> plan = compute_stack_push_plan(repo(), "top", "origin");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->branches.size(), 100U);
  // The 97 names at a's commit come in descending order before a: s196 at index 0, s100 at 96, a
  // at 97, then b and top at 98 and 99.
  EXPECT_EQ(plan->branches.front().branch, "s196");
  EXPECT_EQ(plan->branches[97].branch, "a");
  // s99 is the 98th extra branch, and 98 + 3 = 101 is one above the limit.
  git_ok(repo(), {"branch", "s99", shared});
  git_ok(repo(), {"update-ref", "refs/remotes/origin/s99", orphan()});
  plan = compute_stack_push_plan(repo(), "top", "origin");
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().text(),
            "Git failed: More than 100 branches were found in the stack. Push the branches "
            "individually.");
}

TEST_F(StackPush, AFirstParentChainPastTheLimitIsRefused) {
  // 50,001 commits above the root, none of them published.
  std::string stream;
  // One stream builds the chain, where a git run per commit would mean 50,001 processes. Only the
  // first commit names its parent; fast-import puts each later one on the branch's current tip.
  for (int i = 0; i < 50'001; ++i) {
    stream += "commit refs/heads/long\ncommitter F <f@x> 1704164645 +0000\ndata 0\n";
    if (i == 0) stream += "from " + root_ + "\n";
    stream += "\n";
  }
  testing::write_file(work_ / "stream", stream);
  testing::ProgramResult imported = testing::fast_import(repo(), work_ / "stream");
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  // The ref gets the branch past the check for a missing one, and as an orphan it leaves the whole
  // chain unpublished.
  git_ok(repo(), {"update-ref", "refs/remotes/origin/long", orphan()});
  // The root would be the 50,002nd commit walked, so the limit is met before any published branch.
  Result<StackPushPlan> plan = compute_stack_push_plan(repo(), "long", "origin");
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().text(),
            "Git failed: Stack history is invalid or exceeds the discovery limit. Push the "
            "branches individually.");
  // Two commits lower, the root is the 50,000th commit walked.
  git_ok(repo(), {"update-ref", "refs/heads/long", "long~2"});
  plan = compute_stack_push_plan(repo(), "long", "origin");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->root_branch, "behind");
}

TEST_F(StackPush, TheStackGoesInOneAtomicPushWithALeasePerBranch) {
  Result<StackPushPlan> plan = compute_stack_push_plan(repo(), "top", "origin");
  ASSERT_TRUE(plan) << plan.error().text();
  std::size_t before = undo_entries();
  Result<RemoteActionResult> pushed = execute_stack_push_work(repo(), argument_of(*plan));
  ASSERT_TRUE(pushed) << pushed.error().text();
  // The new commits do not descend from those pushed before, so origin can hold them only if the
  // push was forced.
  for (const char* branch : {"a", "b", "top"}) EXPECT_EQ(on_origin(branch), head(branch));
  // The whole stack makes one undo entry, not one for each branch.
  EXPECT_EQ(undo_entries(), before + 1);
  EXPECT_TRUE(evidence_recorded());
}

TEST_F(StackPush, ALeaseRejectedOnOneBranchMovesNoBranchOnTheRemote) {
  Result<StackPushPlan> plan = compute_stack_push_plan(repo(), "top", "origin");
  ASSERT_TRUE(plan) << plan.error().text();
  // Another clone moves b on the remote after the plan.
  git_ok(fixture_->pusher(), {"fetch", "-q", "origin"});
  fixture_->advance_origin({"b"});
  // Taken after the other clone's push, so b's new commit is the one that has to survive.
  Strings before_push = {on_origin("a"), on_origin("b"), on_origin("top")};
  std::size_t before = undo_entries();
  Result<RemoteActionResult> pushed = execute_stack_push_work(repo(), argument_of(*plan));
  // The local refs have not changed, so the plan still fits when it is checked again. What fails
  // is b's lease on the remote, and the atomic push then holds back a and top as well.
  ASSERT_FALSE(pushed);
  EXPECT_EQ((Strings{on_origin("a"), on_origin("b"), on_origin("top")}), before_push);
  EXPECT_EQ(undo_entries(), before);
  EXPECT_FALSE(evidence_recorded());
}

TEST_F(StackPush, APlanTakenBackMustStillHoldOrNothingMoves) {
  Result<StackPushPlan> planned = compute_stack_push_plan(repo(), "top", "origin");
  ASSERT_TRUE(planned) << planned.error().text();
  const contract::StackPushPlan plan = argument_of(*planned);
  using Change = std::function<void(contract::StackPushPlan&)>;
  // Each change alters one part of a plan that otherwise fits, so each part has to be compared.
  // Several altered values are sound in themselves: main sits at the same commit as behind, a's
  // head is a real commit, and b and top without a still form a chain. Checking that the plan is
  // plausible would therefore not be enough. The added slash shows that the push URL is compared
  // as text.
  const std::vector<std::pair<std::string, Change>> altered = {
      {"contractVersion", [](auto& p) { p.contract_version = 2; }},
      {"pushUrl", [](auto& p) { p.push_url += "/"; }},
      {"rootBranch", [](auto& p) { p.root_branch = "main"; }},
      {"rootTarget", [](auto& p) { p.root_target = std::string(40, '0'); }},
      {"branch head", [](auto& p) { p.branches[1].head = p.branches[0].head; }},
      {"remoteTarget", [](auto& p) { p.branches[2].remote_target = p.branches[0].remote_target; }},
      {"a branch left out", [](auto& p) { p.branches.erase(p.branches.begin()); }},
  };
  // Taken once and compared at the very end, so it covers every refused push in this test.
  Strings on_remote = {on_origin("a"), on_origin("b"), on_origin("top")};
  for (const auto& [what, change] : altered) {
    // A copy, so that the next change and the steps after the loop start from the plan as it was
    // made.
    contract::StackPushPlan expected = plan;
    change(expected);
    Result<RemoteActionResult> pushed = execute_stack_push_work(repo(), expected);
    ASSERT_FALSE(pushed) << what;
    EXPECT_EQ(pushed.error().text(), kStackChanged) << what;
  }
  // The repository moved under the plan.
  chain({"a"}, "again");
  Result<RemoteActionResult> pushed = execute_stack_push_work(repo(), plan);
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error().text(), kStackChanged);
  // With a put back, b's remote-tracking ref is the one difference left. A lease made from it now
  // would name another commit than the plan does.
  git_ok(repo(), {"update-ref", "refs/heads/a", plan.branches[0].head});
  git_ok(repo(), {"update-ref", "refs/remotes/origin/b", root_});
  pushed = execute_stack_push_work(repo(), plan);
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error().text(), kStackChanged);
  // Puts b's ref back, so the refs fit the plan again and the two push URLs added next are the
  // sole reason to refuse. The message is then the one planning gives, not that of a changed
  // stack.
  git_ok(repo(), {"update-ref", "refs/remotes/origin/b", plan.branches[1].remote_target});
  git_ok(repo(), {"config", "--add", "remote.origin.pushurl", fixture_->backup().string()});
  git_ok(repo(), {"config", "--add", "remote.origin.pushurl", fixture_->origin().string()});
  pushed = execute_stack_push_work(repo(), plan);
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error().text(),
            "Git failed: Stack pushes require exactly one push URL on the selected remote.");
  EXPECT_EQ((Strings{on_origin("a"), on_origin("b"), on_origin("top")}), on_remote);
  EXPECT_FALSE(evidence_recorded());
}

}  // namespace
}  // namespace vellumark
