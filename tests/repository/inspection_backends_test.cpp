/*
 * Inspects the same repository once through git and once through libgit2 and demands the same JSON
 * from both. Each entry of fixtures() builds one kind of repository and becomes one test case;
 * inspect_with() picks the backend through an environment variable. The diagnostics log then tells
 * whether the library served the reads or left them to git, and for which reason. The log is
 * shared by all the cases, so records are counted before and after instead of from zero.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "repository/inspect_repository.h"
#include "repository/repository_records.h"
#include "repository_test_support.h"
#include "support/case_names.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_step;
using testing::ScopedVariable;
using testing::TempDir;
using testing::write_file;

// A repository on "main" with two commits, a branch "feature" and a tag "v1".
fs::path normal_repository(const fs::path& root) {
  fs::path repo = root / "normal";
  fs::create_directories(repo / "sub");
  git_step(repo, {"init", "-q"});
  write_file(repo / "file.txt", "one\n");
  write_file(repo / "sub" / "inner.txt", "inner\n");
  git_step(repo, {"add", "."});
  git_step(repo, {"commit", "-q", "-m", "first"});
  // The tag and the branch are made between the two commits, so v1 and feature stay at "first"
  // while main moves on to "second".
  git_step(repo, {"tag", "v1"});
  git_step(repo, {"branch", "feature"});
  write_file(repo / "file.txt", "two\n");
  git_step(repo, {"commit", "-q", "-am", "second"});
  return repo;
}

// "main" and "other" both change the first line, so merging, picking or rebasing stops.
fs::path conflicting_repository(const fs::path& root) {
  fs::path repo = normal_repository(root);
  // Starting at feature means starting at "first": the line goes from one to other here and from
  // one to two on main, so neither side contains the other. The function ends on main, ready for
  // the command that is to stop.
  git_step(repo, {"checkout", "-q", "-b", "other", "feature"});
  write_file(repo / "file.txt", "other\n");
  git_step(repo, {"commit", "-q", "-am", "other side"});
  git_step(repo, {"checkout", "-q", "main"});
  return repo;
}

// Any failure of git gives a non-zero status, so this alone does not prove a conflict; the
// repositoryState expected by the fixture does.
void expect_stopped(const fs::path& repo, const std::vector<std::string>& arguments) {
  EXPECT_NE(git_in(repo, arguments).exit_status, 0) << "expected a stop in " << arguments[0];
}

// The step git stopped at, resolved and committed by hand: its marker goes with the commit.
void commit_resolution(const fs::path& repo) {
  // Committing with -a stages the file, which also replaces its unmerged index entries.
  write_file(repo / "file.txt", "resolved\n");
  git_step(repo, {"commit", "-q", "-am", "resolved"});
}

struct Fixture {
  std::string name;
  // Gets the test's own root folder and returns the path to inspect, which need not be the top of
  // the repository.
  std::function<fs::path(const fs::path&)> build;
  // Why libgit2 must leave the reads to git; nothing when the library must serve.
  std::optional<std::string> fallback_reason;
  // Looked for in the JSON obtained through git. It guards against both backends agreeing on a
  // wrong answer or on the same error.
  std::string expected_fragment;
};

// The fragments stop where a commit id or a temporary path would begin, because those differ from
// run to run. The subfolder case expects the name "normal" and not "sub": an inspection from
// inside the worktree answers for the whole repository.
std::vector<Fixture> fixtures() {
  return {
      {"normal", normal_repository, std::nullopt,
       R"("head":{"kind":"branch","name":"main","commit":")"},
      {"bare",
       [](const fs::path& root) {
         fs::path source = normal_repository(root);
         git_step(root, {"clone", "-q", "--bare", source.string(), "bare.git"});
         return root / "bare.git";
       },
       std::nullopt, R"("worktreePath":null,)"},
      {"unborn",
       [](const fs::path& root) {
         fs::create_directories(root / "fresh");
         // Without a commit trunk has no ref yet, so the head has a name but no commit and the
         // branch count is 0.
         git_step(root / "fresh", {"init", "-q", "-b", "trunk"});
         return root / "fresh";
       },
       std::nullopt, R"("head":{"kind":"unborn","name":"trunk"},"branches":0,"tags":0)"},
      {"detached",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         git_step(repo, {"checkout", "-q", "--detach", "v1"});
         return repo;
       },
       std::nullopt, R"("head":{"kind":"detached","commit":")"},
      {"subfolder", [](const fs::path& root) { return normal_repository(root) / "sub"; },
       std::nullopt, R"({"name":"normal","path":")"},
      {"linked worktree",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         // The main folder stays on main while the inspected one is on side, so the head must be
         // read from the linked worktree and not from the repository it shares.
         git_step(repo, {"worktree", "add", "-q", "-b", "side", (root / "linked").string()});
         return root / "linked";
       },
       std::nullopt, R"("head":{"kind":"branch","name":"side")"},
      {"packed refs only",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         // Removes the loose ref files, so main, feature and v1 can be found only in packed-refs.
         // Counting files under refs would give 0 instead of 2 and 1.
         git_step(repo, {"pack-refs", "--all", "--prune"});
         return repo;
       },
       std::nullopt, R"("branches":2,"tags":1,)"},
      {"origin HEAD",
       [](const fs::path& root) {
         fs::path source = normal_repository(root);
         // A clone also gets refs/remotes/origin/HEAD, a symbolic ref among the remote-tracking
         // ones, which both backends have to treat alike.
         git_step(root, {"clone", "-q", source.string(), "copy"});
         return root / "copy";
       },
       std::nullopt, R"("remotes":[{"name":"origin","fetchUrl":")"},
      {"tag named like the branch",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         // The short name "main" now fits both refs/tags/main and refs/heads/main, so the library
         // hands over to git. The new tag and v1 make 2.
         git_step(repo, {"tag", "main", "v1"});
         return repo;
       },
       "ambiguous_head_name", R"("tags":2,)"},
      {"remote-tracking ref named like the branch",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         // Lies directly under refs/remotes, where git also looks when it resolves a short name,
         // so "main" is ambiguous again. It is no local branch, and the count stays at main and
         // feature.
         git_step(repo, {"update-ref", "refs/remotes/main", "HEAD"});
         return repo;
       },
       "ambiguous_head_name", R"("branches":2,)"},
      {"several remotes with push URLs",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         git_step(repo, {"remote", "add", "upstream", "https://example.invalid/up.git"});
         git_step(repo,
                  {"remote", "set-url", "--push", "upstream", "ssh://example.invalid/up.git"});
         // Added last but expected first: the remotes are listed by name. It has no push URL of
         // its own, so its fetch URL is reported for both.
         git_step(repo, {"remote", "add", "a-first", "https://example.invalid/a.git"});
         return repo;
       },
       std::nullopt,
       R"("remotes":[{"name":"a-first","fetchUrl":"https://example.invalid/a.git","pushUrl":"https://example.invalid/a.git"},{"name":"upstream","fetchUrl":"https://example.invalid/up.git","pushUrl":"ssh://example.invalid/up.git"}])"},
      {"merge",
       [](const fs::path& root) {
         fs::path repo = conflicting_repository(root);
         expect_stopped(repo, {"merge", "-q", "other"});
         return repo;
       },
       std::nullopt, R"("repositoryState":"merge")"},
      {"rebase",
       [](const fs::path& root) {
         fs::path repo = conflicting_repository(root);
         // Replays "second" onto other, where the line it changes from one to two already reads
         // other.
         expect_stopped(repo, {"rebase", "-q", "other"});
         return repo;
       },
       std::nullopt, R"("repositoryState":"rebase")"},
      {"cherry-pick",
       [](const fs::path& root) {
         fs::path repo = conflicting_repository(root);
         expect_stopped(repo, {"cherry-pick", "other"});
         return repo;
       },
       std::nullopt, R"("repositoryState":"cherryPick")"},
      {"revert",
       [](const fs::path& root) {
         fs::path repo = conflicting_repository(root);
         // A third change of the line is needed for a stop: taking back "second" wants two where
         // the file now says three. Without this commit the revert would go through.
         write_file(repo / "file.txt", "three\n");
         git_step(repo, {"commit", "-q", "-am", "third"});
         expect_stopped(repo, {"revert", "--no-edit", "HEAD~1"});
         return repo;
       },
       std::nullopt, R"("repositoryState":"revert")"},
      // Between two steps of a sequence: the step git stopped at was committed by hand, so
      // no CHERRY_PICK_HEAD or REVERT_HEAD is left, only git's sequencer.
      {"cherry-pick between two steps",
       [](const fs::path& root) {
         fs::path repo = conflicting_repository(root);
         git_step(repo, {"checkout", "-q", "other"});
         write_file(repo / "added.txt", "added\n");
         git_step(repo, {"add", "added.txt"});
         git_step(repo, {"commit", "-q", "-m", "added"});
         git_step(repo, {"checkout", "-q", "main"});
         // other~1 is the commit that conflicts, and other, which only adds a file, is still
         // waiting. That waiting step is what keeps the sequencer in place after the first one is
         // committed by hand.
         expect_stopped(repo, {"cherry-pick", "other~1", "other"});
         commit_resolution(repo);
         return repo;
       },
       std::nullopt, R"("repositoryState":"cherryPick")"},
      {"revert between two steps",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         write_file(repo / "file.txt", "three\n");
         git_step(repo, {"commit", "-q", "-am", "third"});
         // The order matters: taking back "second" first meets three instead of two and stops.
         // With HEAD first both reverts would apply cleanly and no sequence would be left.
         expect_stopped(repo, {"revert", "--no-edit", "HEAD~1", "HEAD"});
         commit_resolution(repo);
         return repo;
       },
       std::nullopt, R"("repositoryState":"revert")"},
      {"sequencer todo without a step",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         write_file(repo / ".git" / "sequencer" / "todo", "exec make\n");
         return repo;
       },
       std::nullopt, R"("repositoryState":"clean")"},
      {"bisect",
       [](const fs::path& root) {
         fs::path repo = normal_repository(root);
         // No good or bad commit is named yet; the start alone already counts as bisecting.
         git_step(repo, {"bisect", "start"});
         return repo;
       },
       std::nullopt, R"("repositoryState":"bisect")"},
      {"conflict",
       [](const fs::path& root) {
         fs::path repo = conflicting_repository(root);
         expect_stopped(repo, {"merge", "-q", "other"});
         // Unmerged paths with no operation marker left.
         fs::remove(repo / ".git" / "MERGE_HEAD");
         return repo;
       },
       std::nullopt, R"("repositoryState":"conflict")"},
      {"sha256 objects",
       [](const fs::path& root) {
         fs::create_directories(root / "sha256");
         git_step(root / "sha256", {"init", "-q", "--object-format=sha256"});
         write_file(root / "sha256" / "f", "x\n");
         git_step(root / "sha256", {"add", "f"});
         git_step(root / "sha256", {"commit", "-q", "-m", "one"});
         return root / "sha256";
       },
       // The libgit2 of this system already refuses to open it; a newer one would open it
       // and stop at the object format check.
       "open_failed", R"("head":{"kind":"branch","name":"main")"},
  };
}

class InspectionBackends : public ::testing::TestWithParam<Fixture> {
 protected:
  static void SetUpTestSuite() {
    // Static, because the log opened here is used by every case of the suite and its folder must
    // outlive them.
    static TempDir data;
    init_app_diagnostics(data.path(), true);
  }

  std::vector<std::string> read_backend_records() {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "read_backend");
  }

  // The backend choice lasts for this one call. Failures come back as text, so the caller can
  // compare them like any other answer and the message shows up in the test output.
  std::string inspect_with(const std::string& backend, const fs::path& path) {
    ScopedVariable choice("VELLUMARK_READ_BACKEND", backend);
    auto snapshot = inspect_repository_retrying(path);
    if (!snapshot) return "error: " + snapshot.error().text();
    auto json = encode_repository_snapshot(*snapshot);
    return json ? *json : "encoding error: " + json.error();
  }

  testing::WithoutGitVariables no_git_variables_;
  // Declared before the variables that are initialised from its path, and destroyed after them, so
  // HOME is put back before the folder goes.
  TempDir home_;
  ScopedVariable home_variable_{"HOME", home_.path().string()};
  ScopedVariable xdg_variable_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
  TempDir root_;
};

TEST_P(InspectionBackends, GiveTheSameSnapshotOrNameTheFallback) {
  const Fixture& fixture = GetParam();
  fs::path inspected = fixture.build(root_.path());
  // The expectations inside the build steps record a failure but do not return from the test, so a
  // badly built repository is caught here before it is inspected.
  ASSERT_FALSE(HasFailure());

  std::size_t records_before = read_backend_records().size();
  std::string through_git = inspect_with("cli", inspected);
  EXPECT_EQ(read_backend_records().size(), records_before) << "the git road writes no record";

  std::string through_library = inspect_with("libgit2", inspected);
  auto records = read_backend_records();
  // Exactly one record for each inspection that may use the library, which makes the last record
  // the one for this call.
  ASSERT_EQ(records.size(), records_before + 1);
  const std::string& record = records.back();
  if (fixture.fallback_reason) {
    EXPECT_NE(record.find("backend=cli_fallback"), std::string::npos) << record;
    EXPECT_NE(record.find("reason=" + *fixture.fallback_reason), std::string::npos) << record;
  } else {
    // The space at the end makes the whole value match, not just the beginning of a longer one.
    EXPECT_NE(record.find("backend=libgit2 "), std::string::npos)
        << "libgit2 should have served: " << record;
  }

  EXPECT_EQ(through_library, through_git);
  EXPECT_NE(through_git.find(fixture.expected_fragment), std::string::npos) << through_git;
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, so names such as
// "linked worktree" are converted. They must still differ from each other afterwards.
INSTANTIATE_TEST_SUITE_P(Fixtures, InspectionBackends, ::testing::ValuesIn(fixtures()),
                         [](const auto& info) { return testing::case_name(info.param.name); });

}  // namespace
}  // namespace vellumark
