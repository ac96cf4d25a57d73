/*
 * Runs whole interactive rebases with real git and the built program as its editor, then inspects
 * history, refs, state file and undo journal. Each test builds a script of ids, an order and
 * actions, and passes it to run(), which takes a fresh snapshot and the current HEAD. A run that
 * finishes leaves a clean repository without a state file; one that stops at an edit keeps that
 * file and a safety ref. Ids and bases have to be resolved before the run, because main moves
 * during it.
 */
#include "history_actions/scripted_rebase.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repository/inspect_repository.h"
#include "scripted_rebase_fixture.h"
#include "support/run_program.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;
using contract::InteractiveRebaseTodoAction;
using contract::InteractiveRebaseTodoItem;

class ScriptedRebaseTest : public ScriptedRebaseFixture {
 public:
  // Takes the rebase by value because it fills in expected_head itself, from HEAD at the moment of
  // the call. Whatever a test stored there is overwritten.
  Result<HistoryActionResult> run(ScriptedRebase rebase) {
    auto snapshot = inspect_repository_retrying(repo());
    if (!snapshot) return std::unexpected(snapshot.error());
    rebase.expected_head = id("HEAD");
    return run_scripted_interactive_rebase(*snapshot, rebase);
  }
  // Each message of the rewritten range, newest first, ended by "|".
  std::string messages(const std::string& base) {
    // The base must be an id taken before the run: a name such as main~4 would mean another commit
    // afterwards.
    return git_ok(repo(), {"log", "--format=%B|", base + "..main"});
  }
  // Every branch and tag but main.
  std::string other_refs() {
    // The output comes without its last line break. It is added back because the loop below only
    // takes lines that end in one.
    std::string all = git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)",
                                      "refs/heads", "refs/tags"}) +
                      "\n";
    std::string others;
    for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = all.substr(at, end - at);
      // The space after the name ends the match, so a branch whose name merely begins with "main"
      // is still kept.
      if (!line.starts_with("refs/heads/main ")) others += line + "\n";
    }
    return others;
  }
  fs::path state_file() const { return repo() / ".git" / "vellumark" / "rebase-reword.json"; }
  // Gives an empty text when no such ref exists, which is how the tests check that it was removed.
  std::string safety_ref() {
    return git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)",
                           "refs/vellumark/rebase-backups/"});
  }

  // Drop "third", reorder "fifth" before "fourth", reword "second" to "#123 fix", squash
  // "fourth" into "fifth".
  ScriptedRebase recomposition() {
    ScriptedRebase rebase;
    rebase.base = id("main~4");
    // Holds the new order, oldest first: second, third, fifth, fourth. The dropped commit has to
    // be listed too, since a pick line that the order does not name is an error.
    rebase.script.order = {id("main~3"), id("main~2"), id("main"), id("main~1")};
    // The first message begins with "#", which git would strip as a comment under its usual
    // cleanup.
    rebase.script.todo = {
        {id("main~3"), InteractiveRebaseTodoAction::Reword, "#123 fix\n\nwhy it broke"},
        {id("main~2"), InteractiveRebaseTodoAction::Drop, std::nullopt},
        {id("main"), InteractiveRebaseTodoAction::Pick, std::nullopt},
        {id("main~1"), InteractiveRebaseTodoAction::Squash, std::nullopt}};
    rebase.label = "Apply interactive rebase plan";
    return rebase;
  }
  ScriptedRebase drop_of_third() {
    ScriptedRebase rebase;
    rebase.base = id("main~3");
    rebase.script.order = {id("main~2"), id("main~1"), id("main")};
    rebase.script.drop = id("main~2");
    rebase.label = "Drop commit third";
    return rebase;
  }
};

// Newest first. The squash joins both messages under "fifth", and "third" is gone.
constexpr const char* kRecomposed = "fifth\n\nfifth body\n\nfourth\n|\n#123 fix\n\nwhy it broke\n|";

struct ConfigCase {
  const char* title;
  std::vector<std::pair<std::string, std::string>> config;
  std::vector<std::pair<std::string, std::string>> environment;
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.title; }

// Takes the parameter through WithParamInterface, because the fixture already derives from the
// GoogleTest base class and TestWithParam would bring in a second one.
class ScriptedRebaseConfig : public ScriptedRebaseTest,
                             public ::testing::WithParamInterface<ConfigCase> {
 public:
  void SetUp() override {
    ScriptedRebaseTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // next lines would work on a repository that may not exist.
    if (HasFatalFailure()) return;
    // Set after the repository is built, so the settings act on the rebase and not on the commits
    // it starts from.
    for (const auto& [key, value] : GetParam().config) git_ok(repo(), {"config", key, value});
    for (const auto& [name, value] : GetParam().environment) {
      variables_.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }
  }
  // Keeps the variables set for the whole test; they are released with the fixture object, after
  // TearDown.
  std::vector<std::unique_ptr<ScopedEnvironment>> variables_;
};

TEST_P(ScriptedRebaseConfig, ADropGivesTheSameCommitsAndMovesNoOtherRef) {
  // A side branch on a replayed commit, and a "fixup! " commit autosquash would move.
  git_ok(repo(), {"branch", "-f", "on-fourth", "main~1"});
  std::string refs = other_refs();
  auto result = run(drop_of_third());
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "main"}), "fifth\nfourth\nsecond\nfirst");
  EXPECT_EQ(other_refs(), refs);
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_ref(), "");
}

TEST_P(ScriptedRebaseConfig, ATodoPutsEachMessageOnItsCommit) {
  std::string refs = other_refs();
  std::string base = id("main~4");
  auto result = run(recomposition());
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean) << result->output;
  EXPECT_EQ(messages(base), kRecomposed);
  // Of the four commits in the range one is dropped and one squashed, so the base is now two steps
  // behind main.
  EXPECT_EQ(id("main~2"), base);
  EXPECT_EQ(other_refs(), refs);
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_ref(), "");
}

INSTANTIATE_TEST_SUITE_P(
    UserSettings, ScriptedRebaseConfig,
    ::testing::Values(
        ConfigCase{"none", {}, {}},
        ConfigCase{"abbreviated_commands", {{"rebase.abbreviateCommands", "true"}}, {}},
        ConfigCase{"auto_squash", {{"rebase.autoSquash", "true"}}, {}},
        ConfigCase{"update_refs", {{"rebase.updateRefs", "true"}}, {}},
        ConfigCase{"instruction_format", {{"rebase.instructionFormat", "%an %H %s"}}, {}},
        ConfigCase{"missing_commits_error", {{"rebase.missingCommitsCheck", "error"}}, {}},
        ConfigCase{"comment_char", {{"core.commentChar", ";"}}, {}},
        ConfigCase{"failing_core_editor", {{"core.editor", "false"}}, {}},
        ConfigCase{"inherited_git_editor", {}, {{"GIT_EDITOR", "false"}}},
        ConfigCase{"strip_cleanup", {{"commit.cleanup", "strip"}}, {}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(ScriptedRebaseTest, AFixupCommitStaysWhereItIsUnderAutoSquash) {
  // The extra commit shifts every position by one: main~4 is now "second" and main~3 is "third",
  // the one to drop.
  commit_file("e.txt", "e\n", "fixup! second");
  git_ok(repo(), {"config", "rebase.autoSquash", "true"});
  ScriptedRebase rebase;
  rebase.base = id("main~4");
  rebase.script.order = {id("main~3"), id("main~2"), id("main~1"), id("main")};
  rebase.script.drop = id("main~3");
  auto result = run(rebase);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "main"}),
            "fixup! second\nfifth\nfourth\nsecond\nfirst");
}

TEST_F(ScriptedRebaseTest, AStopAtAnEditKeepsTheStateAndTheSafetyRef) {
  std::string head = id("HEAD");
  ScriptedRebase rebase = recomposition();
  // Item 2 is "fifth", so git stops once that commit is applied, with the squash of "fourth" still
  // to come.
  rebase.script.todo[2].action = InteractiveRebaseTodoAction::Edit;
  auto result = run(rebase);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Rebase);
  // The ref is named after the branch and points at the head from before the run, which is the way
  // back while the rebase is open.
  EXPECT_EQ(safety_ref(), "refs/vellumark/rebase-backups/main " + head);
  EXPECT_EQ(read_file(state_file()),
            "{\"originalHead\":\"" + head +
                "\",\"safetyRef\":\"refs/vellumark/rebase-backups/main\",\"rewordMessages\":[]}");
  std::string key = normalize_repository_key(repo());
  // A rebase that has only stopped is not yet an undo entry.
  EXPECT_EQ(UndoJournal::process().undo_count(key), 0u);
}

TEST_F(ScriptedRebaseTest, AnOlderSafetyRefIsKeptAndClearedWhenGitRefusesOutright) {
  std::string older = id("main~1");
  git_ok(repo(), {"update-ref", "refs/vellumark/rebase-backups/main", older});
  ScriptedRebase rebase = recomposition();
  // No commit in the repository has this id, so git refuses before it replays anything.
  rebase.base = "0000000000000000000000000000000000000000";
  auto result = run(rebase);
  ASSERT_FALSE(result);
  // Without keep_earlier_safety_ref the failed run clears the ref even though an older one stood
  // there before.
  EXPECT_EQ(safety_ref(), "");
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(git_ok(repo(), {"rev-parse", "main"}), id("HEAD"));
}

// A recomposition session's ref, kept when the caller asks (the squash inside a session).
TEST_F(ScriptedRebaseTest, ASessionsSafetyRefOutlivesTheRunWhenAsked) {
  std::string older = id("main~1");
  git_ok(repo(), {"update-ref", "refs/vellumark/rebase-backups/main", older});
  ScriptedRebase rebase = recomposition();
  rebase.keep_earlier_safety_ref = true;
  rebase.base = "0000000000000000000000000000000000000000";
  ASSERT_FALSE(run(rebase));
  // The ref still names the older commit, so the run neither removed it nor moved it to the
  // current head.
  EXPECT_EQ(safety_ref(), "refs/vellumark/rebase-backups/main " + older);
  EXPECT_FALSE(fs::exists(state_file()));
  // The failed run moved nothing, so the same positions give the same ids again. The second half
  // shows that a finished run keeps the ref too, while the state file goes in both cases.
  rebase = recomposition();
  rebase.keep_earlier_safety_ref = true;
  auto result = run(rebase);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(safety_ref(), "refs/vellumark/rebase-backups/main " + older);
  EXPECT_FALSE(fs::exists(state_file()));
}

// The lists reach the editor in a private folder of the temporary place, gone after the run.
TEST_F(ScriptedRebaseTest, TheListsFileIsGoneAfterTheRun) {
  fs::path runtime = work_ / "runtime";
  fs::create_directories(runtime);
  // Points the runtime folder at an empty place of the test's own, so anything left behind by the
  // run would show up there.
  ScopedEnvironment place("XDG_RUNTIME_DIR", runtime.string());
  auto result = run(drop_of_third());
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "main"}), "fifth\nfourth\nsecond\nfirst");
  EXPECT_TRUE(fs::is_empty(runtime));
}

TEST_F(ScriptedRebaseTest, AFinishedTodoIsOneUndoEntryUnderItsLabel) {
  std::string head = id("HEAD");
  auto result = run(recomposition());
  ASSERT_TRUE(result) << result.error().text();
  std::string key = normalize_repository_key(repo());
  // The whole rebase counts as one entry, however many commits it replays.
  EXPECT_EQ(UndoJournal::process().undo_count(key), 1u);
  EXPECT_NE(result->commit, head);
  EXPECT_EQ(result->commit, id("HEAD"));
}

TEST_F(ScriptedRebaseTest, MessagesPastWhatOneVariableHoldsStillLand) {
  // That is 204800 bytes, above the 131072 that Linux allows for a single environment string with
  // 4 KiB pages, so the message cannot travel in one variable.
  std::string long_body(std::size_t{200} * 1024, 'x');
  ScriptedRebase rebase = recomposition();
  rebase.script.todo[0].message = "#123 fix\n\n" + long_body;
  auto result = run(rebase);
  ASSERT_TRUE(result) << result.error().text();
  // HEAD is "fifth" with "fourth" squashed into it, so the reworded commit is one step behind.
  EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%B", "HEAD~1"}), "#123 fix\n\n" + long_body);
}

TEST_F(ScriptedRebaseTest, AnEditStopThenContinueKeepsTheMessageOfTheAmend) {
  ScriptedRebase rebase = recomposition();
  rebase.script.todo[2].action = InteractiveRebaseTodoAction::Edit;
  std::string base = id("main~4");
  auto result = run(rebase);
  ASSERT_TRUE(result) << result.error().text();
  ASSERT_EQ(result->repository.repository_state, RepositoryState::Rebase);
  // A staged change at the stop makes git amend the stopped commit on continue, which is what
  // opens the message editor.
  write_file(repo() / "d.txt", "changed at the stop\n");
  git_ok(repo(), {"add", "d.txt"});
  // Git amends with the editor it is given: ours keeps the message without git's help text.
  ScopedEnvironment editor{
      "GIT_EDITOR", rebase_editor_command(rebase_editor_program().value(), kMessageEditorSwitch)};
  // Git is called directly here, so the test has to supply the editor and the cleanup mode itself.
  // The whitespace mode keeps lines that begin with "#".
  git_ok(repo(), {"-c", "commit.cleanup=whitespace", "rebase", "--continue"});
  // The same messages as in a run without a stop; only the content of d.txt differs.
  EXPECT_EQ(messages(base), kRecomposed);
}

TEST_F(ScriptedRebaseTest, EachRewordTakesItsOwnMessageInTodoOrder) {
  std::string base = id("main~4");
  ScriptedRebase rebase;
  rebase.base = base;
  rebase.script.order = {id("main~3"), id("main~2"), id("main~1"), id("main")};
  // Spaces and line breaks around a message are trimmed, so this one lands as "second again". A
  // plain pick stands between the two rewords, so a message that slipped to the next commit would
  // show.
  rebase.script.todo = {{id("main~3"), InteractiveRebaseTodoAction::Reword, "  second again\n\n"},
                        {id("main~2"), InteractiveRebaseTodoAction::Pick, std::nullopt},
                        {id("main~1"), InteractiveRebaseTodoAction::Reword, "fourth again"},
                        {id("main"), InteractiveRebaseTodoAction::Pick, std::nullopt}};
  auto result = run(rebase);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(messages(base), "fifth\n\nfifth body\n|\nfourth again\n|\nthird\n|\nsecond again\n|");
}

TEST_F(ScriptedRebaseTest, AFailingSequenceEditorLeavesNoRebaseAndNoState) {
  ScriptedRebase rebase = recomposition();
  rebase.script.order.push_back(id("other"));  // no pick line names it
  // Lists every ref, not just branches and tags, so a leftover safety ref would be noticed as
  // well.
  std::string before = git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)"});
  auto result = run(rebase);
  ASSERT_FALSE(result);
  // The error carries the editor's own message, so the user learns which commit was missing and
  // not just that git failed.
  EXPECT_NE(
      result.error().text().find("Vellumark could not prepare the interactive rebase: commit " +
                                 id("other") + " is missing from the rebase todo"),
      std::string::npos)
      << result.error().text();
  EXPECT_EQ(inspect_repository_retrying(repo())->repository_state, RepositoryState::Clean);
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)"}), before);
}

TEST_F(ScriptedRebaseTest, AStateFileThatCannotBeWrittenTakesTheSafetyRefBack) {
  // A folder where the file belongs: root writes anywhere else.
  fs::create_directories(state_file());
  std::string head = id("HEAD");
  auto result = run(recomposition());
  ASSERT_FALSE(result);
  EXPECT_EQ(safety_ref(), "");
  // The failure comes before any commit is replayed: HEAD has not moved and no rebase is open.
  EXPECT_EQ(id("HEAD"), head);
  EXPECT_EQ(inspect_repository_retrying(repo())->repository_state, RepositoryState::Clean);
}

}  // namespace
}  // namespace vellumark::testing
