// The kind of every failure the window shows, as it reaches the page: each failure, made the
// way a user meets it, is answered through the dispatcher with its message unchanged and its
// kind beside it.
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/dispatch_support.h"
#include "remote_actions/remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::git_ok;
using testing::write_file;

// The page's side of a reply: the rejection it receives, a message string or the failure object.
class PageReply : public CommandReply {
 public:
  // A promise gives out its future once, so each reply object serves a single command.
  std::future<json> answer() { return promise_.get_future(); }
  // Wrapping the answer under resolved or rejected lets a test tell success from failure in one
  // JSON value.
  void resolve(std::string json_text) override {
    promise_.set_value({{"resolved", json::parse(json_text)}});
  }
  // Stored as a JSON string, which is how a failure without a kind stays distinguishable from the
  // object stored below.
  void reject(std::string message) override { promise_.set_value({{"rejected", message}}); }
  // The separate message is ignored: the tests read the message from inside the failure object, as
  // the page would.
  void reject_with_kind(std::string, const std::string& failure_json) override {
    promise_.set_value({{"rejected", json::parse(failure_json)}});
  }

 private:
  std::promise<json> promise_;
};

// Sends commands through a BuiltDispatcher and gives back what a PageReply received. The helpers
// below prepare the repository states that make a command fail; those that use the repository need
// fixture_ to be filled first.
class FailureKinds : public testing::IsolatedGitLogTest {
 public:
  // What the page receives for `command`; `meanwhile` runs while the command does.
  json call(const std::string& command, json arguments,
            const std::function<void()>& meanwhile = {}) {
    // Most rows leave out the path and get the fixture's repository. A path given by the caller is
    // kept, even one of the wrong type, and then repo() is not called, so no fixture is needed.
    if (!arguments.contains("path")) arguments["path"] = repo().string();
    auto reply = std::make_shared<PageReply>();
    auto answer = reply->answer();
    auto payload = records::CommandPayload::from_text(arguments.dump());
    EXPECT_TRUE(payload.has_value());
    EXPECT_TRUE(dispatch_.dispatcher.dispatch({command, std::move(*payload), reply})) << command;
    // Runs on the test's thread after dispatch has returned and before the answer is awaited, so
    // it can act on a command that is still at work, such as cancelling a push.
    if (meanwhile) meanwhile();
    return answer.get();
  }
  // The rejection of a failure that must come with its kind.
  json failure(const std::string& command, json arguments,
               const std::function<void()>& meanwhile = {}) {
    // If the command succeeds after all, the expectation below fails and the null returned here
    // also fails the caller's check for an object.
    json answer = call(command, std::move(arguments), meanwhile);
    EXPECT_TRUE(answer.contains("rejected")) << answer.dump();
    return answer.value("rejected", json());
  }

  fs::path repo() const { return fixture_->repo(); }
  // A file or folder of the test's own, beside the fixtures.
  fs::path place(const std::string& name) const { return work_ / name; }
  // Read afresh on each call, so a row that commits first must ask for the head afterwards.
  std::string head() const { return fixture_->commit_of(repo(), "HEAD"); }
  // Three commits changing one line: reverting the middle one conflicts with the last.
  std::string conflicting_history() {
    // The commit message is the same text as the new line, so the middle commit is the one that
    // writes "two".
    for (const char* text : {"two\n", "three\n"}) {
      write_file(repo() / "file.txt", text);
      git_ok(repo(), {"commit", "-q", "-am", text});
    }
    // HEAD holds "three", so HEAD~1 is the commit that wrote "two"; undoing it needs a line that
    // is no longer there.
    return fixture_->commit_of(repo(), "HEAD~1");
  }
  // A git that fails every push the way a remote does with `stderr`.
  void failing_push(const std::string& stderr_text) {
    // The text goes through a file, so quotes inside it need no escaping in the script.
    write_file(work_ / "push-stderr", stderr_text + "\n");
    // The script looks for the word push among its arguments and, if found, prints the text to
    // stderr and exits with 128. Other calls are handed to the real git with their arguments
    // untouched, so the steps around the push still work.
    testing::write_script(work_ / "fault-git", "for a in \"$@\"; do [ \"$a\" = push ] && { cat " +
                                                   testing::quoted(work_ / "push-stderr") +
                                                   " >&2; exit 128; }; done\nexec git \"$@\"\n");
    // Stays in force until git_ is reset, which the table test does before each row.
    git_ = std::make_unique<testing::ScopedEnvironment>("VELLUMARK_GIT",
                                                        (work_ / "fault-git").string());
  }

  // Optional so that the table test can replace the whole repository between rows, and a test
  // without need of one can leave it empty.
  std::optional<testing::RemoteFixture> fixture_;
  testing::BuiltDispatcher dispatch_;
  std::unique_ptr<testing::ScopedEnvironment> git_;
};

TEST_F(FailureKinds, EachFailureReachesThePageWithItsKindAndItsMessageUnchanged) {
  // One failure: fail sets it up and returns the rejection, and the other fields say what that
  // must contain. The message is given by its start because what follows may hold temporary paths
  // or git's own text.
  struct Row {
    const char* name;
    std::function<json(FailureKinds&)> fail;
    const char* kind;
    const char* git_failure;
    std::string message_start;
  };
  const std::vector<Row> rows = {
      {"a revert stopped by a conflict",
       [](FailureKinds& t) {
         // The commits must exist before head() is read for expectedHead. With the current HEAD
         // given, the revert gets past the check for a moved HEAD and stops at the conflict
         // itself.
         std::string commit = t.conflicting_history();
         return t.failure("execute_revert",
                          {{"commit", commit}, {"expectedHead", t.head()}, {"mainline", nullptr}});
       },
       "gitFailed", "conflict", "Git failed: "},
      {"a revert planned at another HEAD",
       [](FailureKinds& t) {
         // Forty letters a have the shape of a full SHA but are not the current HEAD, so the
         // answer is stale and not a complaint about the format.
         return t.failure(
             "execute_revert",
             {{"commit", t.head()}, {"expectedHead", std::string(40, 'a')}, {"mainline", nullptr}});
       },
       "gitFailed", "stale", "Git failed: HEAD changed; review the revert action again"},
      {"undo with nothing to undo",
       [](FailureKinds& t) { return t.failure("execute_undo_action", json::object()); },
       "gitFailed", "refused", "Git failed: there is nothing to undo"},
      {"a staged hunk staged again",
       [](FailureKinds& t) {
         // Staging the change gives hunk 0 something to refer to, so the refusal is about the
         // action and not about a missing hunk.
         write_file(t.repo() / "file.txt", "staged\n");
         git_ok(t.repo(), {"add", "file.txt"});
         return t.failure("apply_working_tree_hunk", {{"filePath", "file.txt"},
                                                      {"staged", true},
                                                      {"hunkIndex", 0},
                                                      {"action", "stage"},
                                                      {"expectedFingerprint", nullptr}});
       },
       "gitFailed", "refused", "Git failed: a staged hunk cannot be staged again"},
      {"a commit without a title",
       [](FailureKinds& t) {
         // With a change staged there is something to commit, which leaves the title of two blanks
         // as the reason for the refusal: blanks count as empty.
         write_file(t.repo() / "file.txt", "staged\n");
         git_ok(t.repo(), {"add", "file.txt"});
         return t.failure("commit_working_tree", {{"title", "  "},
                                                  {"description", ""},
                                                  {"amend", false},
                                                  {"sign", false},
                                                  {"skipHooks", false}});
       },
       "gitFailed", "refused", "Git failed: commit title cannot be empty"},
      {"a stale worktree that is not listed",
       [](FailureKinds& t) {
         // The path lies beside the fixture and is not created, so no worktree can be listed
         // there.
         return t.failure("prune_stale_worktree",
                          {{"worktreePath", t.place("no-such-worktree").string()}});
       },
       "gitFailed", "refused", "Git failed: worktree reference no longer exists: "},
      {"a remote added under a name it has",
       [](FailureKinds& t) {
         return t.failure("add_remote", {{"name", "origin"},
                                         {"fetchUrl", "https://example.invalid/r.git"},
                                         {"pushUrl", nullptr}});
       },
       "gitFailed", "refused", "Git failed: remote `origin` already exists"},
      {"a stash named by a reference that is none",
       [](FailureKinds& t) {
         // The index in the braces is not a number, while the expected commit is well formed, so
         // the reference is what gets refused.
         return t.failure("apply_stash",
                          {{"reference", "stash@{x}"}, {"expectedCommit", std::string(40, 'a')}});
       },
       "gitFailed", "refused", "Git failed: invalid stash reference"},
      {"a repository made where a file lies",
       [](FailureKinds& t) {
         // This row gives its own path, which call keeps instead of filling in the fixture's
         // repository.
         write_file(t.place("a-file"), "not a folder\n");
         return t.failure("initialize_repository", {{"path", t.place("a-file").string()}});
       },
       "gitFailed", "refused", "Git failed: repository path is not a directory: "},
      {"a file revealed from outside the worktree",
       [](FailureKinds& t) {
         // The leading ".." climbs out of the worktree; the path itself is refused, so no such
         // file has to exist.
         return t.failure("reveal_worktree_file", {{"filePath", "../outside.txt"}});
       },
       "gitFailed", "refused", "Git failed: selected file path is outside the repository worktree"},
      {"an undo over an index that changed since the staging",
       [](FailureKinds& t) {
         write_file(t.repo() / "new.txt", "new\n");
         // Staged through the command and not with plain git, so that there is an action for the
         // undo to find.
         json staged = t.call("stage_working_tree_paths", {{"paths", {"new.txt"}}});
         EXPECT_TRUE(staged.contains("resolved")) << staged.dump();
         // Staging a newer content with plain git leaves the index different from what the command
         // staged. Undoing now would lose "newer", so the undo is refused.
         write_file(t.repo() / "new.txt", "newer\n");
         git_ok(t.repo(), {"add", "new.txt"});
         return t.failure("execute_undo_action", json::object());
       },
       "gitFailed", "refused", "Git failed: cannot undo because new.txt changed in the "},
      {"a branch name holding an invisible character",
       [](FailureKinds& t) {
         // The zero width space sits between "ma" and "in", so the name looks like main on screen;
         // the message has to name the character by its code point.
         return t.failure("create_branch", {{"branch", "ma\u200Bin"}, {"startPoint", "main"}});
       },
       "gitFailed", "refused",
       "Git failed: the branch name holds the invisible character U+200B; remove it"},
      {"a history page asked with a cursor that is not one",
       [](FailureKinds& t) {
         return t.failure("query_commit_history", {{"query", ""},
                                                   {"cursor", "not json"},
                                                   {"generation", 1},
                                                   {"pinnedBranches", json::array()}});
       },
       "gitFailed", "refused", "Git failed: commit history cursor is invalid"},
      {"a history page asked after its history moved",
       [](FailureKinds& t) {
         // A second commit makes the history longer than the page limit of 1, so the first page
         // has a next cursor.
         git_ok(t.repo(), {"commit", "-q", "--allow-empty", "-m", "second"});
         json page = {
             {"query", ""}, {"limit", 1}, {"generation", 1}, {"pinnedBranches", json::array()}};
         json first = t.call("query_commit_history", page);
         EXPECT_TRUE(first.contains("resolved")) << first.dump();
         page["cursor"] = first["resolved"].value("nextCursor", "");
         // The cursor was made before this commit. Used now, it belongs to a history that has
         // moved on, which is stale, unlike the malformed cursor of the row above, which is
         // refused.
         git_ok(t.repo(), {"commit", "-q", "--allow-empty", "-m", "third"});
         return t.failure("query_commit_history", page);
       },
       "gitFailed", "stale", "Git failed: commit history changed; reload from the first page"},
      {"a history filter with too short a SHA",
       [](FailureKinds& t) {
         // "ab" has 2 characters, below the minimum of 4 the message names.
         return t.failure(
             "query_commit_history",
             {{"query", "sha:ab"}, {"generation", 1}, {"pinnedBranches", json::array()}});
       },
       "gitFailed", "refused", "Git failed: SHA filters need 4 to 40 hexadecimal characters"},
      {"a blame of lines that end before they start",
       [](FailureKinds& t) {
         return t.failure("query_line_blame", {{"revision", "HEAD"},
                                               {"filePath", "file.txt"},
                                               {"startLine", 3},
                                               {"endLine", 2},
                                               {"generation", 1}});
       },
       "gitFailed", "refused", "Git failed: invalid blame line range"},
      {"an automatic fetch of a repository without remotes",
       [](FailureKinds& t) {
         // Both remotes of the fixture have to go; with one left, the fetch would have something
         // to contact.
         for (const char* remote : {"origin", "backup"})
           git_ok(t.repo(), {"remote", "remove", remote});
         return t.failure("fetch_all_remotes",
                          {{"automatic", true}, {"prune", true}, {"tags", "all"}});
       },
       "gitFailed", "refused", "Git failed: add a remote before fetching"},
      {"an index.lock another git holds",
       [](FailureKinds& t) {
         write_file(t.repo() / "new.txt", "new\n");
         // Git creates this file exclusively to lock the index, so its mere presence, even empty,
         // makes the staging fail. The check after the rows also expects its path in lockFile.
         write_file(t.repo() / ".git" / "index.lock", "");
         return t.failure("stage_working_tree_paths", {{"paths", {"new.txt"}}});
       },
       "gitFailed", "lockHeld", "Git failed: "},
      {"credentials an HTTPS remote refused",
       [](FailureKinds& t) {
         // The kind is read from git's stderr, and the answer adds a paragraph of its own about
         // the credential check after git's text.
         t.failing_push("fatal: Authentication failed for 'https://example.invalid/r.git/'");
         return t.failure("push_branch", {{"branch", "main"}, {"remote", "origin"}});
       },
       "gitFailed", "authentication",
       "Git failed: fatal: Authentication failed for 'https://example.invalid/r.git/'\n\n"
       "HTTPS credential check:"},
      {"an SSH key the remote refused",
       [](FailureKinds& t) {
         // Also a refused login, but the public key wording gives it the kind sshKey and not
         // authentication.
         t.failing_push("git@example.invalid: Permission denied (publickey).");
         return t.failure("push_branch", {{"branch", "main"}, {"remote", "origin"}});
       },
       "gitFailed", "sshKey", "Git failed: git@example.invalid: Permission denied (publickey)."},
      {"a push the remote rejected because it moved on",
       [](FailureKinds& t) {
         // The remote's main gets ahead and the local one then gains its own commit, so the two
         // diverge and the push cannot be a fast-forward.
         t.fixture_->advance_origin({"main"});
         write_file(t.repo() / "mine.txt", "mine\n");
         git_ok(t.repo(), {"add", "mine.txt"});
         git_ok(t.repo(), {"commit", "-q", "-m", "mine"});
         return t.failure("push_branch", {{"branch", "main"}, {"remote", "origin"}});
       },
       "gitFailed", "nonFastForward", "Git failed: "},
      {"a push the user cancelled",
       [](FailureKinds& t) {
         // Git starts the configured receivepack program at the remote end of a push. This one
         // sleeps for 30 seconds first, which keeps the push running long enough to be cancelled.
         fs::path slow = t.place("slow-receive-pack");
         testing::write_script(slow, "sleep 30\nexec git-receive-pack \"$@\"\n");
         git_ok(t.repo(), {"config", "remote.origin.receivepack", slow.string()});
         git_ok(t.repo(), {"commit", "-q", "--allow-empty", "-m", "to push"});
         // The callback runs inside this failure call, before it returns, so capturing t by
         // reference is sound. The canonical path is used to find the pending operation.
         return t.failure("push_branch", {{"branch", "main"}, {"remote", "origin"}}, [&] {
           EXPECT_TRUE(testing::cancel_when_pending(fs::canonical(t.repo())));
         });
       },
       // A cancel's message goes without the kind's prefix (the log keeps the whole text).
       "gitFailed", "cancelled", "Git operation cancelled."},
      {"an IDE that cannot be started",
       [](FailureKinds& t) {
         // Nothing exists at this path, so the start itself fails: notStarted, not refused.
         return t.failure("open_repository_in_ide", {{"idePath", t.place("no-such-ide").string()}});
       },
       "gitFailed", "notStarted", "Git failed: could not open IDE: "},
      {"a folder that is not a repository",
       [](FailureKinds& t) {
         // The folder exists but is no repository, and this row gives its own path. It is the one
         // row whose kind is not gitFailed, so its gitFailure is unclassified.
         fs::create_directories(t.place("plain"));
         return t.failure("open_repository", {{"path", t.place("plain").string()}});
       },
       "notARepository", "unclassified", "path is not a Git repository: "},
  };
  int built = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh fixture per row: the undo journal and the lock of one must not reach the next.
    fixture_.emplace(place("row-" + std::to_string(++built)));
    // Takes away the failing git of an earlier row; otherwise the push after the SSH key row would
    // still meet the scripted error.
    git_.reset();
    json rejected = row.fail(*this);
    // A failure without a kind arrives as a plain string, so this stops the test before the fields
    // of an object are read.
    ASSERT_TRUE(rejected.is_object()) << rejected.dump();
    EXPECT_EQ(rejected["kind"], row.kind);
    EXPECT_EQ(rejected["gitFailure"], row.git_failure);
    EXPECT_TRUE(rejected["message"].get<std::string>().starts_with(row.message_start))
        << rejected["message"];
    // The lock's path comes with this one kind; for the others the key must be absent, not empty
    // or null.
    if (std::string(row.git_failure) == "lockHeld") {
      EXPECT_EQ(rejected["lockFile"], (fs::canonical(repo()) / ".git" / "index.lock").string());
    } else {
      EXPECT_FALSE(rejected.contains("lockFile"));
    }
  }
}

TEST_F(FailureKinds, AFailureWithoutAnErrorOfTheBackendStaysAPlainMessage) {
  // The path 7 fails while the arguments are read, before any repository work, so the rejection is
  // a bare string and not an object with a kind. The given path also keeps call from asking for
  // the fixture, which is not filled in this test.
  EXPECT_EQ(call("execute_undo_action", json::object({{"path", 7}})),
            json({{"rejected",
                   "invalid args `path` for command `execute_undo_action`: invalid type: integer "
                   "`7`, expected a string"}}));
}

}  // namespace
}  // namespace vellumark
