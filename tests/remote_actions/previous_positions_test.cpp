/*
 * Checks read_previous_positions against a table of branches whose reflogs hold no entry, one
 * entry or two. One repository is built with plain git commands, git itself is asked for each
 * "@{1}" to confirm the table, and then the same list of references goes through both read
 * backends, which must give the same answers.
 */
#include "remote_actions/previous_positions.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

// Reflogs of every length git treats apart, read by both roads, beside git's own "@{1}".
TEST(PreviousPositions, AnswerAsGitDoesForReflogsOfEveryLength) {
  testing::WithoutGitVariables no_git_variables;
  testing::TempDir home;
  testing::ScopedEnvironment home_variable("HOME", home.path().string());
  testing::ScopedEnvironment xdg_variable("XDG_CONFIG_HOME", (home / ".config").string());
  testing::TempDir work;
  std::filesystem::path repo = work.path();
  testing::make_repository(repo);
  std::string first = git_ok(repo, {"rev-parse", "HEAD"});
  std::string second = git_ok(repo, {"commit-tree", "-p", first, "-m", "two", "HEAD^{tree}"});
  std::string third = git_ok(repo, {"commit-tree", "-p", second, "-m", "three", "HEAD^{tree}"});
  // Turning the log off for this one command leaves the branch without a reflog, so its starting
  // commit is known later only as the old side of the first logged move.
  auto unlogged = [&](const std::string& ref, const std::string& commit) {
    git_ok(repo, {"-c", "core.logAllRefUpdates=false", "update-ref", ref, commit});
  };
  unlogged("refs/heads/no_reflog", first);
  git_ok(repo, {"branch", "created", first});
  unlogged("refs/heads/one_move", first);
  git_ok(repo, {"update-ref", "refs/heads/one_move", second});
  git_ok(repo, {"branch", "two_entries", first});
  git_ok(repo, {"update-ref", "refs/heads/two_entries", second});
  unlogged("refs/heads/short_then_two", first);
  git_ok(repo, {"update-ref", "refs/heads/short_then_two", second});
  git_ok(repo, {"update-ref", "refs/heads/short_then_two", third});

  // With a single entry the answer is that entry's old side: one_move went from first to second
  // and gives first, while created has no old commit and gives none. short_then_two logs first to
  // second and then second to third, so one step back is second.
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"refs/heads/no_reflog", std::nullopt}, {"refs/heads/created", std::nullopt},
      {"refs/heads/one_move", first},         {"refs/heads/two_entries", first},
      {"refs/heads/short_then_two", second},  {"refs/heads/missing", std::nullopt},
  };
  std::vector<std::string> references;
  for (const auto& [reference, previous] : expected) {
    references.push_back(reference);
    testing::ProgramResult git =
        testing::git_in(repo, {"rev-parse", "-q", "--verify", reference + "@{1}"});
    EXPECT_EQ(git.exit_status == 0, previous.has_value()) << reference;
  }
  testing::process_diagnostics();
  for (const char* road : {"libgit2", "cli"}) {
    testing::ScopedEnvironment backend("VELLUMARK_READ_BACKEND", road);
    auto positions = read_previous_positions(repo, references);
    ASSERT_TRUE(positions) << road << ": " << positions.error().text();
    for (const auto& [reference, previous] : expected) {
      // at() needs an entry for each reference asked for, so even the missing branch must be in
      // the result, holding no commit.
      EXPECT_EQ(positions->at(reference), previous) << road << " " << reference;
    }
  }
  EXPECT_NE(
      testing::process_diagnostics().find(" previous_positions_read_backend backend=libgit2 "),
      std::string::npos)
      << "the library answered its road";
}

}  // namespace
}  // namespace vellumark
