/*
 * Checks the repair of local tags that differ from the same tags on a remote. A query compares the
 * given names with the remotes and returns one plan for each remote that holds another version;
 * the plan then goes back to the call that fetches the objects and moves the tags. That call must
 * find the tags and the remote as the plan describes them, or else change nothing. The tests
 * compare full ref listings and the logged fetches, so a side effect on another ref would show.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/upstream_tag_reconciliation.h"
#include "remote_fixture.h"
#include "support/fault_git.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::TempDir;
using Strings = std::vector<std::string>;

constexpr std::string_view kStale =
    "Git failed: The tags or remote changed. Fetch again and review the new targets before "
    "reconciling.";

// The local repository has v1 and v2 as origin had them; another clone has since moved both
// on origin to one new commit that the local repository has never seen.
class UpstreamTagReconciliation : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    fixture_.emplace(work_.path());
    for (const char* tag : {"v1", "v2"}) git_ok(repo(), {"tag", tag});
    git_ok(repo(), {"tag", "-a", "-m", "kept", "kept"});
    git_ok(repo(), {"push", "-q", "origin", "v1", "v2", "kept"});
    local_ = fixture_->commit_of(repo(), "main");
    upstream_ = retag_on_origin({"v1", "v2"}, "retagged");
  }
  fs::path repo() const { return fixture_->repo(); }

  // Moves the tags on origin from the other clone to a new commit of its own.
  std::string retag_on_origin(const Strings& tags, const std::string& message) {
    // `commit-tree` makes a commit without moving a branch. Its message is part of its id, so a
    // second call with another message gives a new commit even on the same parent and tree. Both
    // the tag and the push are forced because the tags may exist already.
    const fs::path pusher = fixture_->pusher();
    std::string commit =
        git_ok(pusher, {"commit-tree", "-p", "HEAD", "-m", message, "HEAD^{tree}"});
    for (const std::string& tag : tags) {
      git_ok(pusher, {"tag", "-f", tag, commit});
      git_ok(pusher, {"push", "-q", "-f", "origin", "refs/tags/" + tag});
    }
    return commit;
  }
  std::string all_refs() const {
    return git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)"});
  }
  // Lists the fetches from the operation log, which lets a test show that a refused plan never got
  // as far as fetching.
  Strings fetches() const {
    Strings commands;
    for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
      if (entry.command.starts_with("git fetch")) commands.push_back(entry.command);
    }
    return commands;
  }
  contract::TagReconciliationPlan argument_of(const TagReconciliationPlan& plan) const {
    contract::TagReconciliationPlan argument{1, plan.remote, plan.fetch_url, {}};
    for (const ChangedTag& tag : plan.tags) {
      argument.tags.push_back({tag.name, tag.local_target, tag.remote_target});
    }
    return argument;
  }
  // The names are given in reverse, while the plan lists v1 first. Backup has neither tag, and a
  // remote that lacks a tag gives no plan, so origin's is the only one.
  contract::TagReconciliationPlan queried() {
    Result<std::vector<TagReconciliationPlan>> plans =
        compute_changed_upstream_tags(repo(), {"v2", "v1"}, TagCheckRun::User);
    EXPECT_TRUE(plans) << plans.error().text();
    EXPECT_EQ(plans->size(), 1U);
    return argument_of(plans->front());
  }

  std::optional<testing::RemoteFixture> fixture_;
  std::string local_;
  std::string upstream_;
};

TEST_F(UpstreamTagReconciliation, TwoChangedTagsMoveInOneTransactionAndNothingElseDoes) {
  contract::TagReconciliationPlan plan = queried();
  EXPECT_EQ(plan.remote, "origin");
  ASSERT_EQ(plan.tags.size(), 2U);
  EXPECT_EQ(plan.tags[0].name, "v1");
  EXPECT_EQ(plan.tags[0].local_target, local_);
  EXPECT_EQ(plan.tags[0].remote_target, upstream_);
  EXPECT_EQ(plan.tags[1].name, "v2");

  std::string refs_before = all_refs();
  std::size_t undo_before = UndoJournal::process().undo_count(normalize_repository_key(repo()));
  Result<RemoteActionResult> reconciled = reconcile_upstream_tags_work(repo(), plan);
  ASSERT_TRUE(reconciled) << reconciled.error().text();
  EXPECT_EQ(reconciled->output, "Reconciled 2 local tags with origin.");
  // The expected listing is the old one with two ids replaced. Comparing it whole shows that
  // `kept` and the branches did not move.
  std::string expected_refs = refs_before;
  for (const char* tag : {"v1", "v2"}) {
    // The space at the end keeps `refs/tags/v1` from matching a longer tag name.
    std::string line = std::string("refs/tags/") + tag + " ";
    expected_refs.replace(expected_refs.find(line + local_), line.size() + local_.size(),
                          line + upstream_);
    // By default git writes no reflog for tags, so the update has to ask for one. The exact match
    // also shows that it has a single entry.
    EXPECT_EQ(git_ok(repo(), {"reflog", "show", "--format=%gs", std::string("refs/tags/") + tag}),
              "Vellumark: reconcile tags with upstream");
  }
  EXPECT_EQ(all_refs(), expected_refs);
  // The one object both tags share is fetched once.
  EXPECT_EQ(fetches().size(), 1U);
  EXPECT_NE(fetches().front().find(upstream_), std::string::npos);
  // Reconciling moves local tags only and adds nothing to the undo journal.
  EXPECT_EQ(UndoJournal::process().undo_count(normalize_repository_key(repo())), undo_before);
  bool recorded = false;
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    recorded |= record.capability == "git_tag_reconciliation" && record.status == "supported";
  }
  EXPECT_TRUE(recorded);
}

TEST_F(UpstreamTagReconciliation, APlanNoLongerCurrentFetchesAndMovesNothing) {
  struct Row {
    std::string what;
    std::function<void(contract::TagReconciliationPlan&)> change;
  };
  // Each change makes one part of the plan outdated. The new fetch URL leads to the same
  // repository, yet it is refused, because the URL is compared as text. The lambdas call `repo()`
  // when they run, so they act on the fixture built for their row.
  const std::vector<Row> rows = {
      {"the remote retagged",
       [&](contract::TagReconciliationPlan&) { retag_on_origin({"v2"}, "again"); }},
      {"a local tag moved",
       [&](contract::TagReconciliationPlan&) {
         git_ok(repo(), {"tag", "-f", "v1", fixture_->commit_of(repo(), "diverged")});
       }},
      {"the fetch URL changed",
       [&](contract::TagReconciliationPlan&) {
         git_ok(repo(), {"remote", "set-url", "origin", "file://" + fixture_->origin().string()});
       }},
      {"another version", [](contract::TagReconciliationPlan& plan) { plan.contract_version = 2; }},
  };
  for (const Row& row : rows) {
    TempDir folder;
    fixture_.reset();
    fixture_.emplace(folder.path());
    for (const char* tag : {"v1", "v2"}) git_ok(repo(), {"tag", tag});
    git_ok(repo(), {"push", "-q", "origin", "v1", "v2"});
    upstream_ = retag_on_origin({"v1", "v2"}, "retagged");
    contract::TagReconciliationPlan plan = queried();
    row.change(plan);
    // Taken after the change, so that the tag moved by the second row is not mistaken for the work
    // of the reconciliation.
    std::string refs_before = all_refs();
    Result<RemoteActionResult> reconciled = reconcile_upstream_tags_work(repo(), plan);
    ASSERT_FALSE(reconciled) << row.what;
    EXPECT_EQ(reconciled.error().text(), kStale) << row.what;
    EXPECT_EQ(all_refs(), refs_before) << row.what;
    EXPECT_EQ(fetches(), Strings{}) << row.what;
  }
}

TEST_F(UpstreamTagReconciliation, ALocalTagMovedJustBeforeTheTransactionMovesNoTag) {
  contract::TagReconciliationPlan plan = queried();
  testing::FaultGit fault(work_ / "fault-git");
  std::string elsewhere = fixture_->commit_of(repo(), "diverged");
  // Just before the first `update-ref`, v2 is moved behind the back of the reconciliation, after
  // its checks have passed. The command names git by its full path, so it does not run through the
  // wrapper that is set up here.
  fault.before(
      "update-ref", 1,
      "/usr/bin/git -C " + testing::quoted(repo()) + " update-ref refs/tags/v2 " + elsewhere);
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  Result<RemoteActionResult> reconciled = reconcile_upstream_tags_work(repo(), plan);
  ASSERT_FALSE(reconciled);
  // v1 still had the value the plan expected, but it shares a transaction with v2 and so stays
  // where it was.
  EXPECT_EQ(fixture_->commit_of(repo(), "refs/tags/v1"), local_);
  EXPECT_EQ(fixture_->commit_of(repo(), "refs/tags/v2"), elsewhere);
}

TEST_F(UpstreamTagReconciliation, TheQueryTakesOneToAThousandNamesOfLocalTags) {
  struct Row {
    std::string what;
    Strings names;
    std::string refusal;
    std::size_t plans = 0;
  };
  // The limit counts the names as given, before repeats are merged: 1,001 copies of `v1` are
  // refused, while 1,000 copies give one plan with one tag. One missing tag refuses the whole
  // query. `kept` is the same on origin and absent from backup, which is a success with no plans.
  const std::vector<Row> rows = {
      {"no names", {}, "Expected between 1 and 1,000 rejected tags."},
      {"1,001 names", Strings(1'001, "v1"), "Expected between 1 and 1,000 rejected tags."},
      {"1,000 with repeats", Strings(1'000, "v1"), "", 1},
      {"a missing local tag",
       {"v1", "v9"},
       "A rejected tag is invalid or no longer exists locally. Fetch again before reconciling."},
      {"a tag the same upstream", {"kept"}, "", 0},
  };
  for (const Row& row : rows) {
    Result<std::vector<TagReconciliationPlan>> plans =
        compute_changed_upstream_tags(repo(), row.names, TagCheckRun::User);
    if (!row.refusal.empty()) {
      ASSERT_FALSE(plans) << row.what;
      EXPECT_EQ(plans.error().text(), "Git failed: " + row.refusal) << row.what;
      continue;
    }
    ASSERT_TRUE(plans) << row.what << ": " << plans.error().text();
    ASSERT_EQ(plans->size(), row.plans) << row.what;
    if (row.plans > 0) {
      EXPECT_EQ(plans->front().tags.size(), 1U) << row.what;
    }
  }

  // Backup holds its own other version: two plans, in the order of the remotes.
  std::string on_backup = fixture_->commit_of(repo(), "diverged");
  // The forced push goes to backup alone, so v1 now has three versions: the local one and one on
  // each remote.
  git_ok(repo(), {"push", "-q", "-f", "backup", on_backup + ":refs/tags/v1"});
  Result<std::vector<TagReconciliationPlan>> plans =
      compute_changed_upstream_tags(repo(), {"v1"}, TagCheckRun::User);
  ASSERT_TRUE(plans) << plans.error().text();
  ASSERT_EQ(plans->size(), 2U);
  EXPECT_EQ(plans->at(0).remote, "backup");
  EXPECT_EQ(plans->at(0).tags.front().remote_target, on_backup);
  EXPECT_EQ(plans->at(1).remote, "origin");
  EXPECT_EQ(plans->at(1).tags.front().remote_target, upstream_);

  // A remote with a push URL alone: git reads its name as the place to ask.
  git_ok(repo(), {"config", "remote.nourl.pushurl", fixture_->origin().string()});
  // The link lets git reach a real repository under the name `nourl`. The refusal therefore comes
  // from the missing fetch URL and not from a failed connection.
  fs::create_directory_symlink(fixture_->origin(), repo() / "nourl");
  plans = compute_changed_upstream_tags(repo(), {"v1"}, TagCheckRun::User);
  ASSERT_FALSE(plans);
  EXPECT_EQ(plans.error().text(),
            "Git failed: The remote fetch URL is unavailable; local tags were not changed.");
}

}  // namespace
}  // namespace vellumark
